#pragma once
// Ports that do nothing, for benches that run the folder walk without a desktop.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/RotationWorker.h"

namespace murello::bench {

struct NoDesktop : DesktopWallpaper {
    std::unique_ptr<RegistryKey> OpenDesktopKey() override { return nullptr; }
    bool SetDeskWallpaper(std::int32_t, const std::string&) override { return true; }
    Rect WorkArea() override { return {0, 0, 1920, 1080}; }
    Size ScreenSize() override { return {1920, 1080}; }
};
struct NoLinks : ShellLinks {
    void CreateShortcut(const std::string&, const std::string&, const std::string&) override {}
    void ResolveShortcut(std::string&) override {}
};
struct NoTips : TipSink {
    void PostTip(const std::string&) override {}
};
struct Paths : PlatformPaths {
    std::string wall;
    std::string WallpaperFolder() const override { return wall; }
    std::string ExecutablePath() const override { return "/usr/bin/murello"; }
    std::string DefaultStartPath() const override { return "/"; }
};
struct NoThreads : ThreadControl {
    void SetLowestPriority() override {}
};

}  // namespace murello::bench
