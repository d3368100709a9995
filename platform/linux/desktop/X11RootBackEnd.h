#pragma once
// The plain X11 root window: a pixmap of the bitmap, centred or tiled in each monitor, on a connection of
// its own that the server keeps after we leave (RetainPermanent), announced in _XROOTPMAP_ID and
// ESETROOT_PMAP_ID for pseudo-transparent programs and for the other setters, which end it by that id as we
// end theirs. The backup keeps the user's own root picture as a bitmap in keepFolder, for
// a restore after that X server has gone.
#include <memory>
#include <string>

#include "platform/linux/base/EnvLookup.h"
#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

// display empty: $DISPLAY; keepFolder empty: X11KeepFolder of the process environment.
std::unique_ptr<BackEnd> MakeX11RootBackEnd(std::string display = {}, std::string keepFolder = {});

// The data folder, $XDG_DATA_HOME/Murello (default ~/.local/share/Murello).
std::string X11KeepFolder(const linuxbase::EnvLookup& env);

}  // namespace murello::linuxdesktop
