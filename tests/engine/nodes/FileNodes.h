#pragma once
// Files that are no plain file, made the platform's way for the tests of hostile state files.
#include <filesystem>

namespace murello::testing {

// A named pipe at path; false where the platform has none.
bool MakeNamedPipe(const std::filesystem::path& path);

}  // namespace murello::testing
