// The interface is declared for Windows 8 and later only; the class is looked up when called, so the
// program still starts on Windows 7 (the call fails there and the composite is used).
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // NOLINT(bugprone-reserved-identifier): the name the Windows headers read
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x06020000

#include "platform/win32/desktop/ComMonitorWallpapers.h"

#include "platform/win32/base/Windows.h"
// After windows.h:
#include <shobjidl.h>

#include <string>

#include "platform/win32/base/ComApartment.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"

namespace murello::win32 {

bool SetWallpapersThroughShell(const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled) {
    ComApartment com;
    const UniqueCom<IDesktopWallpaper> shell =
        CreateCom<IDesktopWallpaper>(__uuidof(::DesktopWallpaper), CLSCTX_ALL);
    if (!shell) {
        return false;
    }
    UINT count = 0;
    if (FAILED(shell->GetMonitorDevicePathCount(&count))) {
        return false;
    }
    // Every monitor found first: a list that no longer matches the screen changes nothing.
    std::vector<std::wstring> ids(pictures.size());
    for (UINT i = 0; i < count; ++i) {
        LPWSTR id = nullptr;
        if (FAILED(shell->GetMonitorDevicePathAt(i, &id)) || id == nullptr) {
            continue;
        }
        UniqueTaskMem<wchar_t> owned(id);
        RECT rect{};
        if (FAILED(shell->GetMonitorRECT(id, &rect))) {
            continue;  // a monitor that is not attached
        }
        for (std::size_t p = 0; p < pictures.size(); ++p) {
            if (ids[p].empty() && pictures[p].area.left == rect.left && pictures[p].area.top == rect.top) {
                ids[p] = id;
                break;
            }
        }
    }
    for (const auto& id : ids) {
        if (id.empty()) {
            return false;
        }
    }
    if (FAILED(shell->SetPosition(tiled ? DWPOS_TILE : DWPOS_CENTER))) {
        return false;
    }
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        if (FAILED(shell->SetWallpaper(ids[p].c_str(), Wide(pictures[p].path).c_str()))) {
            return false;
        }
    }
    return true;
}

}  // namespace murello::win32
