#pragma once
// The ports of one worker over the engine's fakes, in a temporary folder of their own.
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/FolderWalk.h"
#include "engine/RotationWorker.h"
#include "engine/ShellLinkFiles.h"
#include "tests/engine/EngineFakes.h"

namespace murello::testing {

class WorkerRig {
  public:
    // `wallFolder`: the wallpaper folder, relative to the temporary folder (made by the worker).
    explicit WorkerRig(const fs::path& wallFolder)
        : wall(tmp.path() / wallFolder),
          desktop(&log),
          tips(log),
          paths(wall),
          ports{settings,
                tick,
                desktop,
                links,
                tips,
                paths,
                threads,
                [this](const std::string& s, const std::string& o, Size fit) { return Prepare(s, o, fit); },
                &diagnostics} {}
    virtual ~WorkerRig() = default;
    WorkerRig(const WorkerRig&) = delete;
    WorkerRig& operator=(const WorkerRig&) = delete;

    // What a conversion does: by default the fake one, logged.
    virtual std::optional<std::string> Prepare(const std::string& source, const std::string& output, Size) {
        return FakeConvert(tmp.path(), log, source, output);
    }

    TempDir tmp;
    fs::path wall;
    Log log;
    SharedSettings settings;
    Event tick;
    FakeDesktop desktop;
    ShellLinkFiles links;
    LogTips tips;
    FakePaths paths;
    CountingThreads threads;
    CollectingDiagnostics diagnostics;
    WorkerPorts ports;
};

// Walks of one worker on the test's thread over a picture folder "pics"; every wait for a tick returns at
// once (logged as "wait" when `logWaits`) after calling `onWait`.
class WalkRig : public WorkerRig {
  public:
    explicit WalkRig(const fs::path& wallFolder, bool logWaits = false)
        : WorkerRig(wallFolder), root(tmp.path() / "pics"), logWaits_(logWaits) {
        fs::create_directories(root);
        fs::create_directories(wall);
        settings.SetStartPath(root.string());
    }

    WalkContext Context(const WorkerOptions& options = {}) {
        return WalkContext{
            .ports = ports,
            .options = options,
            .stop = stop.get_token(),
            .awaitTick =
                [this] {
                    if (logWaits_) {
                        log.Add("wait");
                    }
                    if (onWait) {
                        onWait();
                    }
                    return true;
                },
            .desktopLock = lock,
            .wallpaperFolder = fs::canonical(wall),
            .notices = notices,
        };
    }

    // The file names of the pictures prepared, in order.
    std::vector<std::string> Prepared() const {
        std::vector<std::string> names;
        for (const std::string& line : log.Lines()) {
            if (line.rfind("prepare ", 0) == 0) {
                names.push_back(fs::path(line.substr(8, line.find(" -> ") - 8)).filename().string());
            }
        }
        return names;
    }

    fs::path root;
    std::stop_source stop;
    std::mutex lock;
    Notices notices{&diagnostics};
    std::function<void()> onWait;

  private:
    bool logWaits_;
};

}  // namespace murello::testing
