#pragma once
// Whether the active window is full screen, on an X connection of its own: the window the root's
// _NET_ACTIVE_WINDOW names, and its _NET_WM_STATE holding _NET_WM_STATE_FULLSCREEN. Both are watched by
// PropertyNotify events (on the root and on the active window), never polled: the owner reads the
// connection's descriptor in its event loop and calls Dispatch when it is readable.
#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace murello::linuxpause {

class X11FullScreenWatch {
  public:
    // display: as DISPLAY names it (empty: DISPLAY itself). Null when no X server can be reached.
    static std::unique_ptr<X11FullScreenWatch> Open(const std::string& display);
    // Takes over connection (of screen root); Open is the way in.
    X11FullScreenWatch(xcb_connection_t* connection, xcb_window_t root);
    ~X11FullScreenWatch();
    X11FullScreenWatch(const X11FullScreenWatch&) = delete;
    X11FullScreenWatch& operator=(const X11FullScreenWatch&) = delete;

    // To watch for reading; after Dispatch nothing is left waiting in the connection's own queue.
    int FileDescriptor() const;
    // Takes every event that came. True when FullScreenShown changed.
    bool Dispatch();
    bool FullScreenShown() const { return fullScreen_; }
    // The connection is gone (the server ended): nothing more will come; not full screen.
    bool Broken() const;

  private:
    // Follows _NET_ACTIVE_WINDOW to its window, watching it instead of the one before.
    void ReadActiveWindow();
    void ReadState();

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t stateAtom_ = XCB_ATOM_NONE;
    xcb_atom_t fullScreenAtom_ = XCB_ATOM_NONE;
    xcb_window_t active_ = XCB_WINDOW_NONE;
    bool fullScreen_ = false;
};

}  // namespace murello::linuxpause
