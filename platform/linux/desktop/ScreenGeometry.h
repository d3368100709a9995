#pragma once
// The primary screen's size and work area in device pixels. The X11 one asks the server; the Qt front
// end supplies one from QScreen.
#include <memory>
#include <string>

#include "ports/Geometry.h"

namespace murello::linuxdesktop {

class ScreenGeometry {
  public:
    virtual ~ScreenGeometry() = default;
    virtual Size ScreenSize() = 0;
    virtual Rect WorkArea() = 0;
};

// Root window geometry and _NET_WORKAREA of the default screen of the display (empty: $DISPLAY). Each call
// asks the server again (screens change); an unreachable server gives an empty size.
std::unique_ptr<ScreenGeometry> MakeX11ScreenGeometry(std::string display = {});

}  // namespace murello::linuxdesktop
