// RandR's notifications of the screen reach the layout watch.
#include <gtest/gtest.h>
#include <poll.h>

#include "Helpers.h"
#include "Session.h"
#include "platform/linux/desktop/X11LayoutWatch.h"

namespace murello::linuxdesktop::test {
namespace {

// Waits up to a second for the watch's descriptor, then takes what came.
bool ChangedWithin(X11LayoutWatch& watch) {
    pollfd fd{watch.Descriptor(), POLLIN, 0};
    for (int i = 0; i < 10; ++i) {
        if (poll(&fd, 1, 100) > 0 && watch.TakeChanges()) {
            return true;
        }
    }
    return false;
}

// Xvfb's one output cannot be plugged or rotated, but its screen can be made smaller, which the server
// tells as a real hot-plug or rotation is told. Monitors that a user defines (RandR 1.5) come with no
// notification at all: they are taken up at the next change.
TEST(X11LayoutWatch, AScreenThatChangesIsAChange) {
    Session::Get().StartX(640, 480);
    auto watch = WatchX11Layout();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->TakeChanges());
    ASSERT_TRUE(DefineMonitors({"left 320/80x480/120+0+0 none"}));
    EXPECT_FALSE(ChangedWithin(*watch));
    // xrandr fails after the size is set (the output no longer fits), so its status is not looked at.
    (void)std::system("xrandr --fb 600x400 >/dev/null 2>&1");
    EXPECT_TRUE(ChangedWithin(*watch));
    EXPECT_FALSE(watch->TakeChanges());  // all taken
}

TEST(X11LayoutWatch, NoDisplayIsNoWatch) {
    EXPECT_FALSE(WatchX11Layout(":999999"));
}

}  // namespace
}  // namespace murello::linuxdesktop::test
