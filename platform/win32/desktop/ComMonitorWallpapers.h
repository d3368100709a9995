#pragma once
// A picture per monitor through the shell's IDesktopWallpaper (Windows 8 and later).
#include <cstdint>
#include <vector>

#include "ports/DesktopWallpaper.h"

namespace murello::win32 {

// Each picture on the monitor whose rectangle starts where its area does, centred or tiled. False, with
// nothing changed, when the class is not there (Windows 7, Wine) or a monitor of the list is not found.
bool SetWallpapersThroughShell(const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled);

}  // namespace murello::win32
