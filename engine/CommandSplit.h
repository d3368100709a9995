#pragma once
// A command line as the user writes it, split into its arguments without a shell: spaces and tabs part
// them; double or single quotes keep what they hold together; a backslash keeps the character after it
// (outside single quotes). Nothing is expanded.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murello {

// Nothing when a quote is left open or the line ends in a lone backslash.
std::optional<std::vector<std::string>> SplitCommand(std::string_view line);

}  // namespace murello
