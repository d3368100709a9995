// Next, Pause/Resume, the options and the status, over the frame's fakes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "ports/Layout.h"
#include "res/Resources.h"
#include "settings/RotationOptionsStore.h"
#include "shell/CTrayFrame.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

using testing::FakeControls;
using testing::ShellRig;

constexpr const char* kOptions = "Software\\Murello\\murello\\Options";

class FrameControlTest : public ::testing::Test {
  protected:
    void Start() {
        frame = rig.MakeFrame();
        rig.hive.ClearWrites();
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            frame->OnTimer(IDT_INTERVAL);
        }
    }
    // A layout chosen in Properties and taken with OK.
    void ChooseLayout(int radio) {
        rig.ui.propertiesScript = [radio](FakeControls& c) {
            c.Click(radio);
            c.Click(res::IDOK);
        };
        frame->OnCommand(res::ID_PROPERTIES);
    }
    int OptionWrites() const {
        int count = 0;
        for (const auto& w : rig.hive.Writes()) {
            count += w.keyPath.ends_with("Options") ? 1 : 0;
        }
        return count;
    }

    ShellRig rig;
    std::unique_ptr<CTrayFrame> frame;
};

TEST_F(FrameControlTest, WithEveryOptionOffNothingChangesAndNothingIsWritten) {
    rig.hive.SetDword(ShellRig::kSettings, "Minute", 0);
    rig.hive.SetDword(ShellRig::kSettings, "Seconds", 2);
    // Built without Start, so the writes made during construction stay recorded and the final
    // count of 0 covers them too.
    frame = rig.MakeFrame();
    EXPECT_EQ(frame->Options(), RotationOptions{});
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Murello");
    // at() throws if the menu check was never set, so this also proves that construction sets it,
    // even for an option that is off.
    EXPECT_FALSE(rig.tray.checks.at(res::ID_PAUSE));
    EXPECT_FALSE(rig.tray.checks.at(res::ID_OPTION_SHUFFLE));
    EXPECT_FALSE(rig.tray.checks.at(res::ID_OPTION_ALL_TYPES));
    EXPECT_FALSE(rig.tray.checks.at(res::ID_OPTION_PER_MONITOR));
    EXPECT_EQ(frame->Shared().Shuffle(), 0);
    EXPECT_EQ(frame->Shared().PerMonitor(), 0);
    EXPECT_EQ(frame->Shared().AllPictureTypes(), 0);
    // Loading the options made no section: a profile of the seven settings stays as it was.
    std::unique_ptr<RegistryKey> key;
    EXPECT_NE(rig.hive.OpenKey(kOptions, key), kErrorSuccess);
    // The interval is 0 * 60 + 2 seconds, so the second call reaches it.
    Ticks(2);
    EXPECT_TRUE(rig.tick.Poll());
    frame->SetTrayTip("Wallpaper - a.jpg");
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Wallpaper - a.jpg");
    EXPECT_EQ(OptionWrites(), 0);
}

TEST_F(FrameControlTest, PausedMeansNoTimerChangeButNextStillWorks) {
    Start();
    frame->OnCommand(res::ID_PAUSE);
    EXPECT_TRUE(rig.tray.checks.at(res::ID_PAUSE));
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Murello (paused)");
    EXPECT_EQ(rig.hive.GetDword(kOptions, "Paused"), 1u);
    Ticks(601);  // past the 10 minutes of the default interval
    EXPECT_FALSE(rig.tick.Poll());
    EXPECT_TRUE(frame->Status().paused);
    // The 601 timer calls were not counted while paused, so the whole 10 * 60 seconds remain.
    EXPECT_EQ(frame->Status().secondsToNext, 600u);  // stands still

    // Next sets the tick itself, without the timer, which is why it works during a pause.
    EXPECT_TRUE(frame->NextPicture());
    EXPECT_TRUE(rig.tick.Poll());
    frame->SetTrayTip("Wallpaper - b.jpg");
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Wallpaper - b.jpg (paused)");

    // A second pause changes nothing and writes nothing.
    rig.hive.ClearWrites();
    frame->SetPaused(true);
    // The pause was already in force, so the profile is not written again.
    EXPECT_EQ(OptionWrites(), 0);

    frame->OnCommand(res::ID_PAUSE);
    EXPECT_FALSE(rig.tray.checks.at(res::ID_PAUSE));
    // The suffix goes but the picture's name stays, without a new tip from the worker.
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Wallpaper - b.jpg");
    // No seconds were saved up during the pause, so a whole interval runs from here.
    Ticks(600);
    EXPECT_TRUE(rig.tick.Poll());
}

TEST_F(FrameControlTest, PauseAndOptionsSurviveARestart) {
    Start();
    frame->OnCommand(res::ID_PAUSE);
    frame->OnCommand(res::ID_OPTION_SHUFFLE);
    frame->OnCommand(res::ID_OPTION_ALL_TYPES);
    frame->OnCommand(res::ID_OPTION_PER_MONITOR);
    EXPECT_EQ(frame->Shared().Shuffle(), 1);
    EXPECT_EQ(frame->Shared().AllPictureTypes(), 1);
    EXPECT_EQ(frame->Shared().PerMonitor(), 1);
    frame->OnEndSession();
    // The session is ended before the frame is destroyed. The next frame is built over the same
    // rig, so what it knows of the options comes from the hive.
    frame.reset();

    frame = rig.MakeFrame();
    EXPECT_EQ(frame->Options(), (RotationOptions{1, 1, 1, 1}));
    EXPECT_TRUE(rig.tray.checks.at(res::ID_OPTION_PER_MONITOR));
    EXPECT_EQ(frame->Shared().PerMonitor(), 1);
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Murello (paused)");
    EXPECT_TRUE(rig.tray.checks.at(res::ID_PAUSE));
    EXPECT_TRUE(rig.tray.checks.at(res::ID_OPTION_SHUFFLE));
    EXPECT_TRUE(rig.tray.checks.at(res::ID_OPTION_ALL_TYPES));
    EXPECT_EQ(frame->Shared().Shuffle(), 1);
    // Past the 600 seconds without a tick: the loaded pause holds from the start, not just in the
    // menu and the tip.
    Ticks(700);
    EXPECT_FALSE(rig.tick.Poll());
}

TEST_F(FrameControlTest, StoredOptionValuesReadAsOffOrOn) {
    struct Case {
        const char* name;
        std::function<void(MemoryHive&)> store;
        RotationOptions expected;
    };
    const std::vector<Case> cases = {
        {"zero", [](MemoryHive& h) { h.SetDword(kOptions, "Paused", 0); }, {}},
        {"any number", [](MemoryHive& h) { h.SetDword(kOptions, "Shuffle", 0xFFFFFFFFu); }, {0, 1, 0}},
        {"text", [](MemoryHive& h) { h.SetString(kOptions, "AllPictureTypes", "1"); }, {0, 0, 1}},
        {"per monitor", [](MemoryHive& h) { h.SetDword(kOptions, "PerMonitor", 2); }, {0, 0, 0, 1}},
        {"blurred bars", [](MemoryHive& h) { h.SetDword(kOptions, "BlurredBars", 1); }, {.BlurredBars = 1}},
        {"other names only", [](MemoryHive& h) { h.SetDword(kOptions, "Pause", 1); }, {}},
        {"newest first", [](MemoryHive& h) { h.SetDword(kOptions, "Order", 2); },
         RotationOptions{.Order = 2}},
        {"an order to come", [](MemoryHive& h) { h.SetDword(kOptions, "Order", 3); }, {}},
        {"order as text", [](MemoryHive& h) { h.SetString(kOptions, "Order", "1"); },
         RotationOptions{.Order = 1}},
        {"favourites only", [](MemoryHive& h) { h.SetDword(kOptions, "FavouritesOnly", 9); },
         RotationOptions{.FavouritesOnly = 1}},
        {"after change", [](MemoryHive& h) { h.SetString(kOptions, "AfterChange", "wal -i"); },
         RotationOptions{.AfterChange = "wal -i"}},
    };
    for (const Case& c : cases) {
        ShellRig local;
        c.store(local.hive);
        EXPECT_EQ(LoadRotationOptions(local.profile), c.expected) << c.name;
    }
}

TEST_F(FrameControlTest, ThePausedTipIsCutSoTheWordStays) {
    Start();
    frame->SetPaused(true);
    const std::string name(80, 'x');
    frame->SetTrayTip("Wallpaper - " + name);
    const std::string& tip = frame->TrayIconRecord().szTip;
    // The suffix takes 9 of the 63 characters, which leaves 54 for the prefix of 12 and 42 of the
    // 80 letters. Cutting after adding the suffix would lose it. The text is plain ASCII, so
    // size() equals the number of characters.
    EXPECT_EQ(tip.size(), kMaxTipCharacters);
    EXPECT_TRUE(tip.ends_with(" (paused)"));
}

TEST_F(FrameControlTest, NextStartsAWholeIntervalAndSaysWhenThereIsNothing) {
    Start();
    Ticks(500);
    // 600 - 500 = 100 seconds are left.
    EXPECT_EQ(frame->Status().secondsToNext, 100u);
    EXPECT_TRUE(frame->NextPicture());
    EXPECT_TRUE(rig.tick.Poll());
    // Next began the interval again; otherwise the following picture would come after just 100
    // seconds.
    EXPECT_EQ(frame->Status().secondsToNext, 600u);
    rig.tick.Reset();
    // The worker found nothing in the folder.
    const_cast<SharedSettings&>(frame->Shared()).SetNothingToShow(true);
    // With nothing to show, Next says so by returning false.
    EXPECT_FALSE(frame->NextPicture());
    // Plays the worker's part. A shown picture also ends the state of having nothing to show, so
    // Next succeeds again.
    const_cast<SharedSettings&>(frame->Shared()).SetShownPicture("/home/me/Pictures/a.jpg");
    EXPECT_TRUE(frame->NextPicture());
    const ControlStatus status = frame->Status();
    EXPECT_EQ(status.picture, "/home/me/Pictures/a.jpg");
    EXPECT_EQ(status.folder, "/home/me/Pictures");
    EXPECT_FALSE(status.paused);
}

// Monitors changed: with a picture per monitor the pictures on show are drawn again at once for them;
// without it, or with nothing on show, nothing happens before the next change.
TEST_F(FrameControlTest, ADisplayChangeRedrawsOnlyAPictureOnShowPerMonitor) {
    Start();
    auto& shared = const_cast<SharedSettings&>(frame->Shared());
    const auto redrawn = [&] {
        frame->OnDisplayChange();
        const bool ticked = rig.tick.Poll();
        EXPECT_EQ(ticked, shared.TakeRedraw());
        return ticked;
    };
    frame->OnCommand(res::ID_OPTION_PER_MONITOR);
    EXPECT_FALSE(redrawn());  // nothing on show yet
    shared.SetShownPicture("/home/me/Pictures/a.jpg");
    Ticks(100);
    EXPECT_TRUE(redrawn());
    EXPECT_EQ(frame->ElapsedSeconds(), 100u);  // the interval goes on
    frame->OnCommand(res::ID_OPTION_PER_MONITOR);
    EXPECT_FALSE(redrawn());
}

TEST_F(FrameControlTest, ANewLayoutRedrawsThePictureOnShowAtOnce) {
    Start();
    const auto setLayout = [this](int radio) { ChooseLayout(radio); };
    // Nothing on show yet: nothing to redraw.
    setLayout(res::IDC_LAYOUT_TILE);
    EXPECT_FALSE(rig.tick.Poll());
    auto& shared = const_cast<SharedSettings&>(frame->Shared());
    EXPECT_FALSE(shared.TakeRedraw());
    shared.SetShownPicture("/home/me/Pictures/a.jpg");
    Ticks(100);
    setLayout(res::IDC_LAYOUT_FIT);
    EXPECT_TRUE(rig.tick.Poll());
    EXPECT_TRUE(shared.TakeRedraw());
    EXPECT_EQ(frame->ElapsedSeconds(), 100u);  // the interval goes on
    // The same layout again: nothing.
    setLayout(res::IDC_LAYOUT_FIT);
    EXPECT_FALSE(rig.tick.Poll());
}

// "Blurred bars" turned on or off draws a fitted picture on show again at once (a centred one has no
// bars); a display change does for the layouts made for each monitor's size or spanned over them all.
TEST_F(FrameControlTest, BlurredBarsAndMonitorLayoutsRedrawThePictureOnShow) {
    Start();
    auto& shared = const_cast<SharedSettings&>(frame->Shared());
    const auto redrawn = [&] {
        const bool ticked = rig.tick.Poll();
        EXPECT_EQ(ticked, shared.TakeRedraw());
        return ticked;
    };
    shared.SetShownPicture("/home/me/Pictures/a.jpg");
    frame->OnCommand(res::ID_OPTION_BLURRED_BARS);
    EXPECT_EQ(shared.BlurredBars(), 1);
    EXPECT_TRUE(rig.tray.checks.at(res::ID_OPTION_BLURRED_BARS));
    EXPECT_EQ(rig.hive.GetDword(kOptions, "BlurredBars"), 1u);
    EXPECT_FALSE(redrawn());  // centred: no bars
    ChooseLayout(res::IDC_LAYOUT_WORKAREA);
    EXPECT_TRUE(redrawn());
    frame->OnCommand(res::ID_OPTION_BLURRED_BARS);
    EXPECT_EQ(shared.BlurredBars(), 0);
    EXPECT_TRUE(redrawn());
    frame->OnDisplayChange();
    EXPECT_FALSE(redrawn());  // one fitted picture, no picture per monitor
    for (const int radio : {res::IDC_LAYOUT_FILL, res::IDC_LAYOUT_STRETCH, res::IDC_LAYOUT_SPAN}) {
        ChooseLayout(radio);
        EXPECT_TRUE(redrawn());
        frame->OnDisplayChange();
        EXPECT_TRUE(redrawn()) << radio;
    }
}

TEST_F(FrameControlTest, AProfileEditedByHandIsTakenUpAsIfApplied) {
    Start();
    // What the program wrote itself: nothing to take up, nothing written.
    frame->SetPaused(true);
    // Drops the write made by the pause, so the check below sees only what taking up the profile
    // causes.
    rig.hive.ClearWrites();
    rig.log.clear();
    frame->OnProfileChanged();
    EXPECT_TRUE(rig.hive.Writes().empty());
    EXPECT_TRUE(rig.log.empty());

    // Edited by hand: a folder, a layout, an interval and the pause.
    rig.hive.SetString(ShellRig::kSettings, "StartPath", "/home/me/Other");
    rig.hive.SetDword(ShellRig::kSettings, "Layout", LayoutTile);
    rig.hive.SetDword(ShellRig::kSettings, "Minute", 1);
    // The pause was set above, so 0 is a real change here.
    rig.hive.SetDword(kOptions, "Paused", 0);
    rig.hive.ClearWrites();
    frame->OnProfileChanged();
    EXPECT_EQ(frame->Settings().StartPath, "/home/me/Other");
    EXPECT_EQ(frame->Settings().Minute, 1);
    EXPECT_EQ(frame->Shared().Layout(), LayoutTile);
    EXPECT_EQ(frame->Shared().StartPath(), "/home/me/Other");
    EXPECT_FALSE(frame->Options().Paused);
    EXPECT_FALSE(rig.tray.checks.at(res::ID_PAUSE));
    // Several values changed at once, but the worker is restarted a single time, on the new
    // folder.
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Worker.Restart /home/me/Other"), 1);
    // As Apply does: the seven values written back, the auto-run entry made to agree.
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kSettings, "Minute"), 1u);
    // The rig starts without an entry and AutoRun is on by default, so it was made by taking up
    // the profile.
    EXPECT_TRUE(rig.autoRun.exists);

    // Taken up once: the same file again changes nothing more.
    rig.log.clear();
    frame->OnProfileChanged();
    EXPECT_TRUE(rig.log.empty());

    // A profile begun anew without the settings (a bad file set aside): those in force stay and are
    // written back.
    rig.hive.RemoveKey(ShellRig::kSettings);
    rig.log.clear();
    frame->OnProfileChanged();
    EXPECT_EQ(frame->Settings().StartPath, "/home/me/Other");
    EXPECT_EQ(frame->Settings().Minute, 1);
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kSettings, "Minute"), 1u);
    EXPECT_EQ(rig.hive.GetString(ShellRig::kSettings, "StartPath"), "/home/me/Other");
    // The values are the ones already in force, so writing them back needs no restart and no
    // auto-run call.
    EXPECT_TRUE(rig.log.empty());
}

TEST_F(FrameControlTest, AfterExitTheControlsDoNothing) {
    Start();
    rig.ui.answer = kIdNo;
    frame->OnCommand(res::ID_EXIT);
    rig.hive.ClearWrites();
    // After Exit no worker is left to answer a tick, so Next returns false and sets none.
    EXPECT_FALSE(frame->NextPicture());
    frame->SetPaused(true);
    frame->OnCommand(res::ID_OPTION_SHUFFLE);
    EXPECT_FALSE(rig.tick.Poll());
    // The pause and the shuffle command came after Exit, so neither may reach the profile.
    EXPECT_EQ(OptionWrites(), 0);
}

// A folder of its own for the lists beside the wallpaper folder, removed at the end.
struct DataFolder {
    DataFolder()
        : path(std::filesystem::temp_directory_path() /
               ("murello-frame-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(path);
    }
    ~DataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string Picture(const char* name) const {
        std::ofstream(path / name) << "picture";
        return (path / name).string();
    }
    std::filesystem::path path;
};

TEST_F(FrameControlTest, PreviousNeverAgainFavouritesAndOrderFromTheMenu) {
    DataFolder tmp;
    rig.paths.wallpaper = (tmp.path / "Wallpaper").string();
    Start();
    ASSERT_NE(rig.workerLists, nullptr);
    SharedSettings& shared = *rig.workerSettings;
    // Nothing on show yet: nothing to go back to, to leave out or to mark.
    EXPECT_FALSE(frame->PreviousPicture());
    EXPECT_FALSE(frame->NeverAgain());
    EXPECT_FALSE(frame->SetFavourite(true));
    EXPECT_FALSE(rig.tick.Poll());

    const std::string a = tmp.Picture("a.jpg");
    const std::string b = tmp.Picture("b.jpg");
    // As the worker shows them.
    for (const std::string& picture : {a, b}) {
        rig.workerLists->RecordShown({picture});
        shared.SetShownPicture(picture);
        frame->SetTrayTip("Wallpaper - " + picture);
    }
    frame->OnCommand(res::ID_PREVIOUS_PICTURE);
    EXPECT_TRUE(shared.TakePrevious());
    EXPECT_TRUE(rig.tick.Poll());
    EXPECT_EQ(frame->Status().historyLength, 2u);

    frame->OnCommand(res::ID_FAVOURITE);
    EXPECT_TRUE(rig.tray.checks.at(res::ID_FAVOURITE));
    EXPECT_TRUE(frame->Status().favourite);
    shared.SetShownPicture(a);
    frame->SetTrayTip("Wallpaper - a.jpg");
    EXPECT_FALSE(rig.tray.checks.at(res::ID_FAVOURITE));  // the check follows the picture on show
    EXPECT_FALSE(frame->Status().favourite);

    frame->OnCommand(res::ID_NEVER_AGAIN);
    EXPECT_TRUE(rig.workerLists->IsExcluded(a));
    EXPECT_TRUE(rig.tick.Poll());  // the next comes at once
    frame->OnCommand(res::ID_SHOW_EXCLUDED_AGAIN);
    EXPECT_FALSE(rig.workerLists->IsExcluded(a));

    rig.log.clear();
    frame->OnCommand(res::ID_ORDER_BY_NAME);
    EXPECT_EQ(rig.hive.GetDword(kOptions, "Order"), 1u);
    EXPECT_EQ(shared.Order(), OrderByName);
    EXPECT_TRUE(rig.tray.checks.at(res::ID_ORDER_BY_NAME));
    EXPECT_FALSE(rig.tray.checks.at(res::ID_ORDER_AS_LISTED));
    EXPECT_EQ(frame->Status().order, 1u);
    EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "Worker.Restart /home/me/Pictures"), rig.log.end());
    // Shuffled, the order changes nothing of the walk: no restart.
    frame->OnCommand(res::ID_OPTION_SHUFFLE);
    rig.log.clear();
    frame->OnCommand(res::ID_ORDER_NEWEST_FIRST);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Worker.Restart /home/me/Pictures"), 0);
    frame->OnCommand(res::ID_OPTION_FAVOURITES_ONLY);
    EXPECT_EQ(shared.FavouritesOnly(), 1);
    frame->OnEndSession();
    frame.reset();

    // A restart keeps the order, the option and the favourite.
    frame = rig.MakeFrame();
    EXPECT_EQ(frame->Options().Order, OrderNewestFirst);
    EXPECT_EQ(frame->Options().FavouritesOnly, 1);
    EXPECT_TRUE(rig.workerLists->IsFavourite(b));
}

}  // namespace
}  // namespace murello
