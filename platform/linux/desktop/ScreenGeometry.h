#pragma once
// The primary screen's size and work area in device pixels. The X11 one asks the server; the Qt front
// end supplies one from QScreen.
#include <memory>
#include <string>
#include <vector>

#include "ports/Geometry.h"

namespace murello::linuxdesktop {

class ScreenGeometry {
  public:
    virtual ~ScreenGeometry() = default;
    virtual Size ScreenSize() = 0;
    virtual Rect WorkArea() = 0;
    // Each monitor's rectangle within the screen; empty when unknown.
    virtual std::vector<Rect> Monitors() { return {}; }
};

// Root window geometry, the RandR 1.5 monitors (mirrored ones once, clipped to the root) and _NET_WORKAREA of
// the default screen of the display (empty: $DISPLAY). Each call asks the server again (screens change); an
// unreachable server gives an empty size.
std::unique_ptr<ScreenGeometry> MakeX11ScreenGeometry(std::string display = {});

// The RandR monitors by name ("DP-1", or one a user defined), for desktops that key settings by it.
struct NamedMonitor {
    std::string name;
    Rect area;
};
std::vector<NamedMonitor> X11NamedMonitors(std::string display = {});

}  // namespace murello::linuxdesktop
