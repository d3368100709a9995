#pragma once
#include <string>

namespace murello {

// Where things live on this platform. Any thread may ask: the answers are fixed while the program runs.
class PlatformPaths {
  public:
    virtual ~PlatformPaths() = default;
    // The working folder that holds the converted bitmap on show.
    virtual std::string WallpaperFolder() const = 0;
    // The running executable's full path (GetModuleFileName, /proc/self/exe).
    virtual std::string ExecutablePath() const = 0;
    // The default picture folder ("C:\" on Windows, the user's pictures folder on Linux).
    virtual std::string DefaultStartPath() const = 0;
};

}  // namespace murello
