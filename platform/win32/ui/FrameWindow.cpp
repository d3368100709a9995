/*
 * Makes the hidden main window and turns its messages into calls. Procedure finds the object
 * through the window's user data, and OnMessage serves the copy-data, deferred and power handlers
 * first, whether or not events are connected; the remaining messages go to the connected
 * FrameEvents or to default processing. Tips from worker threads are queued under a lock and
 * announced by a posted message, on which the frame's thread takes the whole queue.
 */
#include "platform/win32/ui/FrameWindow.h"

#include "platform/win32/base/WindowInstanceGuard.h"
#include "res/Resources.h"
#include "shell/CTrayFrame.h"

namespace murello::win32 {

namespace {
constexpr wchar_t kClassName[] = L"MurelloFrame";
}

void FrameTipSink::PostTip(const std::string& text) {
    {
        // Held for the push alone, so the frame's thread never waits for a worker that is busy
        // posting.
        std::lock_guard lock(mutex_);
        tips_.push_back(text);
    }
    // A post that fails (the queue is full) leaves the tip for the next one.
    if (HWND window = window_.Handle()) {
        PostMessageW(window, kWmTipPosted, 0, 0);
    }
}

// Takes everything at once: with three tips queued before the first message is handled, that
// message gets all three and the next two find none. The caller shows them without holding the
// lock.
std::deque<std::string> FrameTipSink::Take() {
    std::lock_guard lock(mutex_);
    std::deque<std::string> tips;
    tips.swap(tips_);
    return tips;
}

FrameWindow::FrameWindow(HINSTANCE instance)
    : instance_(instance), background_(CreateSolidBrush(RGB(192, 192, 192))) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &FrameWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(res::IDI_MAINICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background_.get();
    windowClass.lpszClassName = kClassName;
    // Zero when it fails; the destructor then leaves the class name alone.
    class_ = RegisterClassExW(&windowClass);
    // The shell broadcasts this message when the taskbar is made anew, which is when tray icons
    // must be added again. Broadcasts reach top-level windows only, so the frame cannot be a
    // message-only window.
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    // WS_BORDER alone and no WS_VISIBLE: the window is never shown, and has no taskbar button.
    window_.reset(CreateWindowExW(0, kClassName, kFrameTitle, WS_BORDER, 0, 0, 300, 60, nullptr, nullptr,
                                  instance, this));
}

FrameWindow::~FrameWindow() {
    // Destroying the window still sends messages through Procedure; with events_ cleared none of
    // them reaches the program.
    events_ = nullptr;
    // Must come before the class is unregistered, which fails while a window of it exists.
    window_.reset();
    if (class_ != 0) {
        UnregisterClassW(kClassName, instance_);
    }
}

LRESULT CALLBACK FrameWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object's address comes with this message, from the last argument of CreateWindowExW.
    // Messages before it find no object and get default processing.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<FrameWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(window, message, wParam, lParam);
}

LRESULT FrameWindow::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FrameEvents* events = events_;
    // The window's last message: the address is removed so that nothing can reach the object
    // through the window afterwards.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        return copyData_ && data != nullptr ? copyData_(reinterpret_cast<HWND>(wParam), *data) : FALSE;
    }
    if (message == kWmControlDeferred) {
        if (deferred_) {
            deferred_(wParam);
        }
        return 0;
    }
    if (message == WM_POWERBROADCAST) {
        if (power_) {
            power_();
        }
        return TRUE;
    }
    if (events == nullptr) {
        // Before the program is connected and after it let go: only WM_CLOSE must not end anything.
        return message == WM_CLOSE ? 0 : DefWindowProcW(window, message, wParam, lParam);
    }
    // The number is known only at run time, so it cannot be a case below. If registering it failed
    // it is 0, the number of WM_NULL, and a stray null message must not count as a new taskbar.
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        events->OnTaskbarCreated();
        return 0;
    }
    switch (message) {
        case WM_TIMER:
            events->OnTimer(static_cast<unsigned>(wParam));
            // Every timer message goes on to the default processing too.
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_TRAYNOTIFY:
            events->OnTrayNotify(static_cast<unsigned>(wParam), static_cast<long>(lParam));
            return 1;
        case WM_COMMAND:
            events->OnCommand(LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            events->OnClose();  // hides only; the window stays
            return 0;
        case WM_HOTKEY:
            events->OnHotKey(static_cast<int>(wParam));
            return 0;
        case WM_DISPLAYCHANGE:
            events->OnDisplayChange();
            return DefWindowProcW(window, message, wParam, lParam);
        // Agrees, but stops nothing yet: another program may still refuse, and WM_ENDSESSION then
        // comes with FALSE.
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // The process may be ended any time after this returns: stop now, ask nothing.
            if (wParam != FALSE) {
                events->OnEndSession();
            }
            return 0;
        case kWmTipPosted:
            // A tip posted during this loop goes into the emptied queue and brings its own
            // message.
            for (const std::string& tip : tips_.Take()) {
                events->OnTrayTip(tip);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace murello::win32
