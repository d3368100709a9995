#pragma once
// UTF-8 inside the program, UTF-16 at the Windows calls.
#include <cstddef>
#include <string>
#include <string_view>

namespace murello::win32 {

// Invalid UTF-8 becomes U+FFFD; zeros inside the text are kept.
std::wstring Wide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD; zeros inside the text are kept.
std::string Utf8(std::wstring_view wide);
// The first units UTF-16 code units of text at most, never cut between the halves of a pair.
std::wstring CutWide(std::wstring_view text, std::size_t units);

}  // namespace murello::win32
