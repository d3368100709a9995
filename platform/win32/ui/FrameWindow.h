#pragma once
// The hidden main window titled "Hide": never shown, the single-instance mark, the owner of the timer,
// the tray icon, the menu and the dialogs. Its window procedure hands each message of the frame's
// message map to the connected FrameEvents and decides nothing itself. Worker tips arrive as a posted
// message (TipSink()).
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/win32/base/Handles.h"
#include "ports/EventLoop.h"
#include "ports/TipSink.h"

namespace murello::win32 {

// Posted to the frame when tips are waiting in its queue.
inline constexpr UINT kWmTipPosted = WM_APP + 1;
// Posted by the control server: a command whose work (a modal dialog) waits until its caller has the
// answer; wParam says which.
inline constexpr UINT kWmControlDeferred = WM_APP + 2;

class FrameWindow;

// Any thread may post; the frame takes the tips on its own thread.
class FrameTipSink final : public TipSink {
  public:
    explicit FrameTipSink(FrameWindow& window) : window_(window) {}
    void PostTip(const std::string& text) override;
    std::deque<std::string> Take();

  private:
    FrameWindow& window_;
    std::mutex mutex_;
    std::deque<std::string> tips_;
};

class FrameWindow {
  public:
    // Registers the window class and creates the window, hidden. Handle() is null when that failed.
    explicit FrameWindow(HINSTANCE instance);
    ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    HWND Handle() const { return window_.get(); }
    TipSink& Tips() { return tips_; }
    void Connect(FrameEvents* events) { events_ = events; }
    // Where WM_COPYDATA goes (the control from outside); empty: nowhere, the message gives FALSE.
    using CopyDataHandler = std::function<LRESULT(HWND from, const COPYDATASTRUCT& data)>;
    void SetCopyDataHandler(CopyDataHandler handler) { copyData_ = std::move(handler); }
    // Where WM_POWERBROADCAST goes (the power status changed); empty: nowhere.
    void SetPowerHandler(std::function<void()> handler) { power_ = std::move(handler); }
    // Where kWmControlDeferred goes; empty: nowhere.
    void SetDeferredHandler(std::function<void(WPARAM)> handler) { deferred_ = std::move(handler); }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    UniqueBrush background_;
    ATOM class_ = 0;
    UINT taskbarCreated_ = 0;
    FrameEvents* events_ = nullptr;
    CopyDataHandler copyData_;
    std::function<void()> power_;
    std::function<void(WPARAM)> deferred_;
    FrameTipSink tips_{*this};
    UniqueWindow window_;
};

}  // namespace murello::win32
