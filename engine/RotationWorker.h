#pragma once
// The rotation worker as the shell drives it: started once, restarted on a change of folder, stopped
// and joined at exit.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/Event.h"
#include "engine/PictureLists.h"
#include "engine/SharedSettings.h"
#include "ports/DesktopWallpaper.h"
#include "ports/Diagnostics.h"
#include "ports/FolderWatch.h"
#include "ports/PlatformPaths.h"
#include "ports/ProcessLauncher.h"
#include "ports/ShellLinks.h"
#include "ports/ThreadControl.h"
#include "ports/TipSink.h"

namespace murello {

// Converts one picture (source, output) and gives the output path back, or nothing on failure. fit: the
// monitor's size the picture is fitted to; empty (0 x 0): the screen's, as the layout says.
using PrepareFn =
    std::function<std::optional<std::string>(const std::string& source, const std::string& output, Size fit)>;

// A picture's width and height as shown (after its EXIF orientation), or nothing when it cannot be read.
using PictureSizeFn = std::function<std::optional<Size>(const std::string& source)>;

struct WorkerPorts {
    SharedSettings& settings;
    Event& tick;  // TickEvent(), or a test's own
    DesktopWallpaper& desktop;
    ShellLinks& links;
    TipSink& tips;
    const PlatformPaths& paths;
    ThreadControl& threads;
    PrepareFn prepare;
    Diagnostics* diagnostics = nullptr;   // null: standard error
    PictureSizeFn pictureSize = {};       // empty: "Match orientation" cannot tell shapes, any picture goes
    PictureLists* lists = nullptr;        // history, never again, favourites; null: none kept
    ProcessLauncher* launcher = nullptr;  // starts the command after each change; null: none is run
    // Watches the picture folder after a walk that showed nothing: the next walk then comes at a change
    // (the watch calls the wake it is given), a tick, a change of an option that changes the walk (its
    // setter calls the tick's WakeAll()) or, unless the watch covers the whole tree, after
    // WorkerOptions::rewalkPause, whichever is first. Null, or no watch given (a folder that is not
    // there): the next walk comes after WorkerOptions::idlePause as ever.
    FolderWatcher* watcher = nullptr;
};

struct WorkerOptions {
    // The longest output path and file name (UTF-8 bytes) the file system takes. A picture whose bitmap
    // would not fit is passed over. Linux: PATH_MAX less its zero, NAME_MAX.
    std::size_t maxPathBytes = 4095;
    std::size_t maxNameBytes = 255;
    // A walk that showed no picture is followed by this pause (cut short by a tick or a stop).
    std::chrono::milliseconds idlePause{1000};
    // Why the wallpaper folder took no bitmap, asked after a conversion that wrote none; empty: the real
    // check (CheckWallpaperFolder, room for one screen-sized bitmap).
    std::function<std::error_code(const std::filesystem::path& folder)> checkFolder;
    // With a watch that does not cover the whole tree (WorkerPorts::watcher), the longest wait before an
    // empty tree is walked again.
    std::chrono::milliseconds rewalkPause{30000};
};

class RotationWorker {
  public:
    explicit RotationWorker(WorkerPorts ports, WorkerOptions options = {});
    ~RotationWorker();  // stops and joins
    RotationWorker(const RotationWorker&) = delete;
    RotationWorker& operator=(const RotationWorker&) = delete;

    // Starts a worker on the current settings, unless one is already going on.
    void Start();
    // The folder changed (store the new StartPath first): the running worker is told to end (its own
    // stop token) and a new one starts on the new folder at once. Exactly one goes on. A pending tick is
    // cleared, so the new folder's first picture stays up for a whole interval.
    // Does not wait for the old worker: it may still finish a conversion, but applies nothing more.
    void Restart();
    // Stops and joins every worker. After it returns no picture is applied and no tip is posted.
    void Stop();
    // Workers whose thread has not yet finished (for tests and diagnostics).
    int RunningWorkers() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace murello
