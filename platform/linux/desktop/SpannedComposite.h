#pragma once
// For desktops that take one picture only: the monitors' pictures composed into one bitmap of the whole
// screen layout, shown with the "spanned" placement.
#include <optional>
#include <string>
#include <vector>

#include "ports/DesktopWallpaper.h"

namespace murello::linuxdesktop {

// Writes the composite beside the wallpaper folder of the first picture, under a name other than the one
// on show (so that the desktop sees a new picture), and removes the previous one. Each picture is centred
// (clipped) or tiled within its monitor's rectangle, black elsewhere; the pictures are read one at a time.
// The composite's path, or nothing (error says why).
std::optional<std::string> WriteSpannedComposite(
    const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled, std::string& error);

}  // namespace murello::linuxdesktop
