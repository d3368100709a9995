// The command after each change: split into arguments without a shell, the pictures on show appended,
// a command that cannot be split or started said once.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/CommandSplit.h"
#include "engine/FolderWalk.h"
#include "ports/RotationOptions.h"
#include "tests/engine/EngineFakes.h"
#include "tests/engine/WorkerRig.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using testing::kPicture;
using testing::WriteFile;
using Words = std::vector<std::string>;

// Quotes can join inside a word, and make a word even when empty. A backslash escapes a space or a
// double quote, but stands for itself inside single quotes. Shell characters such as $, * and |
// stay plain text.
TEST(SplitCommand, WordsQuotesAndBackslashesWithoutAShell) {
    const struct {
        const char* line;
        std::optional<Words> words;
    } cases[] = {
        {"wal -n -i", Words{"wal", "-n", "-i"}},
        {"  spaced \t out  ", Words{"spaced", "out"}},
        {"", Words{}},
        {"say \"two words\" 'single \"kept\"' a\\ b", Words{"say", "two words", "single \"kept\"", "a b"}},
        {"empty \"\" ''", Words{"empty", "", ""}},
        {"glued\"to\"gether", Words{"gluedtogether"}},
        {"\"in \\\"quotes\\\"\"", Words{"in \"quotes\""}},
        {"'no \\escape'", Words{"no \\escape"}},
        {"$HOME ~ *.jpg; rm -rf / | x", Words{"$HOME", "~", "*.jpg;", "rm", "-rf", "/", "|", "x"}},
        {"open \"quote", std::nullopt},
        {"open 'quote", std::nullopt},
        {"trailing \\", std::nullopt},
    };
    for (const auto& c : cases) {
        // An empty line gives an empty list, which differs from std::nullopt, the sign of an open
        // quote or a trailing backslash.
        EXPECT_EQ(SplitCommand(c.line), c.words) << c.line;
    }
}

// An empty refusal stands for a successful start. Refused attempts are recorded too, so the tests
// can count them.
class RecordingLauncher : public ProcessLauncher {
  public:
    std::string StartDetached(const std::vector<std::string>& argv) override {
        std::lock_guard lock(mutex);
        started.push_back(argv);
        return refusal;
    }
    std::mutex mutex;
    std::vector<Words> started;
    std::string refusal;
};

class AfterChangeRig : public testing::WalkRig {
  public:
    AfterChangeRig() : WalkRig(fs::path("data") / "Wallpaper") {
        for (const char* name : {"1.jpg", "2.jpg", "broken.jpg"}) {
            // The damaged file lacks the kPicture prefix that FakeConvert asks for, so it cannot
            // become a bitmap.
            WriteFile(root / name, std::string(name) == "broken.jpg" ? "damaged" : kPicture);
        }
        ports.launcher = &launcher;
        // By name, so that 1.jpg comes before 2.jpg in the expected starts.
        settings.SetOrder(OrderByName);
    }
    // One walk of the folder.
    void Walk() {
        WalkContext context = Context();
        WalkOnce(settings.StartPath(), context);
    }
    std::string Pic(const char* name) const { return (root / name).string(); }
    RecordingLauncher launcher;
};

TEST(AfterChange, EachChangeStartsTheCommandWithThePictureAppended) {
    AfterChangeRig rig;
    rig.Walk();
    EXPECT_TRUE(rig.launcher.started.empty());  // off while empty
    // The quoted part stays one argument, and the picture's path follows as an argument of its
    // own.
    rig.settings.SetAfterChange("notify 'new wallpaper'");
    rig.Walk();
    // The damaged picture put nothing on show: no change, no command.
    EXPECT_EQ(rig.launcher.started, (std::vector<Words>{{"notify", "new wallpaper", rig.Pic("1.jpg")},
                                                        {"notify", "new wallpaper", rig.Pic("2.jpg")}}));
    EXPECT_TRUE(rig.diagnostics.Lines().empty());
}

TEST(AfterChange, ACommandThatCannotStartOrBeSplitIsSaidOnce) {
    const struct {
        const char* command;
        const char* refusal;
        const char* said;
        // 4 is two good pictures in each of two walks: a refusal does not stop later attempts. A
        // command that cannot be split does not reach the launcher, so 0.
        std::size_t starts;
    } cases[] = {
        {"missing-tool --x", "no program missing-tool on the search path",
         "the command after each change (missing-tool --x) cannot be started: no program missing-tool", 4},
        {"tool 'open", "", "the command after each change (tool 'open) cannot be split into arguments", 0},
    };
    for (const auto& c : cases) {
        // A rig per case, so that no line from the case before is counted.
        AfterChangeRig rig;
        rig.settings.SetAfterChange(c.command);
        rig.launcher.refusal = c.refusal;
        rig.Walk();
        rig.Walk();
        EXPECT_EQ(rig.launcher.started.size(), c.starts) << c.command;
        ASSERT_EQ(rig.diagnostics.Lines().size(), 1u) << c.command;
        // rfind from position 0 tests for a prefix; the rest of the refusal after missing-tool is
        // not compared.
        EXPECT_EQ(rig.diagnostics.Lines()[0].rfind(c.said, 0), 0u) << rig.diagnostics.Lines()[0];
    }
}

}  // namespace
}  // namespace murello
