#include "platform/win32/desktop/Win32DesktopWallpaper.h"

#include "platform/win32/base/Windows.h"

#include "platform/win32/base/WideText.h"

namespace murello::win32 {

std::unique_ptr<RegistryKey> Win32DesktopWallpaper::OpenDesktopKey() {
    std::unique_ptr<RegistryKey> key;
    if (hive_.OpenKey("Control Panel\\desktop", key) != kErrorSuccess) {
        return nullptr;
    }
    return key;
}

bool Win32DesktopWallpaper::SetDeskWallpaper(std::int32_t uiParam, const std::string& path) {
    std::wstring wide = Wide(path);
    return SystemParametersInfoW(SPI_SETDESKWALLPAPER, static_cast<UINT>(uiParam), wide.data(),
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != FALSE;
}

Rect Win32DesktopWallpaper::WorkArea() {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return {};
    }
    return {area.left, area.top, area.right, area.bottom};
}

Size Win32DesktopWallpaper::ScreenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Size Win32DesktopWallpaper::PictureArea() {
    return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool Win32DesktopWallpaper::CentresFromCorner() {
    // Wine's desktop draws a centred bitmap larger than itself from its top left corner (measured:
    // tests/win32/e2e/t_shown_part.sh); Windows shows its middle. Wine's ntdll names itself.
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

}  // namespace murello::win32
