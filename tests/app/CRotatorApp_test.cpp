/*
 * Checks how the application object starts over fake ports. A second instance must fail
 * InitInstance and leave no trace in log, hive or message boxes. A first one must publish its
 * frame, then add the icon, set the timer and start the worker in that order, and Exit must close
 * the window.
 */
#include "app/CRotatorApp.h"

#include <gtest/gtest.h>

#include "tests/app/FakeInstance.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

using testing::FakeInstance;
using testing::Log;
using testing::ShellRig;

struct AppRig : ShellRig {
    AppPorts Ports() { return AppPorts{instance, hive, Services()}; }
    FakeInstance instance;
};

TEST(RotatorApp, ASecondInstanceEndsSilentlyWithoutTouchingAnything) {
    AppRig rig;
    rig.instance.another = true;
    CRotatorApp app(rig.Ports());
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainWnd(), nullptr);
    EXPECT_TRUE(rig.log.empty());            // no icon, no timer, no worker, no message
    EXPECT_TRUE(rig.hive.Writes().empty());  // and no backup
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(RotatorApp, StartUpKeepsTheProfileUnderMurelloAndTheExecutablesName) {
    AppRig rig;
    CRotatorApp app(rig.Ports());
    // Set before InitInstance, because the worker's log line tells whether the frame was already
    // published when it started.
    rig.observedState = &app.State();
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.MainWnd(), nullptr);
    EXPECT_EQ(app.State().g_pTrayFrame, app.MainWnd());
    EXPECT_EQ(app.Profile().ApplicationName(), "murello");
    EXPECT_EQ(rig.hive.GetDword("Software\\Murello\\murello\\Store", "NeedStore"), 0u);
    EXPECT_EQ(rig.log, (Log{"Tray.Add 130 Murello", "SetTimer 3359 1000",
                            "Worker.Start /home/me/Pictures (frame published)"}));

    // The one way out is Exit.
    rig.log.clear();
    app.MainWnd()->OnCommand(res::ID_EXIT);
    // Only the last entry is checked: Quit has to follow the rest of the shutdown.
    EXPECT_EQ(rig.log.back(), "Quit");
    EXPECT_FALSE(app.MainWnd()->IsWindow());
}

}  // namespace
}  // namespace murello
