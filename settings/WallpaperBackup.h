#pragma once
#include <cstddef>
#include <string>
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

// The subfolder of the wallpaper folder where a backup keeps a copy of one of our own bitmaps.
inline constexpr std::string_view kKeptFolder = "Kept";

// Copies the desktop's wallpaper values (and the back end's extras) into "Store" unless a backup is
// held ("NeedStore" 0). "NeedStore" becomes 0 only after every value is stored: a desktop that cannot be
// read, or a failed write, leaves it for the next start. A wallpaper that is a file of wallpaperFolder
// is stored as a copy kept in its "Kept" subfolder.
void BackupOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop,
                             const std::string& wallpaperFolder);
// Puts the held backup back and shows it again; does nothing when no backup is held. "NeedStore" becomes
// 1 last, after the desktop values are written and shown; the stored path is shown even when the desktop
// key cannot be opened. A stored file of wallpaperFolder is kept as for the backup (or, gone already,
// restored as no wallpaper), so the desktop never names a missing file of ours. False when the desktop
// refused the picture: the backup is then still held, and the next exit tries again. True also when no
// backup is held.
[[nodiscard]] bool RestoreOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop,
                                            const std::string& wallpaperFolder);

}  // namespace murello
