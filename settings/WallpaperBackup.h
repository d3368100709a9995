#pragma once
#include <cstddef>
#include <string_view>

#include "ports/DesktopWallpaper.h"
#include "settings/ProfileStore.h"

namespace murello {

inline constexpr std::string_view kStoreSection = "Store";
inline constexpr std::string_view kNeedStoreEntry = "NeedStore";
inline constexpr std::string_view kWallpaperEntry = "Wallpaper";
inline constexpr std::string_view kWallpaperStyleEntry = "WallpaperStyle";
inline constexpr std::string_view kTileWallpaperEntry = "TileWallpaper";
// The registry type "WallpaperStyle" had on the desktop (REG_SZ or REG_DWORD); missing means REG_DWORD.
inline constexpr std::string_view kWallpaperStyleTypeEntry = "WallpaperStyleType";
// "TileWallpaper" is held in at most this many bytes.
inline constexpr std::size_t kTileWallpaperMax = 15;

// Copies the desktop's wallpaper values (and the back end's extras) into "Store" unless a backup is
// held ("NeedStore" 0). "NeedStore" becomes 0 before the desktop key is opened.
void BackupOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop);
// Puts the held backup back and shows it again; does nothing when no backup is held. "NeedStore" becomes
// 1 first; the stored path is shown even when the desktop key cannot be opened.
void RestoreOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop);

}  // namespace murello
