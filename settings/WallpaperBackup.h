#pragma once
#include "ports/DesktopWallpaper.h"
#include "settings/ProfileStore.h"

namespace murello {

// Copies the desktop's wallpaper values into "Store" unless a backup is held ("NeedStore" 0).
void BackupOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop);
// Puts the held backup back and shows it again; does nothing when no backup is held.
void RestoreOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop);

}  // namespace murello
