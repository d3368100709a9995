#pragma once
// The platform's message loop, and what it delivers into the program while it runs.
#include <string>

namespace murello {

// Everything the platform hands in, on the user-interface thread.
class FrameEvents {
  public:
    virtual ~FrameEvents() = default;
    virtual void OnTimer(unsigned id) = 0;
    // The tray icon's callback: its uID and the mouse message the shell saw.
    virtual void OnTrayNotify(unsigned id, long mouseMessage) = 0;
    // A menu choice (WM_COMMAND).
    virtual void OnCommand(int id) = 0;
    // A tip the worker posted through TipSink, now on this thread.
    virtual void OnTrayTip(const std::string& text) = 0;
    // WM_CLOSE.
    virtual void OnClose() = 0;
    // The session ends (logoff, shutdown, a termination signal): stop cleanly, ask nothing.
    virtual void OnEndSession() = 0;
    // The notification area was rebuilt (the shell restarted): icons must be added again.
    virtual void OnTaskbarCreated() = 0;
    // The monitors were added, removed, moved or rotated (WM_DISPLAYCHANGE, RandR's notifications).
    virtual void OnDisplayChange() {}
    // A keyboard shortcut of DesktopExtras (WM_HOTKEY), by its id.
    virtual void OnHotKey(int /*id*/) {}
};

// Connected and run on the user-interface thread, which Run's handlers then run on.
class EventLoop {
  public:
    virtual ~EventLoop() = default;
    // Where the platform's events go from now on; nullptr: nowhere (tips still queued are dropped).
    virtual void Connect(FrameEvents* events) = 0;
    // Runs until UiHost::Quit; gives the loop's exit status.
    virtual int Run() = 0;
};

}  // namespace murello
