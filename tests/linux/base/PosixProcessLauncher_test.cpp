// Starting the command after a change with the real fork and exec: the arguments arrive as they stand,
// the program is nobody's child of ours, and one that cannot start says why.
#include "platform/linux/base/PosixProcessLauncher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/linux/base/TempDir.h"

namespace murello::linuxbase {
namespace {

using namespace std::chrono_literals;

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PosixProcessLauncher, ArgumentsArriveAsTheyStandAndNoChildIsLeft) {
    testing::TempDir tmp;
    const std::string out = tmp / "args";
    PosixProcessLauncher launcher;
    // The program writes its arguments, then renames the file into place: a whole file is the sign.
    const std::string script = "printf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0\"";
    EXPECT_EQ(launcher.StartDetached({"sh", "-c", script, out, "a b", "$HOME", "*", "it's", ""}), "");
    for (int i = 0; i < 1000 && Read(out).empty(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(Read(out), "a b\n$HOME\n*\nit's\n\n");
    // Detached: nothing for this process to reap.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(PosixProcessLauncher, AProgramThatCannotStartSaysWhy) {
    testing::TempDir tmp;
    const std::string plain = tmp / "not-a-program";
    std::ofstream(plain) << "text";
    PosixProcessLauncher launcher;
    const struct {
        std::vector<std::string> argv;
        const char* says;
    } cases[] = {
        {{"murello-no-such-program-here"}, "no program murello-no-such-program-here on the search path"},
        {{plain}, "Permission denied"},
        {{tmp / "missing"}, "No such file or directory"},
        {{}, "no program named"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(launcher.StartDetached(c.argv), c.says);
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace murello::linuxbase
