#include "platform/win32/desktop/Win32DesktopWallpaper.h"

#include "platform/win32/base/Windows.h"

#include <algorithm>

#include "engine/SpannedComposite.h"
#include "platform/win32/base/WideText.h"
#include "platform/win32/desktop/ComMonitorWallpapers.h"
#include "ports/AtomicFile.h"

namespace murello::win32 {

namespace {

// On the disk before the rename puts it in place, so that the desktop never names a cut bitmap.
bool WriteDurably(const std::string& path, const std::string& bytes) {
    return WriteFileAtomically(std::filesystem::path(Wide(path)), bytes, {AtomicFlush::ContentsAndName});
}

struct FoundMonitor {
    Rect area;
    bool primary;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<FoundMonitor>*>(data)->push_back(
            {{r.left, r.top, r.right, r.bottom}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    // TRUE even when a monitor gives no information: it is left out, and the enumeration goes on
    // to the next.
    return TRUE;
}

bool SetText(RegistryKey& key, std::string_view name, const std::string& text) {
    return key.SetValue(name, kRegSz, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                        static_cast<std::uint32_t>(text.size() + 1)) == kErrorSuccess;
}

}  // namespace

std::unique_ptr<RegistryKey> Win32DesktopWallpaper::OpenDesktopKey() {
    std::unique_ptr<RegistryKey> key;
    if (hive_.OpenKey("Control Panel\\desktop", key) != kErrorSuccess) {
        return nullptr;
    }
    return key;
}

bool Win32DesktopWallpaper::SetDeskWallpaper(std::int32_t uiParam, const std::string& path) {
    // A copy of its own, because the call takes a pointer to writable memory.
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

bool Win32DesktopWallpaper::CentresFromCorner() {
    // Wine's desktop draws a centred bitmap larger than itself from its top left corner (measured by the
    // Wine end-to-end test shown_part); Windows shows its middle. Wine's ntdll names itself.
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

std::vector<Rect> Win32DesktopWallpaper::Monitors() {
    std::vector<FoundMonitor> found;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found));
    // The primary leads wherever it stands. With the primary at left 0 and others at -1920 and
    // 1920, the order is 0, -1920, 1920.
    std::sort(found.begin(), found.end(), [](const FoundMonitor& a, const FoundMonitor& b) {
        if (a.primary != b.primary) {
            return a.primary;
        }
        return a.area.left != b.area.left ? a.area.left < b.area.left : a.area.top < b.area.top;
    });
    std::vector<Rect> monitors;
    for (const auto& f : found) {
        monitors.push_back(f.area);
    }
    return monitors;
}

bool Win32DesktopWallpaper::SetMonitorWallpapers(std::int32_t uiParam,
                                                 const std::vector<MonitorPicture>& pictures) {
    if (pictures.empty()) {
        return false;
    }
    // A uiParam of 1 means tiled; any other value is centred. The same test picks the layout of
    // the composite.
    if (SetWallpapersThroughShell(pictures, uiParam == 1)) {
        return true;
    }
    return SetSpannedComposite(uiParam, pictures);
}

bool Win32DesktopWallpaper::SetSpannedComposite(std::int32_t uiParam,
                                                const std::vector<MonitorPicture>& pictures) {
    std::string error;
    const std::optional<std::string> composite =
        WriteSpannedComposite(pictures, uiParam == 1, WriteDurably, error);
    if (!composite) {
        return false;
    }
    // The span style stretches one bitmap over the virtual screen; tiling would repeat it instead. Without
    // them the composite would be shown in another placement: not shown as asked.
    if (std::unique_ptr<RegistryKey> key = OpenDesktopKey()) {
        if (!SetText(*key, "Wallpaper", *composite) || !SetText(*key, "WallpaperStyle", "22") ||
            !SetText(*key, "TileWallpaper", "0")) {
            return false;
        }
    }
    return SetDeskWallpaper(0, *composite);
}

}  // namespace murello::win32
