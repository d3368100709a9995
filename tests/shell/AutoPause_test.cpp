// The automatic pause over the frame's fakes: a timed change that falls due while a full-screen window
// is shown or the computer runs on battery waits, and is made once neither holds.
#include <gtest/gtest.h>

#include "res/Resources.h"
#include "shell/CTrayFrame.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

using testing::ShellRig;

constexpr const char* kOptions = "Software\\Murello\\murello\\Options";

// A frame with a change every 10 seconds, "a.jpg" on show.
struct PauseRig {
    void Start() {
        rig.hive.SetDword(ShellRig::kSettings, "Minute", 0);
        rig.hive.SetDword(ShellRig::kSettings, "Seconds", 10);
        frame = rig.MakeFrame();
        frame->SetTrayTip("Wallpaper - a.jpg");
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            frame->OnTimer(IDT_INTERVAL);
        }
    }
    const std::string& Tip() const { return frame->TrayIconRecord().szTip; }

    ShellRig rig;
    std::unique_ptr<CTrayFrame> frame;
};

class AutoPauseTest : public ::testing::Test, public PauseRig {};

TEST_F(AutoPauseTest, OffByDefaultNothingIsWatchedOrAskedAndNothingWritten) {
    rig.pause.fullScreen = true;
    rig.pause.battery = true;
    Start();
    EXPECT_TRUE(rig.pause.watches.empty());
    EXPECT_FALSE(rig.tray.checks.at(res::ID_OPTION_PAUSE_FULL_SCREEN));
    EXPECT_FALSE(rig.tray.checks.at(res::ID_OPTION_PAUSE_ON_BATTERY));
    Ticks(10);
    EXPECT_TRUE(rig.tick.Poll());
    EXPECT_EQ(rig.pause.asked, 0);
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg");
    // Another option saved writes neither entry: a profile without them stays so.
    frame->OnCommand(res::ID_OPTION_SHUFFLE);
    EXPECT_FALSE(rig.profile.PeekProfileInt("Options", "PauseFullScreen"));
    EXPECT_FALSE(rig.profile.PeekProfileInt("Options", "PauseOnBattery"));
}

TEST_F(AutoPauseTest, AChangeDueWhileAConditionHoldsWaitsAndIsMadeWhenItEnds) {
    struct Case {
        const char* name;
        int command;  // the option or options turned on
        int command2;
        bool fullScreen;
        bool battery;
        const char* tip;  // while it waits; empty: it does not wait
    };
    const std::vector<Case> cases = {
        {"full screen", res::ID_OPTION_PAUSE_FULL_SCREEN, 0, true, false,
         "Wallpaper - a.jpg (Waiting: full screen)"},
        {"battery", res::ID_OPTION_PAUSE_ON_BATTERY, 0, false, true,
         "Wallpaper - a.jpg (Waiting: on battery)"},
        {"both", res::ID_OPTION_PAUSE_FULL_SCREEN, res::ID_OPTION_PAUSE_ON_BATTERY, true, true,
         "Wallpaper - a.jpg (Waiting: full screen, on battery)"},
        {"battery, but only full screen asked for", res::ID_OPTION_PAUSE_FULL_SCREEN, 0, false, true, ""},
        {"full screen, but only battery asked for", res::ID_OPTION_PAUSE_ON_BATTERY, 0, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRig run;
        run.Start();
        run.frame->OnCommand(c.command);
        if (c.command2 != 0) {
            run.frame->OnCommand(c.command2);
        }
        run.rig.pause.fullScreen = c.fullScreen;
        run.rig.pause.battery = c.battery;
        run.Ticks(9);
        EXPECT_EQ(run.rig.pause.asked, 0) << "asked before the change fell due";
        run.Ticks(1);
        if (std::string_view(c.tip).empty()) {
            EXPECT_TRUE(run.rig.tick.Poll());
            EXPECT_EQ(run.Tip(), "Wallpaper - a.jpg");
            continue;
        }
        EXPECT_FALSE(run.rig.tick.Poll());
        EXPECT_EQ(run.Tip(), c.tip);
        EXPECT_EQ(run.frame->Status().secondsToNext, 0u);
        // Long after: still waiting, the count does not run on to a second change.
        run.Ticks(25);
        EXPECT_FALSE(run.rig.tick.Poll());
        // The platform says it ended: the change is made at once, with a whole interval after it.
        run.rig.pause.Set(false, false);
        EXPECT_TRUE(run.rig.tick.Poll());
        EXPECT_EQ(run.Tip(), "Wallpaper - a.jpg");
        EXPECT_EQ(run.frame->Status().secondsToNext, 10u);
        run.Ticks(9);
        EXPECT_FALSE(run.rig.tick.Poll());
        run.Ticks(1);
        EXPECT_TRUE(run.rig.tick.Poll());
    }
}

// Where the platform can only ask (Windows' notification state), the end is seen at the next tick, and
// the asking costs nothing before a change falls due.
TEST_F(AutoPauseTest, WithoutWordFromThePlatformTheNextTickSeesTheEnd) {
    Start();
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    rig.pause.changed = nullptr;  // a platform that never calls
    rig.pause.fullScreen = true;
    Ticks(10);
    EXPECT_FALSE(rig.tick.Poll());
    EXPECT_EQ(rig.pause.asked, 1);
    Ticks(3);
    EXPECT_EQ(rig.pause.asked, 4);  // once a tick while it waits
    rig.pause.fullScreen = false;
    Ticks(1);
    EXPECT_TRUE(rig.tick.Poll());
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg");
    Ticks(9);
    EXPECT_EQ(rig.pause.asked, 5);
}

TEST_F(AutoPauseTest, NextStillWorksAndEndsTheWait) {
    Start();
    frame->OnCommand(res::ID_OPTION_PAUSE_ON_BATTERY);
    rig.pause.battery = true;
    Ticks(10);
    ASSERT_FALSE(rig.tick.Poll());
    EXPECT_TRUE(frame->NextPicture());
    EXPECT_TRUE(rig.tick.Poll());
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg");
    // Next made the waiting change: the battery's end brings no second one.
    rig.pause.Set(false, false);
    EXPECT_FALSE(rig.tick.Poll());
    // Next while a condition holds but nothing waits yet: made as well.
    rig.pause.battery = true;
    Ticks(4);
    EXPECT_TRUE(frame->NextPicture());
    EXPECT_TRUE(rig.tick.Poll());
}

TEST_F(AutoPauseTest, ManualPauseAndTheAutomaticOneCombine) {
    Start();
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    rig.pause.fullScreen = true;
    Ticks(10);
    ASSERT_FALSE(rig.tick.Poll());
    // Paused by hand while a change waits: the pause says so, and the window's end makes no change.
    frame->SetPaused(true);
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg (paused)");
    rig.pause.Set(false, false);
    Ticks(30);
    EXPECT_FALSE(rig.tick.Poll());
    // Resume: the change that fell due is made at once.
    frame->SetPaused(false);
    EXPECT_TRUE(rig.tick.Poll());
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg");

    // Resumed while the condition still holds: it waits on, and says why.
    Ticks(10);
    ASSERT_TRUE(rig.tick.Poll());
    rig.pause.fullScreen = true;
    Ticks(10);
    ASSERT_FALSE(rig.tick.Poll());
    frame->SetPaused(true);
    frame->SetPaused(false);
    EXPECT_FALSE(rig.tick.Poll());
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg (Waiting: full screen)");
}

TEST_F(AutoPauseTest, TurningTheOptionOffLetsAWaitingChangeGo) {
    Start();
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    frame->OnCommand(res::ID_OPTION_PAUSE_ON_BATTERY);
    EXPECT_EQ(rig.pause.watches, (std::vector<std::string>{"F-", "FB"}));
    rig.pause.fullScreen = true;
    rig.pause.battery = true;
    Ticks(10);
    ASSERT_FALSE(rig.tick.Poll());
    // One of two off: the other still holds.
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    EXPECT_FALSE(rig.tick.Poll());
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg (Waiting: on battery)");
    frame->OnCommand(res::ID_OPTION_PAUSE_ON_BATTERY);
    EXPECT_TRUE(rig.tick.Poll());
    EXPECT_EQ(Tip(), "Wallpaper - a.jpg");
    // Nothing asked for: nothing watched, and no handler kept.
    EXPECT_EQ(rig.pause.watches.back(), "-- (no handler)");
    EXPECT_FALSE(rig.pause.changed);
}

TEST_F(AutoPauseTest, TheOptionsAreKeptAndTheirChecksShown) {
    Start();
    frame->OnCommand(res::ID_OPTION_PAUSE_ON_BATTERY);
    EXPECT_TRUE(rig.tray.checks.at(res::ID_OPTION_PAUSE_ON_BATTERY));
    EXPECT_EQ(rig.hive.GetDword(kOptions, "PauseOnBattery"), 1u);
    EXPECT_FALSE(rig.profile.PeekProfileInt("Options", "PauseFullScreen"));
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    EXPECT_EQ(rig.hive.GetDword(kOptions, "PauseFullScreen"), 0u);  // written once set, kept as off
    frame->OnEndSession();
    frame.reset();
    EXPECT_EQ(rig.pause.watches.back(), "-- (no handler)");

    rig.pause.watches.clear();
    frame = rig.MakeFrame();
    EXPECT_EQ(frame->Options().PauseOnBattery, 1);
    EXPECT_EQ(frame->Options().PauseFullScreen, 0);
    EXPECT_TRUE(rig.tray.checks.at(res::ID_OPTION_PAUSE_ON_BATTERY));
    EXPECT_FALSE(rig.tray.checks.at(res::ID_OPTION_PAUSE_FULL_SCREEN));
    EXPECT_EQ(rig.pause.watches, (std::vector<std::string>{"-B"}));

    // Edited by hand: taken up, watched.
    rig.hive.SetDword(kOptions, "PauseFullScreen", 1);
    frame->OnProfileChanged();
    EXPECT_EQ(rig.pause.watches.back(), "FB");
}

TEST_F(AutoPauseTest, TheWaitingTipIsCutSoTheReasonStays) {
    Start();
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    frame->OnCommand(res::ID_OPTION_PAUSE_ON_BATTERY);
    rig.pause.fullScreen = true;
    rig.pause.battery = true;
    frame->SetTrayTip("Wallpaper - " + std::string(80, 'x'));
    Ticks(10);
    EXPECT_EQ(Tip().size(), kMaxTipCharacters);
    EXPECT_TRUE(Tip().ends_with(" (Waiting: full screen, on battery)"));
    // The reason changes as the conditions do.
    rig.pause.Set(false, true);
    EXPECT_TRUE(Tip().ends_with(" (Waiting: on battery)"));
}

// The timer as the platform runs it: a tick every second from the moment it was last set, which a
// change made between two ticks must move, or the next change comes a moment after it.
struct PhasedTimer {
    explicit PhasedTimer(PauseRig& rig) : run(rig) { Look(); }
    // Notes a setting of the timer since the last look: its ticks count from now.
    void Look() {
        for (; seen < run.rig.log.size(); ++seen) {
            if (run.rig.log[seen].starts_with("SetTimer ")) {
                armedAt = now;
            }
        }
    }
    // Runs the clock on to `until` (ms), delivering the ticks; the times of the changes they released.
    std::vector<int> RunTo(int until) {
        std::vector<int> changes;
        while (true) {
            const int next = armedAt + ((now - armedAt) / 1000 + 1) * 1000;
            if (next > until) {
                break;
            }
            now = next;
            run.frame->OnTimer(IDT_INTERVAL);
            Look();
            if (run.rig.tick.Poll()) {
                changes.push_back(now);
            }
        }
        now = until;
        return changes;
    }

    PauseRig& run;
    std::size_t seen = 0;
    int now = 0;
    int armedAt = 0;
};

TEST_F(AutoPauseTest, AfterTheWaitTheNextChangeComesAWholeIntervalAfterTheOneThatWaited) {
    struct Case {
        const char* name;
        int seconds;
        std::function<void(PauseRig&)> release;  // ends the wait between two ticks
    };
    const std::vector<Case> cases = {
        {"the platform says, 1 s", 1, [](PauseRig& r) { r.rig.pause.Set(false, false); }},
        {"the platform says, 10 s", 10, [](PauseRig& r) { r.rig.pause.Set(false, false); }},
        {"the option turned off", 3,
         [](PauseRig& r) { r.frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN); }},
        {"Next", 3, [](PauseRig& r) { r.frame->NextPicture(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRig run;
        run.rig.hive.SetDword(ShellRig::kSettings, "Minute", 0);
        run.rig.hive.SetDword(ShellRig::kSettings, "Seconds", static_cast<std::uint32_t>(c.seconds));
        run.frame = run.rig.MakeFrame();
        run.frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
        run.rig.pause.fullScreen = true;
        PhasedTimer timer(run);
        EXPECT_TRUE(timer.RunTo(c.seconds * 1000 + 2500).empty());
        // 66 ms after a tick, the full-screen window goes.
        timer.RunTo(timer.now + 66 - timer.now % 1000);
        const int released = timer.now;
        run.rig.pause.fullScreen = false;
        c.release(run);
        timer.Look();
        ASSERT_TRUE(run.rig.tick.Poll());
        EXPECT_EQ(timer.RunTo(released + 2 * c.seconds * 1000),
                  (std::vector<int>{released + c.seconds * 1000, released + 2 * c.seconds * 1000}));
    }
}

TEST_F(AutoPauseTest, AfterExitNothingIsWatchedAndAWordFromThePlatformDoesNothing) {
    Start();
    frame->OnCommand(res::ID_OPTION_PAUSE_FULL_SCREEN);
    rig.pause.fullScreen = true;
    Ticks(10);
    std::function<void()> late = rig.pause.changed;
    rig.ui.answer = kIdNo;
    frame->OnCommand(res::ID_EXIT);
    EXPECT_EQ(rig.pause.watches.back(), "-- (no handler)");
    rig.pause.fullScreen = false;
    late();
    EXPECT_FALSE(rig.tick.Poll());
}

}  // namespace
}  // namespace murello
