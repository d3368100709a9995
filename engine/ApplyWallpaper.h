#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ports/DesktopWallpaper.h"

namespace murello {

// The "TileWallpaper" value for a layout: 1 for LayoutTile, 0 for everything else (negative values from
// an edited profile included).
std::int32_t TileValue(std::int32_t layout);

// Makes the bitmap at path the wallpaper: writes "Wallpaper", "WallpaperStyle" and "TileWallpaper" to the
// desktop key, in that order, then shows it now. Does nothing when no file is at path. False when nothing
// was shown: no file, or the desktop refused it (the picture before it is then still on show).
[[nodiscard]] bool ApplyWallpaper(DesktopWallpaper& desktop, const std::string& path, std::int32_t layout);

// One bitmap per monitor: the desktop key names the first, as for ApplyWallpaper; a desktop that shows
// one picture only is given the first. Pictures whose file is gone are left out. False as for
// ApplyWallpaper.
[[nodiscard]] bool ApplyMonitorWallpapers(DesktopWallpaper& desktop,
                                          std::vector<DesktopWallpaper::MonitorPicture> pictures,
                                          std::int32_t layout);

}  // namespace murello
