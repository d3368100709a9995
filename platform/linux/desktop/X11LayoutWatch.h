#pragma once
// Tells when the X screen's monitors change (added, removed, moved, rotated): RandR's screen change,
// CRTC and output notifications on the root window, read from a connection of its own.
#include <memory>
#include <string>

namespace murello::linuxdesktop {

// Tells when the monitors change; the X11 one below, and the layer-shell back end's for its outputs.
class LayoutWatch {
  public:
    virtual ~LayoutWatch() = default;
    // Readable when events are waiting (for the caller's event loop).
    virtual int Descriptor() const = 0;
    // Reads every waiting event without blocking; true when one of them was a change of the layout.
    virtual bool TakeChanges() = 0;
};
using X11LayoutWatch = LayoutWatch;

// Null when the display cannot be reached or has no RandR.
std::unique_ptr<X11LayoutWatch> WatchX11Layout(const std::string& display = {});

}  // namespace murello::linuxdesktop
