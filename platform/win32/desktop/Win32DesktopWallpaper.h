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
    // The virtual screen (every monitor), and whether this is Wine's desktop.
    Size PictureArea() override;
    bool CentresFromCorner() override;

  private:
    RegistryHive& hive_;
};

}  // namespace murello::win32
