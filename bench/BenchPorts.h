/*
 * Supplies the ports and shared objects a folder walk needs, with fixed answers in place of a real
 * desktop. BenchWorker owns them all and ties them together in its WorkerPorts; Context() then
 * builds the WalkContext for one walk from them. The contexts share the worker's settings, lock
 * and notices, so the worker has to outlive them.
 */
#pragma once
// Ports that do nothing, for benches that run the folder walk without a desktop.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "engine/FolderWalk.h"
#include "engine/Notices.h"
#include "engine/RotationWorker.h"

namespace murello::bench {

struct NoDesktop : DesktopWallpaper {
    std::unique_ptr<RegistryKey> OpenDesktopKey() override { return nullptr; }
    bool SetDeskWallpaper(std::int32_t, const std::string&) override { return true; }
    // Equal to the whole screen, as if no panel took any space.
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
    // Empty until BenchWorker's constructor fills it in.
    std::string wall;
    std::string WallpaperFolder() const override { return wall; }
    std::string ExecutablePath() const override { return "/usr/bin/murello"; }
    std::string DefaultStartPath() const override { return "/"; }
};
struct NoThreads : ThreadControl {
    void SetLowestPriority() override {}
};

// One worker's ports over the ports above, its wallpaper folder made under base/data/Wallpaper;
// prepare decides what a conversion does.
struct BenchWorker {
    BenchWorker(const std::filesystem::path& base, PrepareFn prepare)
        : wallFolder(base / "data" / "Wallpaper"), ports{settings, tick,  desktop, links,
                                                         tips,     paths, threads, std::move(prepare)} {
        // The folder has to exist before Context() is called, because canonical() throws for a
        // missing path.
        std::filesystem::create_directories(wallFolder);
        paths.wall = wallFolder.string();
    }
    BenchWorker(const BenchWorker&) = delete;
    BenchWorker& operator=(const BenchWorker&) = delete;

    // A walk that never waits for a tick.
    WalkContext Context() {
        // Options and stop start out fresh in each context, so a repeated walk inherits neither
        // from the one before.
        return WalkContext{
            .ports = ports,
            .options = {},
            .stop = {},
            .awaitTick = [] { return false; },
            .desktopLock = lock,
            .wallpaperFolder = std::filesystem::canonical(wallFolder),
            .notices = notices,
        };
    }

    std::filesystem::path wallFolder;
    SharedSettings settings;
    Event tick;
    NoDesktop desktop;
    NoLinks links;
    NoTips tips;
    Paths paths;
    NoThreads threads;
    // Declared after the objects it is built from: members are initialised in order of
    // declaration, so moving it up would hand it objects not yet constructed.
    WorkerPorts ports;
    std::mutex lock;
    Notices notices{nullptr};
};

}  // namespace murello::bench
