// The command after a change on Windows: the command line built from the arguments is split back by
// the system's own parser (CommandLineToArgvW) into the same arguments; a program that is not there
// says why.
#include "platform/win32/base/Win32ProcessLauncher.h"

#include <gtest/gtest.h>

#include "platform/win32/base/WideText.h"
#include "platform/win32/base/Windows.h"
// After Windows.h, which it needs.
#include <shellapi.h>

namespace murello::win32 {
namespace {

std::vector<std::string> SplitBack(const std::wstring& line) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(Utf8(words[i]));
    }
    LocalFree(words);
    return out;
}

TEST(Win32ProcessLauncher, ArgumentsComeBackAsTheyStood) {
    const std::vector<std::vector<std::string>> cases = {
        {"C:\\Tools\\wal.exe", "-i",
         "C:\\Bilder\\Gr\xC3\xBC\xC3\x9F"
         "e.jpg"},
        {"prog", "two words", "", "tab\there"},
        {"prog", "say \"hi\"", "C:\\ends in\\", "a\\\\\"b", "\\\\server\\share\\x.jpg"},
    };
    for (const auto& argv : cases) {
        EXPECT_EQ(SplitBack(QuotedCommandLine(argv)), argv) << Utf8(QuotedCommandLine(argv));
    }
}

TEST(Win32ProcessLauncher, StartsAProgramAndSaysWhyOneCannotStart) {
    Win32ProcessLauncher launcher;
    EXPECT_EQ(launcher.StartDetached({"cmd.exe", "/c", "exit"}), "");
    EXPECT_EQ(launcher.StartDetached({"C:\\no such folder\\no-such-program.exe", "x"}).rfind("error ", 0),
              0u);
    EXPECT_EQ(launcher.StartDetached({}), "no program named");
}

}  // namespace
}  // namespace murello::win32
