#pragma once
// Where Murello keeps things on Windows: per-user folders, as a standard user can write them.
#include "platform/win32/base/Windows.h"

#include <string>

#include "ports/PlatformPaths.h"

namespace murello::win32 {

class Win32PlatformPaths final : public PlatformPaths {
  public:
    // %LOCALAPPDATA%\Murello\Wallpaper (the Windows directory is not writable for a standard user).
    std::string WallpaperFolder() const override;
    // GetModuleFileNameW of the program.
    std::string ExecutablePath() const override;
    // "C:\".
    std::string DefaultStartPath() const override;

    // The user's Startup folder (FOLDERID_Startup).
    std::string StartupFolder() const;
    // Where earlier versions put the shortcut: <Windows>\Start Menu\Programs\StartUp.
    std::string OldStartupFolder() const;
};

// A known folder's path, or empty when the shell has none.
std::string KnownFolder(const GUID& id);

}  // namespace murello::win32
