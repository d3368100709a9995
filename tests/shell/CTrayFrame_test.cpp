#include "shell/CTrayFrame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ports/Layout.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

using testing::FakeControls;
using testing::FakeUiHost;
using testing::Log;
using testing::ShellRig;

// Matches whole lines, path included: a restart on a different folder is not counted.
int Count(const Log& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

int CountPrefix(const Log& log, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// Keeps write order and repeats, so applying twice gives fourteen names. Matching the end of the
// key path leaves out the backup's writes to "Store".
std::vector<std::string> SettingsWrites(const MemoryHive& hive) {
    std::vector<std::string> names;
    for (const auto& w : hive.Writes()) {
        if (w.keyPath.ends_with("Settings")) {
            names.push_back(w.name);
        }
    }
    return names;
}

// The order counts, since the tests compare whole vectors. The first name is spelled as the
// profile key is, so correcting it here would break the match with stored values.
const std::vector<std::string> kSevenValues = {"IncludeSubflders", "AutoRun", "Minute", "Hour",
                                               "StartPath",        "Layout",  "Seconds"};

class TrayFrameTest : public ::testing::Test {
  protected:
    void Start() {
        frame = rig.MakeFrame();
        rig.log.clear();
        rig.hive.ClearWrites();
    }
    // Opens Properties and plays script inside the dialog.
    void Properties(FakeUiHost::Script script) {
        // The script goes in first because OnCommand runs the dialog to its end before it returns.
        rig.ui.propertiesScript = std::move(script);
        frame->OnCommand(res::ID_PROPERTIES);
    }

    ShellRig rig;
    std::unique_ptr<CTrayFrame> frame;
};

TEST_F(TrayFrameTest, ConstructionBacksUpLoadsCreatesThenStartsTheWorker) {
    rig.hive.SetDword(ShellRig::kSettings, "Minute", 5);
    rig.hive.SetString(ShellRig::kSettings, "StartPath", "/pics");
    // Builds the frame without Start, which would clear the very log and writes checked here.
    frame = rig.MakeFrame();

    // The fake worker adds "(frame published)" only if the global frame pointer is already set
    // when it starts, so this line also checks that the pointer is set before the worker runs.
    EXPECT_EQ(rig.log,
              (Log{"Tray.Add 130 Murello", "SetTimer 3359 1000", "Worker.Start /pics (frame published)"}));
    EXPECT_EQ(rig.state.g_pTrayFrame, frame.get());
    EXPECT_EQ(frame->TimerId(), IDT_INTERVAL);
    EXPECT_EQ(frame->ElapsedSeconds(), 0u);
    EXPECT_EQ(frame->Settings().Minute, 5);
    // Not stored above, so this is the default, while Minute comes from the profile.
    EXPECT_EQ(frame->Settings().AutoRun, 1);
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Murello");
    EXPECT_EQ(frame->TrayIconRecord().uID, 130u);
    EXPECT_EQ(frame->TrayIconRecord().uCallbackMessage, 10001u);
    // The user's own wallpaper was copied before anything could change it.
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kStore, "NeedStore"), 0u);
    EXPECT_EQ(rig.hive.GetString(ShellRig::kStore, "Wallpaper"), "/home/me/own.bmp");
    // The backup came before the settings load: every "Store" read precedes every "Settings" read.
    const auto queries = rig.hive.Queries();
    ASSERT_FALSE(queries.empty());
    EXPECT_TRUE(queries.front().keyPath.ends_with("Store"));
    EXPECT_EQ(queries.front().name, "NeedStore");
    const auto firstSettings = std::find_if(queries.begin(), queries.end(),
                                            [](const auto& q) { return q.keyPath.ends_with("Settings"); });
    // Without this check the search below would pass on an empty range and prove nothing.
    ASSERT_NE(firstSettings, queries.end());
    EXPECT_TRUE(std::none_of(firstSettings, queries.end(),
                             [](const auto& q) { return q.keyPath.ends_with("Store"); }));
    // Nothing of the settings is written at start.
    EXPECT_TRUE(SettingsWrites(rig.hive).empty());
    // The desktop key has a hive of its own: taking the backup reads it but must not change it.
    EXPECT_TRUE(rig.desktop.hive.Writes().empty());
}

TEST_F(TrayFrameTest, FirstStartUsesTheDefaults) {
    Start();
    EXPECT_EQ(frame->Settings().StartPath, "/home/me/Pictures");
    // The worker reads the shared copy, so the default has to reach it as well as the frame's own
    // settings.
    EXPECT_EQ(frame->Shared().StartPath(), "/home/me/Pictures");
    EXPECT_EQ(frame->Settings().Minute, 10);
    EXPECT_EQ(frame->Settings().AutoRun, 1);
    // Reading made the two sections, although no setting has been written yet.
    EXPECT_TRUE(rig.hive.HasKey(ShellRig::kSettings));
    EXPECT_TRUE(rig.hive.HasKey(ShellRig::kStore));
    EXPECT_TRUE(SettingsWrites(rig.hive).empty());
}

TEST_F(TrayFrameTest, TrayNotificationsDecideLikeTheShell) {
    struct Case {
        unsigned uid;
        long message;
        int propertiesOpen;
        Log expected;
    };
    // Two rules decide: the icon id must be 130, and a double click opens Properties only while it
    // is not open. The menu appears on right button up even when the dialog is open. The result is
    // 1 in all rows, including those that do nothing.
    const std::vector<Case> cases = {
        {130, kWmLButtonDblClk, 0, {"RunPropertiesDialog"}},
        {130, kWmLButtonDblClk, 1, {}},
        {130, kWmRButtonUp, 0, {"Tray.ShowMenu 149"}},
        {130, kWmRButtonUp, 1, {"Tray.ShowMenu 149"}},
        {130, kWmLButtonDown, 0, {}},
        {130, kWmLButtonUp, 0, {}},
        {130, kWmRButtonDown, 0, {}},
        {130, kWmMouseMove, 0, {}},
        {131, kWmLButtonDblClk, 0, {}},
        {131, kWmRButtonUp, 0, {}},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.uid) + " " + std::to_string(c.message));
        rig.log.clear();
        // Set for each row, so that no row depends on what an earlier dialog left in the flag.
        rig.state.g_bPropertiesOpen = c.propertiesOpen;
        EXPECT_EQ(frame->OnTrayNotify(c.uid, c.message), 1);
        EXPECT_EQ(rig.log, c.expected);
    }
}

// Started again: only a user with no tray icon to click gets Properties; never a second dialog, and
// nothing once the window is gone. About asked for while it is open stays one dialog too.
TEST_F(TrayFrameTest, SecondStartOpensPropertiesOnlyWithoutATrayIcon) {
    Start();
    frame->OnSecondStart();
    EXPECT_EQ(Count(rig.log, "RunPropertiesDialog"), 0);

    rig.tray.shown = false;
    int nested = 0;
    rig.ui.propertiesScript = [&](FakeControls& c) {
        frame->OnSecondStart();  // the launcher clicked again while the dialog is up
        ++nested;
        c.Click(res::IDOK);
    };
    frame->OnSecondStart();
    EXPECT_EQ(Count(rig.log, "RunPropertiesDialog"), 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(rig.hive.GetString(ShellRig::kSettings, "StartPath"), "/home/me/Pictures");  // OK applied

    rig.ui.aboutScript = [&](FakeControls& c) {
        frame->OnCommand(res::ID_APP_ABOUT);
        c.Click(res::IDOK);
    };
    rig.ui.raised = 0;
    frame->OnCommand(res::ID_APP_ABOUT);
    EXPECT_EQ(Count(rig.log, "RunAboutDialog"), 1);
    EXPECT_EQ(rig.ui.raised, 1);

    rig.ui.answer = kIdNo;
    frame->OnExit();
    rig.log.clear();
    frame->OnSecondStart();
    frame->OnAppAbout();
    EXPECT_EQ(rig.log, Log{});
}

// The worker's report of a folder with no picture: told once per folder and cause, with the count and
// the offer where "All picture types" would show files; a click on that balloon turns it on (and only
// on); the status says so; the profile's option keeps it quiet.
TEST_F(TrayFrameTest, NoPicturesIsToldOncePerFolderAndCause) {
    Start();
    auto& shared = const_cast<SharedSettings&>(frame->Shared());
    const auto worker = [&](const EmptyFolder& report) {
        shared.SetNothingToShow(true);
        shared.SetEmptyFolderReport(report);
        frame->SetTrayTip("Murello - no pictures in " + report.folder);
    };
    const auto balloons = [&] {
        Log shown;
        for (const std::string& line : rig.log) {
            if (line.starts_with("Tray.ShowBalloon")) {
                shown.push_back(line);
            }
        }
        rig.log.clear();
        return shown;
    };
    worker({"/p", EmptyCause::TypesOff, 3});
    EXPECT_EQ(balloons(),
              Log{"Tray.ShowBalloon 130 Murello | No pictures in /p: it holds 3 PNG, JPEG or WebP "
                  "files, which \"All picture types\" would show. | Show all picture types"});
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Murello - no pictures in /p");
    EXPECT_EQ(frame->Status().problem, "no pictures in /p");
    worker({"/p", EmptyCause::TypesOff, 4});  // the same cause, another count: no news
    frame->SetPaused(true);                   // the frame's own tip changes: no news either
    frame->SetPaused(false);
    EXPECT_EQ(balloons(), Log{});

    // A click on it turns the option on and saves it; a second click turns nothing off.
    frame->OnTrayNotify(kTrayIconId, kNinBalloonUserClick);
    EXPECT_EQ(frame->Options().AllPictureTypes, 1);
    EXPECT_EQ(rig.hive.GetDword("Software\\Murello\\murello\\Options", "AllPictureTypes"), 1u);
    frame->OnTrayNotify(kTrayIconId, kNinBalloonUserClick);
    EXPECT_EQ(frame->Options().AllPictureTypes, 1);

    const struct {
        EmptyFolder report;
        const char* text;  // empty: nothing shown
    } cases[] = {
        {{"/p", EmptyCause::Empty, 0}, "No pictures in /p: the folder is empty."},
        {{"/p", EmptyCause::Empty, 0}, ""},
        {{"/q", EmptyCause::Missing, 0},
         "No pictures in /q: there is no such folder. Choose another in Properties."},
        {{"/q", EmptyCause::Unreadable, 0}, "No pictures in /q: the folder cannot be read."},
        {{"/r", EmptyCause::TypesOff, 1},
         "No pictures in /r: it holds 1 PNG, JPEG or WebP file, which \"All picture types\" would show."},
        {{"/s", EmptyCause::OtherTypes, 0},
         "No pictures in /s: none of its files is a picture of the types shown (.bmp, .gif, .jpg, .tif, "
         ".pcx, "
         ".tga)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report.folder);
        worker(c.report);
        const Log shown = balloons();
        if (*c.text == '\0') {
            EXPECT_EQ(shown, Log{});
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(std::string("| ") + c.text + " |"), std::string::npos) << shown[0];
    }
    // The last balloon offered nothing: its click changes nothing.
    frame->SetAllPictureTypes(false);
    frame->OnTrayNotify(kTrayIconId, kNinBalloonUserClick);
    EXPECT_EQ(frame->Options().AllPictureTypes, 0);

    // A picture on show again: no problem in the status.
    shared.SetShownPicture("/s/a.jpg");
    EXPECT_EQ(frame->Status().problem, "");

    // Kept quiet by the profile's option (read again when the profile changes).
    rig.hive.SetDword("Software\\Murello\\murello\\Options", "QuietNoPictures", 1);
    frame->OnProfileChanged();
    worker({"/t", EmptyCause::Empty, 0});
    EXPECT_EQ(balloons(), Log{});
}

// The desktop menu's command and the shortcuts follow their options (all set at start, the command also
// taken away there when off); a shortcut another program holds is said once in a balloon; the keys do
// what they name only while on; at the end the shortcuts go and the command stays.
TEST_F(TrayFrameTest, DesktopMenuAndShortcutsFollowTheirOptions) {
    rig.extras.taken = {"Ctrl+Alt+Shift+N"};
    Start();
    EXPECT_EQ(rig.extras.calls, (std::vector<std::string>{"Menu off", "Keys"}));
    rig.extras.calls.clear();
    frame->OnHotKey(kHotKeyPause);  // not registered: nothing
    EXPECT_EQ(frame->Options().Paused, 0);

    frame->OnCommand(res::ID_OPTION_DESKTOP_MENU);
    EXPECT_EQ(rig.hive.GetDword("Software\\Murello\\murello\\Options", "DesktopMenu"), 1u);
    frame->OnCommand(res::ID_OPTION_HOTKEYS);
    EXPECT_EQ(rig.tray.checks.at(res::ID_OPTION_HOTKEYS), true);
    EXPECT_EQ(rig.extras.calls, (std::vector<std::string>{
                                    "Menu on", "Keys Ctrl+Alt+Shift+N Ctrl+Alt+Shift+B Ctrl+Alt+Shift+P"}));
    EXPECT_EQ(Count(rig.log,
                    "Tray.ShowBalloon 130 Murello | Taken by another program, so Murello goes without "
                    "it: Ctrl+Alt+Shift+N. | "),
              1);
    // Off and on again: asked again, said no more.
    frame->OnCommand(res::ID_OPTION_HOTKEYS);
    frame->OnCommand(res::ID_OPTION_HOTKEYS);
    EXPECT_EQ(CountPrefix(rig.log, "Tray.ShowBalloon"), 1);

    rig.tick.Reset();
    frame->OnHotKey(kHotKeyNext);
    EXPECT_TRUE(rig.tick.Poll());
    frame->OnHotKey(kHotKeyPause);
    EXPECT_EQ(frame->Options().Paused, 1);
    frame->OnHotKey(kHotKeyPause);
    EXPECT_EQ(frame->Options().Paused, 0);

    rig.extras.calls.clear();
    rig.ui.answer = kIdNo;
    frame->OnExit();
    EXPECT_EQ(rig.extras.calls, std::vector<std::string>{"Keys"});
    frame->OnHotKey(kHotKeyPause);
    EXPECT_EQ(frame->Options().Paused, 0);
}

TEST_F(TrayFrameTest, PropertiesCannotOpenTwice) {
    Start();
    Properties([this](FakeControls& c) {
        EXPECT_EQ(rig.state.g_bPropertiesOpen, 1);
        const int raised = rig.ui.raised;
        frame->OnTrayNotify(kTrayIconId, kWmLButtonDblClk);
        frame->OnCommand(res::ID_PROPERTIES);  // brings the open one to the front instead
        EXPECT_EQ(rig.ui.raised, raised + 1);
        c.Click(res::IDCANCEL);
    });
    EXPECT_EQ(Count(rig.log, "RunPropertiesDialog"), 1);
    EXPECT_EQ(rig.state.g_bPropertiesOpen, 0);
    frame->OnTrayNotify(kTrayIconId, kWmLButtonDblClk);
    EXPECT_EQ(Count(rig.log, "RunPropertiesDialog"), 2);
}

TEST_F(TrayFrameTest, ADialogThatCouldNotRunAppliesNothingAndFreesTheGuard) {
    Start();
    Properties([](FakeControls&) {});  // ends without EndDialog: the host reports -1
    // The flag must be cleared on this path too, or Properties could not be opened again.
    EXPECT_EQ(rig.state.g_bPropertiesOpen, 0);
    EXPECT_TRUE(SettingsWrites(rig.hive).empty());
}

TEST_F(TrayFrameTest, PropertiesOpensWithTheSettingsInForce) {
    // Neither stored value is one the dialog can show. Layout 7 ends as -1, no layout chosen, and
    // 5 for the subfolders ends as 0, as the checks after OK confirm.
    rig.hive.SetDword(ShellRig::kSettings, "Layout", 7);
    rig.hive.SetDword(ShellRig::kSettings, "IncludeSubflders", 5);
    Start();
    Properties([](FakeControls& c) {
        EXPECT_EQ(c.text[res::IDC_FOLDER], "/home/me/Pictures");
        EXPECT_EQ(c.text[res::IDC_MINUTE], "10");
        EXPECT_EQ(c.check[res::IDC_AUTORUN], 1);
        EXPECT_EQ(c.check[res::IDC_SUBFOLDERS], 0);
        EXPECT_EQ(c.check[res::IDC_LAYOUT_CENTER], 0);
        EXPECT_FALSE(c.IsEnabled(res::IDC_APPLY));
        c.Click(res::IDOK);
    });
    EXPECT_EQ(frame->Settings().Layout, -1);
    EXPECT_EQ(frame->Settings().IncludeSubfolders, 0);
}

TEST_F(TrayFrameTest, OkAppliesOnceCancelNothing) {
    Start();
    Properties([](FakeControls& c) { c.Click(res::IDCANCEL); });
    EXPECT_TRUE(SettingsWrites(rig.hive).empty());
    EXPECT_EQ(Count(rig.log, "AutoRun.Create /usr/bin/murello"), 0);

    Properties([](FakeControls& c) { c.Click(res::IDOK); });
    // Equality with the seven names also rules out a double apply, which would give fourteen.
    EXPECT_EQ(SettingsWrites(rig.hive), kSevenValues);
}

TEST_F(TrayFrameTest, OkWithNothingChangedRestartsNothingAndWritesAllSeven) {
    Start();
    Properties([](FakeControls& c) { c.Click(res::IDOK); });
    // The exact log shows that OK with the same folder causes no worker restart and no new timer,
    // yet still makes the auto-run entry.
    EXPECT_EQ(rig.log, (Log{"RunPropertiesDialog", "AutoRun.Create /usr/bin/murello"}));
    EXPECT_EQ(SettingsWrites(rig.hive), kSevenValues);
    EXPECT_FALSE(rig.tick.Poll());
    EXPECT_EQ(rig.hive.GetString(ShellRig::kSettings, "StartPath"), "/home/me/Pictures");
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kSettings, "Minute"), 10u);
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kSettings, "IncludeSubflders"), 0u);
}

TEST_F(TrayFrameTest, AutoRunIsMadeAgainEveryTimeAndRemovedWhenCleared) {
    Start();
    Properties([](FakeControls& c) { c.Click(res::IDOK); });
    Properties([](FakeControls& c) { c.Click(res::IDOK); });
    EXPECT_EQ(Count(rig.log, "AutoRun.Create /usr/bin/murello"), 2);

    Properties([](FakeControls& c) {
        // The box starts checked, so one click clears it.
        c.Click(res::IDC_AUTORUN);
        c.Click(res::IDOK);
    });
    EXPECT_EQ(Count(rig.log, "AutoRun.Remove"), 1);
    EXPECT_FALSE(rig.autoRun.exists);
    Properties([](FakeControls& c) { c.Click(res::IDOK); });  // cleared, no entry: nothing to remove
    // The log is not cleared within this test, so a count still at 1 means the last OK removed
    // nothing.
    EXPECT_EQ(Count(rig.log, "AutoRun.Remove"), 1);
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kSettings, "AutoRun"), 0u);
}

TEST_F(TrayFrameTest, IntervalOrLayoutChangesTakeEffectWithoutARestart) {
    Start();
    for (int i = 0; i < 50; ++i) {
        frame->OnTimer(IDT_INTERVAL);  // 50 of the 600 seconds
    }
    ASSERT_FALSE(rig.tick.Poll());
    Properties([](FakeControls& c) {
        c.Type(res::IDC_MINUTE, "0");
        // The new interval is 0 * 60 + 30 = 30 seconds. The 50 already counted are past it, so the
        // next timer call sets the tick instead of waiting for 30 more.
        c.Type(res::IDC_SECONDS, "30");
        c.Click(res::IDC_LAYOUT_FIT);
        c.Click(res::IDOK);
    });
    EXPECT_EQ(frame->Shared().Layout(), LayoutFitDesktop);
    EXPECT_EQ(Count(rig.log, "Worker.Restart /home/me/Pictures"), 0);
    EXPECT_EQ(frame->ElapsedSeconds(), 50u);  // not reset
    frame->OnTimer(IDT_INTERVAL);
    EXPECT_TRUE(rig.tick.Poll());  // already past the new interval
}

TEST_F(TrayFrameTest, AFolderDifferingOnlyInCaseRestartsOnTheNewFolder) {
    Start();
    Properties([](FakeControls& c) {
        // Only the case of one letter differs from the folder in force, so the comparison of
        // folders must be case-sensitive.
        c.Type(res::IDC_FOLDER, "/home/me/pictures");
        c.Click(res::IDC_APPLY);
        c.Click(res::IDOK);
    });
    // Apply restarted, OK (folder now equal) did not; the worker saw the new folder when told.
    EXPECT_EQ(Count(rig.log, "Worker.Restart /home/me/pictures"), 1);
    // Apply and OK both write all seven values: 2 * 7 = 14.
    EXPECT_EQ(SettingsWrites(rig.hive).size(), 14u);
    EXPECT_EQ(frame->Settings().StartPath, "/home/me/pictures");
    EXPECT_EQ(rig.hive.GetString(ShellRig::kSettings, "StartPath"), "/home/me/pictures");
}

TEST_F(TrayFrameTest, TipIsCutToSixtyThreeCharactersNeverInsideOne) {
    Start();
    frame->SetTrayTip(std::string(kTipPrefix) + std::string(60, 'n'));
    // The prefix takes 12 of the 63 characters, which leaves 51 for the name.
    EXPECT_EQ(frame->TrayIconRecord().szTip, std::string(kTipPrefix) + std::string(51, 'n'));
    EXPECT_EQ(rig.log.back(), "Tray.Modify 130 Wallpaper - " + std::string(51, 'n'));

    std::string umlauts;
    for (int i = 0; i < 60; ++i) {
        umlauts += "\xC3\xBC";  // two bytes each
    }
    frame->SetTrayTip(std::string(kTipPrefix) + umlauts);
    // The limit counts characters, not bytes: 51 umlauts fit although they take 102 bytes. Cutting
    // by bytes could split one and leave invalid UTF-8.
    EXPECT_EQ(frame->TrayIconRecord().szTip, std::string(kTipPrefix) + umlauts.substr(0, 51 * 2));

    EXPECT_EQ(CutTip("short"), "short");
    // 62 letters and the three-byte sign make 63 characters in 65 bytes, so the sign stays whole
    // and only the "b" is dropped.
    EXPECT_EQ(CutTip(std::string(62, 'a') + "\xE2\x82\xAC" + "b"), std::string(62, 'a') + "\xE2\x82\xAC");
}

TEST_F(TrayFrameTest, CloseAndAboutChangeNothing) {
    Start();
    EXPECT_TRUE(frame->OnCommand(res::ID_HIDE));
    frame->OnClose();
    EXPECT_TRUE(rig.log.empty());
    EXPECT_TRUE(frame->IsWindow());
    EXPECT_TRUE(frame->OnCommand(res::ID_APP_ABOUT));
    EXPECT_EQ(rig.log, Log{"RunAboutDialog"});
    // A command the frame does not know is reported as not handled.
    EXPECT_FALSE(frame->OnCommand(12345));
}

TEST_F(TrayFrameTest, ExitStopsTheWorkerBeforeAskingAndNoKeepsTheDesktop) {
    Start();
    rig.ui.answer = kIdNo;
    frame->OnCommand(res::ID_EXIT);
    // The timer goes first, then the worker, and only then comes the question. The desktop
    // therefore cannot change while the user is deciding.
    EXPECT_EQ(rig.log, (Log{"KillTimer 3359", "Worker.Stop", "MessageBox Want you restore the old wallpaper?",
                            "Tray.Remove 130", "Quit"}));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].caption, "Question");
    EXPECT_EQ(rig.ui.boxes[0].style, kMbYesNo | kMbIconInformation);
    EXPECT_TRUE(rig.desktop.hive.Writes().empty());
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kStore, "NeedStore"), 0u);  // the backup stays held
    EXPECT_FALSE(frame->IsWindow());

    // Gone means gone: a second Exit, late tips, ticks and tray events do nothing.
    rig.log.clear();
    frame->OnCommand(res::ID_EXIT);
    frame->SetTrayTip("Wallpaper - late.jpg");
    frame->OnTimer(IDT_INTERVAL);
    frame->OnTrayNotify(kTrayIconId, kWmLButtonDblClk);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(rig.tick.Poll());
}

TEST_F(TrayFrameTest, ExitWithYesRestoresAfterTheWorkerStopped) {
    Start();
    // Stands for a picture the program has put on the desktop, so that the restore has something
    // to undo.
    rig.desktop.hive.SetString("Control Panel\\desktop", "Wallpaper", "/data/Murello/Wallpaper/X.bmp");
    rig.ui.answer = kIdYes;
    frame->OnExit();
    EXPECT_EQ(rig.log[1], "Worker.Stop");
    // Index 2 is the message box, so the restore follows both the worker's stop and the answer.
    EXPECT_EQ(rig.log[3], "Desktop.Set 2 /home/me/own.bmp");
    EXPECT_EQ(rig.desktop.hive.GetString("Control Panel\\desktop", "Wallpaper"), "/home/me/own.bmp");
    // Back at 1, no backup is held any more and a later start takes a new one.
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kStore, "NeedStore"), 1u);
}

// The desktop refuses the old wallpaper at Exit: the user is told, and the backup stays held for the
// next exit.
TEST_F(TrayFrameTest, ARefusedRestoreIsSaidAndKeepsTheBackup) {
    struct Said : Diagnostics {
        void Say(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } said;
    FrameServices services = rig.Services();
    services.diagnostics = &said;
    frame = std::make_unique<CTrayFrame>(FramePorts{services, rig.profile, rig.state});
    rig.desktop.refuses = true;
    rig.ui.answer = kIdYes;
    frame->OnExit();
    EXPECT_EQ(Count(rig.log, "Desktop.Set 2 /home/me/own.bmp"), 1);
    EXPECT_EQ(rig.hive.GetDword(ShellRig::kStore, "NeedStore"), 0u);
    ASSERT_EQ(said.lines.size(), 1u);
    EXPECT_NE(said.lines[0].find("refused the old wallpaper"), std::string::npos) << said.lines[0];
}

TEST_F(TrayFrameTest, ExitAlwaysAsksEvenWithNothingToRestore) {
    rig.hive.SetDword(ShellRig::kStore, "NeedStore", 0);  // a backup held: this start takes none
    Start();
    // Changed after the start so that Exit finds no backup held. The question still comes, but Yes
    // then leaves the desktop alone.
    rig.hive.SetDword(ShellRig::kStore, "NeedStore", 1);
    rig.ui.answer = kIdYes;
    frame->OnExit();
    EXPECT_EQ(Count(rig.log, "MessageBox Want you restore the old wallpaper?"), 1);
    EXPECT_TRUE(rig.desktop.hive.Writes().empty());
    EXPECT_EQ(Count(rig.log, "Desktop.Set 2 /home/me/own.bmp"), 0);
}

TEST_F(TrayFrameTest, EndOfSessionStopsCleanlyWithoutTheQuestion) {
    Start();
    frame->OnEndSession();
    // The same order as Exit, without the message box and without a restore.
    EXPECT_EQ(rig.log, (Log{"KillTimer 3359", "Worker.Stop", "Tray.Remove 130", "Quit"}));
}

TEST_F(TrayFrameTest, AFailedTimerIsNeverKilled) {
    // Must be set before Start, because the constructor creates the timer.
    rig.ui.timerFails = true;
    Start();
    EXPECT_EQ(frame->TimerId(), 0u);
    // With no timer of its own the frame ignores even the right id, and the seconds stay at 0.
    frame->OnTimer(IDT_INTERVAL);
    EXPECT_EQ(frame->ElapsedSeconds(), 0u);
    frame->OnEndSession();
    EXPECT_EQ(Count(rig.log, "KillTimer 0"), 0);
    EXPECT_EQ(Count(rig.log, "KillTimer 3359"), 0);
}

TEST_F(TrayFrameTest, OkAfterExitFromInsideTheDialogStartsNothing) {
    Start();
    Properties([this](FakeControls& c) {
        c.Type(res::IDC_FOLDER, "/elsewhere");
        // Exit comes while the dialog is still open with a changed folder. The OK that follows
        // must neither restart the stopped worker nor write the settings.
        frame->OnExit();
        c.Click(res::IDOK);
    });
    EXPECT_EQ(Count(rig.log, "Worker.Restart /elsewhere"), 0);
    EXPECT_TRUE(SettingsWrites(rig.hive).empty());
}

}  // namespace
}  // namespace murello
