#pragma once
// Whether the active window is full screen on a Wayland compositor that tells its windows to other
// clients (wlroots' foreign-toplevel protocol: sway, Hyprland, river, labwc, Wayfire): a toplevel whose
// state holds both "activated" and "fullscreen". On a connection of its own, never polled: the owner
// reads its descriptor in its event loop and calls Dispatch when it is readable, as for the X11 watch.
#include <memory>
#include <string>

namespace murello::linuxpause {

class WaylandFullScreenWatch {
  public:
    // display: as WAYLAND_DISPLAY names it (empty: WAYLAND_DISPLAY itself). Null when no compositor can be
    // reached or it does not offer the protocol.
    static std::unique_ptr<WaylandFullScreenWatch> Open(const std::string& display);
    ~WaylandFullScreenWatch();
    WaylandFullScreenWatch(const WaylandFullScreenWatch&) = delete;
    WaylandFullScreenWatch& operator=(const WaylandFullScreenWatch&) = delete;

    int FileDescriptor() const;
    // Takes every event that came. True when FullScreenShown changed.
    bool Dispatch();
    bool FullScreenShown() const;
    // The connection is gone (the compositor ended): nothing more will come; not full screen.
    bool Broken() const;

    struct State;

  private:
    explicit WaylandFullScreenWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace murello::linuxpause
