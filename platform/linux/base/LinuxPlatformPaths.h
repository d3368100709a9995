#pragma once
// Where Murello keeps things on Linux: the XDG base and user directories.
#include <string>

#include "platform/linux/base/EnvLookup.h"
#include "ports/PlatformPaths.h"

namespace murello::linuxbase {

class LinuxPlatformPaths : public PlatformPaths {
  public:
    explicit LinuxPlatformPaths(EnvLookup env = ProcessEnvironment());

    // $XDG_DATA_HOME/Murello/Wallpaper (default ~/.local/share/Murello/Wallpaper).
    std::string WallpaperFolder() const override;
    // /proc/self/exe, resolved.
    std::string ExecutablePath() const override;
    // XDG_PICTURES_DIR from user-dirs.dirs, else $HOME/Pictures, else $HOME (each only when it is a
    // folder).
    std::string DefaultStartPath() const override;

    std::string ConfigHome() const;  // $XDG_CONFIG_HOME or ~/.config
    std::string DataHome() const;    // $XDG_DATA_HOME or ~/.local/share
    std::string CacheHome() const;   // $XDG_CACHE_HOME or ~/.cache
    std::string RuntimeDir() const;  // $XDG_RUNTIME_DIR when absolute, else empty
    std::string Home() const;

  private:
    EnvLookup env_;
};

// The value of key (XDG_PICTURES_DIR...) in a user-dirs.dirs text: "$HOME/..." or an absolute path in
// double quotes, backslash escapes undone. Nothing when absent, malformed or relative.
std::optional<std::string> ParseUserDir(const std::string& fileText, const std::string& key,
                                        const std::string& home);

}  // namespace murello::linuxbase
