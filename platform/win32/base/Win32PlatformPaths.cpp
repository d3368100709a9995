/*
 * Asks Windows for the program's folders and its own path and hands them on as UTF-8. A path that
 * cannot be had comes back empty, so callers test for that before they join anything to it.
 */
#include "platform/win32/base/Win32PlatformPaths.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"

namespace murello::win32 {

std::string KnownFolder(const GUID& id) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    // Owned before the result is tested, because the shell's buffer has to be freed even when the
    // call fails.
    const UniqueTaskMem<wchar_t> owned(path);
    return SUCCEEDED(result) && path != nullptr ? Utf8(path) : std::string();
}

std::string Win32PlatformPaths::WallpaperFolder() const {
    const std::string local = KnownFolder(FOLDERID_LocalAppData);
    return local.empty() ? std::string() : local + "\\Murello\\Wallpaper";
}

std::string Win32PlatformPaths::ExecutablePath() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer's size means the path was cut. The buffer then doubles from
        // 260 units to 520, 1040 and so on up to 33280, the last size tried.
        if (length < path.size()) {
            path.resize(length);
            return Utf8(path);
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

std::string Win32PlatformPaths::DefaultStartPath() const {
    return "C:\\";
}

std::string Win32PlatformPaths::StartupFolder() const {
    return KnownFolder(FOLDERID_Startup);
}

std::string Win32PlatformPaths::OldStartupFolder() const {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, which must not be used as a
    // length below.
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return Utf8(std::wstring_view(windows, length)) + "\\Start Menu\\Programs\\StartUp";
}

}  // namespace murello::win32
