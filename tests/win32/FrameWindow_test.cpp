// The hidden frame's window procedure maps each message of the frame's message map to one call of the
// program, and decides nothing itself. Needs a window driver: the tests' Wine prefix uses the null one.
#include "platform/win32/ui/FrameWindow.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/base/WindowInstanceGuard.h"
#include "platform/win32/ui/Win32UiHost.h"
#include "res/Resources.h"
#include "shell/CTrayFrame.h"
#include "tests/win32/Win32Fixtures.h"

namespace murello::win32 {
namespace {

class RecordingEvents : public FrameEvents {
  public:
    void OnTimer(unsigned id) override { calls.push_back("Timer " + std::to_string(id)); }
    void OnTrayNotify(unsigned id, long message) override {
        calls.push_back("TrayNotify " + std::to_string(id) + " " + std::to_string(message));
    }
    void OnCommand(int id) override { calls.push_back("Command " + std::to_string(id)); }
    void OnTrayTip(const std::string& text) override { calls.push_back("Tip " + text); }
    void OnClose() override { calls.push_back("Close"); }
    void OnEndSession() override { calls.push_back("EndSession"); }
    void OnTaskbarCreated() override { calls.push_back("TaskbarCreated"); }
    void OnDisplayChange() override { calls.push_back("DisplayChange"); }
    std::vector<std::string> calls;
};

using testing::Pump;

class FrameWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(frame.Handle(), nullptr) << "no window driver in this Wine prefix";
        frame.Connect(&events);
    }
    FrameWindow frame{GetModuleHandleW(nullptr)};
    RecordingEvents events;
};

TEST_F(FrameWindowTest, IsTheHiddenWindowTitledHide) {
    HWND window = frame.Handle();
    wchar_t title[16] = {};
    GetWindowTextW(window, title, 16);
    EXPECT_STREQ(title, L"Hide");
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_EQ(style & WS_VISIBLE, 0);
    EXPECT_NE(style & WS_BORDER, 0);
    EXPECT_EQ(GetParent(window), nullptr);
    // Its title is the mark a second start looks for.
    EXPECT_TRUE(WindowInstanceGuard().AnotherInstanceRuns());
}

TEST_F(FrameWindowTest, EachMessageOfTheMapReachesItsHandler) {
    HWND window = frame.Handle();
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    SendMessageW(window, WM_TIMER, IDT_INTERVAL, 0);
    EXPECT_EQ(SendMessageW(window, WM_TRAYNOTIFY, kTrayIconId, WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(SendMessageW(window, WM_TRAYNOTIFY, kTrayIconId, WM_RBUTTONUP), 1);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(res::ID_EXIT, 0), 0);
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));  // WM_CLOSE only hides
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // the end was called off
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    SendMessageW(window, taskbarCreated, 0, 0);
    SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"Timer 3359", "TrayNotify 130 515",
                                                      "TrayNotify 130 517", "Command 32775", "Close",
                                                      "EndSession", "TaskbarCreated", "DisplayChange"}));

    // Let go of: nothing is handed on, and WM_CLOSE still ends nothing.
    events.calls.clear();
    frame.Connect(nullptr);
    SendMessageW(window, WM_TIMER, IDT_INTERVAL, 0);
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(events.calls.empty());
}

// The worker never touches the window: its tips wait in a queue and a posted message brings them, in
// order, to the window's own thread.
TEST_F(FrameWindowTest, TipsPostedFromTheWorkerArriveOnTheWindowsThread) {
    const DWORD uiThread = GetCurrentThreadId();
    std::thread worker([this] {
        frame.Tips().PostTip("Wallpaper - a.jpg");
        frame.Tips().PostTip("Wallpaper - b.jpg");
    });
    worker.join();
    EXPECT_TRUE(events.calls.empty());
    Pump(100);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"Tip Wallpaper - a.jpg", "Tip Wallpaper - b.jpg"}));
    EXPECT_EQ(GetCurrentThreadId(), uiThread);
}

TEST_F(FrameWindowTest, TheIntervalTimerTicksOnTheWindow) {
    Win32UiHost ui(GetModuleHandleW(nullptr), frame.Handle());
    ASSERT_EQ(ui.SetTimer(IDT_INTERVAL, 100), IDT_INTERVAL);
    Pump(350);
    ui.KillTimer(IDT_INTERVAL);
    ASSERT_FALSE(events.calls.empty());
    for (const std::string& call : events.calls) {
        EXPECT_EQ(call, "Timer 3359");
    }
    events.calls.clear();
    Pump(250);
    EXPECT_TRUE(events.calls.empty());
}

}  // namespace
}  // namespace murello::win32
