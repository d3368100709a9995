#pragma once
// The desktop on Windows: HKCU\Control Panel\desktop, SystemParametersInfoW and the screen's metrics
// (in device pixels: the program is per-monitor DPI aware).
#include "ports/DesktopWallpaper.h"
#include "ports/RegistryHive.h"

namespace murello::win32 {

class Win32DesktopWallpaper final : public DesktopWallpaper {
  public:
    explicit Win32DesktopWallpaper(RegistryHive& hive) : hive_(hive) {}

    std::unique_ptr<RegistryKey> OpenDesktopKey() override;
    // SPI_SETDESKWALLPAPER with SPIF_UPDATEINIFILE | SPIF_SENDCHANGE.
    bool SetDeskWallpaper(std::int32_t uiParam, const std::string& path) override;
    Rect WorkArea() override;
    Size ScreenSize() override;
    // Whether this is Wine's desktop.
    bool CentresFromCorner() override;
    // EnumDisplayMonitors: each monitor's rectangle on the virtual screen, the primary first, then from
    // left to right and top to bottom.
    std::vector<Rect> Monitors() override;
    // IDesktopWallpaper per monitor where the shell has it; otherwise one composite bitmap of the virtual
    // screen shown with the span style ("WallpaperStyle" "22", "TileWallpaper" "0").
    bool SetMonitorWallpapers(std::int32_t uiParam, const std::vector<MonitorPicture>& pictures) override;

    // The composite path alone, whatever the shell offers (for the tests of it).
    bool SetSpannedComposite(std::int32_t uiParam, const std::vector<MonitorPicture>& pictures);

  private:
    RegistryHive& hive_;
};

}  // namespace murello::win32
