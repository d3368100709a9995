#pragma once
// The rotation worker as the shell drives it: started once, restarted on a change of folder, stopped
// and joined at exit. Declared here so the shell can build against it; implemented with the walk.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/SharedSettings.h"
#include "ports/DesktopWallpaper.h"
#include "ports/PlatformPaths.h"
#include "ports/ShellLinks.h"
#include "ports/ThreadControl.h"
#include "ports/TipSink.h"

namespace murello {

// Converts one picture (source, output) and gives the output path back, or nothing on failure.
using PrepareFn = std::function<std::optional<std::string>(const std::string& source, const std::string& output)>;

struct WorkerPorts {
    SharedSettings& settings;
    Event& tick;  // TickEvent(), or a test's own
    DesktopWallpaper& desktop;
    ShellLinks& links;
    TipSink& tips;
    const PlatformPaths& paths;
    ThreadControl& threads;
    PrepareFn prepare;
};

class RotationWorker {
public:
    explicit RotationWorker(WorkerPorts ports);
    ~RotationWorker();  // stops and joins
    RotationWorker(const RotationWorker&) = delete;
    RotationWorker& operator=(const RotationWorker&) = delete;

    // Starts a worker on the current settings.
    void Start();
    // The folder changed: the running worker is told to end (its own stop token) and a new one starts
    // on the new folder at once. Exactly one goes on.
    void Restart();
    // Stops and joins every worker. After it returns no picture is applied.
    void Stop();
    // Workers whose thread has not yet finished (for tests and diagnostics).
    int RunningWorkers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace murello
