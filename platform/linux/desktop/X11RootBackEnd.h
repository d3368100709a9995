#pragma once
// The plain X11 root window: a pixmap of the bitmap, centred or tiled, kept by the server after we leave
// (RetainPermanent) and announced in _XROOTPMAP_ID and ESETROOT_PMAP_ID for pseudo-transparent programs.
#include <memory>
#include <string>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

// display empty: $DISPLAY.
std::unique_ptr<BackEnd> MakeX11RootBackEnd(std::string display = {});

}  // namespace murello::linuxdesktop
