#pragma once
// The desktop's wallpaper: its three stored values, showing a bitmap now, and the screen's geometry.
// The user-interface thread calls it before the worker starts (the backup) and after every worker has
// stopped (the restore), the workers in between. A picture is shown (the key's writes, the Set calls and
// the extras) by one worker at a time, but the geometry (WorkArea, ScreenSize, Monitors,
// CentresFromCorner) may be asked by two workers at once, for a short while after a change of folder
// while the old one ends: those calls must be safe from several threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/Geometry.h"
#include "ports/RegistryHive.h"

namespace murello {

class DesktopWallpaper {
  public:
    virtual ~DesktopWallpaper() = default;

    // The desktop settings as a key holding "Wallpaper" (REG_SZ), "WallpaperStyle" and "TileWallpaper"
    // (REG_SZ). Win32: HKCU\Control Panel\desktop. Linux: a view of the desktop's own settings. Null when
    // it cannot be opened (never created).
    virtual std::unique_ptr<RegistryKey> OpenDesktopKey() = 0;

    // Shows the bitmap at path now and tells running programs (SPI_SETDESKWALLPAPER with
    // SPIF_SENDWININICHANGE). Tiling follows the key's "TileWallpaper"; uiParam is passed on as given.
    // False when the desktop refused it: what was on show before stays on show.
    [[nodiscard]] virtual bool SetDeskWallpaper(std::int32_t uiParam, const std::string& path) = 0;

    // The primary screen's work area and size, in device pixels.
    virtual Rect WorkArea() = 0;
    virtual Size ScreenSize() = 0;

    // The monitors in device pixels, within the whole screen's coordinates, in a stable order. Empty when
    // the desktop cannot tell them apart (then the one picture is placed as always).
    virtual std::vector<Rect> Monitors() { return {}; }

    // For keeping only what can be seen of a centred picture: whether the desktop, showing one picture
    // for all of it, shows the top left part of a centred picture larger than itself (Wine's own
    // desktop) instead of its middle.
    virtual bool CentresFromCorner() { return false; }

    // Shows one bitmap per monitor now (pictures[i] in areas[i]); the stored values and tiling as for
    // SetDeskWallpaper. False when the desktop cannot show more than one picture, or failed.
    struct MonitorPicture {
        Rect area;
        std::string path;
    };
    [[nodiscard]] virtual bool SetMonitorWallpapers(std::int32_t /*uiParam*/,
                                                    const std::vector<MonitorPicture>& /*pictures*/) {
        return false;
    }

    // Whatever else the back end changes beyond the three values, kept as extra "Store" values so that a
    // restore gives back exactly what was there. Names are value names in "Store".
    struct Extra {
        std::string name;
        std::string value;
    };
    virtual std::vector<Extra> ReadExtras() { return {}; }
    virtual void WriteExtras(const std::vector<Extra>& /*extras*/) {}
    virtual std::vector<std::string> ExtraNames() const { return {}; }
};

}  // namespace murello
