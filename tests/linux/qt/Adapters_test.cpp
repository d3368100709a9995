// The small adapters: tips across threads, screen geometry in device pixels, dialog units, timers,
// termination signals.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <thread>

#include "platform/linux/qt/DialogUnits.h"
#include "platform/linux/qt/QtScreenGeometry.h"
#include "platform/linux/qt/QtTipSink.h"
#include "platform/linux/qt/QtUiHost.h"
#include "platform/linux/qt/TerminationSignals.h"

namespace murello::linuxqt {
namespace {

// The X server going away leaves the display's socket closed under the program's next write (a cursor
// blinking in an open dialog): that write must fail, not end the program by SIGPIPE before it can end
// cleanly.
TEST(TerminationSignals, AWriteToAClosedPipeFailsInsteadOfEndingTheProgram) {
    TerminationSignals termination;
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

TEST(QtTipSink, WorkerTipsArriveOnTheUserInterfaceThreadInOrder) {
    std::vector<std::string> got;
    std::vector<bool> onUiThread;
    QtTipSink sink([&](const std::string& text) {
        got.push_back(text);
        onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    std::thread worker([&] {
        sink.PostTip("Wallpaper - a.jpg");
        sink.PostTip("Wallpaper - \xC3\xA9t\xC3\xA9.jpg");
    });
    worker.join();
    EXPECT_TRUE(got.empty()) << "queued, not called from the worker";
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), std::size_t{2}, 2000);
    EXPECT_EQ(got[1], "Wallpaper - \xC3\xA9t\xC3\xA9.jpg");
    EXPECT_EQ(onUiThread, (std::vector<bool>{true, true}));
}

TEST(QtScreenGeometry, PrimaryScreenInDevicePixelsReadableFromAnyThread) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QtScreenGeometry geometry;
    Size size;
    Rect area;
    std::thread worker([&] {
        size = geometry.ScreenSize();
        area = geometry.WorkArea();
    });
    worker.join();
    const qreal ratio = screen->devicePixelRatio();
    EXPECT_EQ(size.width, qRound(screen->geometry().width() * ratio));
    EXPECT_EQ(size.height, qRound(screen->geometry().height() * ratio));
    // The offscreen screen is 800x800 device pixels whatever the scale factor.
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, 800);
    EXPECT_EQ(area.right - area.left, qRound(screen->availableGeometry().width() * ratio));
}

TEST(DialogUnits, QuarterAverageWidthAndEighthHeightRounded) {
    EXPECT_EQ(MulDiv(7, 6, 4), 11);     // 10.5 rounds up
    EXPECT_EQ(MulDiv(105, 7, 4), 184);  // 183.75
    EXPECT_EQ(MulDiv(-7, 6, 4), -11);
    const BaseUnits units{6, 13};
    EXPECT_EQ(DialogRect(units, 105, 28, 138, 12), QRect(158, 46, 207, 20));
    const BaseUnits measured = DialogBaseUnits(QFont());
    EXPECT_GT(measured.x, 2);
    EXPECT_GT(measured.y, measured.x);
}

TEST(QtUiHost, TimerTicksReachTheHandlerWithTheirIdUntilKilled) {
    QtUiHost host;
    std::vector<unsigned> ticks;
    host.SetTimerHandler([&](unsigned id) { ticks.push_back(id); });
    EXPECT_EQ(host.SetTimer(0, 10), 0u);
    EXPECT_EQ(host.SetTimer(3359, 20), 3359u);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 2000);
    host.KillTimer(3359);
    const std::size_t seen = ticks.size();
    QTest::qWait(80);
    EXPECT_EQ(ticks.size(), seen);
    EXPECT_EQ(ticks.front(), 3359u);
}

// Set again, a timer starts afresh (its next tick a whole period later), also from within its own tick.
TEST(QtUiHost, ATimerSetAgainStartsAfresh) {
    QtUiHost host;
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    host.SetTimerHandler([&](unsigned id) {
        ticks.push_back(clock.elapsed());
        if (ticks.size() == 2) {
            host.SetTimer(id, 200);
            clock.restart();
        }
    });
    clock.start();
    ASSERT_EQ(host.SetTimer(3359, 200), 3359u);
    QTest::qWait(100);
    ASSERT_EQ(host.SetTimer(3359, 200), 3359u);
    clock.restart();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(ticks[0], 180);
    EXPECT_GE(ticks[2], 180);
    host.KillTimer(3359);
}

}  // namespace
}  // namespace murello::linuxqt
