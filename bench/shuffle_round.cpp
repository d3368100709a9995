// The shuffle over a large folder: how long until the first picture is handed to the conversion, and
// what the pass holds in memory, with no round yet and with a round that has shown all but one.
// Usage: shuffle_round [pictures]   (default 100000; the files are made empty in a temporary folder)
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "BenchPorts.h"
#include "engine/FolderWalk.h"
#include "engine/Notices.h"
#include "engine/ShuffleRound.h"

namespace {

using namespace murello;
using namespace murello::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Peak and current resident memory of this process, in kB.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::char_traits<char>::length(field));
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string pattern = (fs::temp_directory_path() / "murello-shuffle-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base = pattern;
    const fs::path pics = base / "pics";
    fs::create_directories(pics);
    for (int i = 0; i < count; ++i) {
        std::ofstream(pics / ("holiday-" + std::to_string(i) + ".jpg"));
    }

    Clock::time_point handedOver;
    BenchWorker worker(base, [&handedOver](const std::string&, const std::string&, murello::Size) {
        handedOver = Clock::now();
        return std::optional<std::string>();
    });
    worker.settings.SetStartPath(pics.string());
    worker.settings.SetShuffle(1);
    const fs::path stateFile = base / "data" / std::string(kShuffleStateName);

    const auto pass = [&](const char* name) {
        const long rssBefore = StatusKb("VmRSS:");
        const Clock::time_point start = Clock::now();
        ShuffleRound round(stateFile);
        round.Load();
        WalkContext context = worker.Context();
        context.round = &round;
        ShuffleOnce(worker.settings.StartPath(), context);
        const double ms = std::chrono::duration<double, std::milli>(handedOver - start).count();
        std::printf(
            "%-28s first picture after %7.1f ms, peak RSS %6.1f MB (%+.1f MB over the %6.1f MB before), "
            "round file %7.1f kB\n",
            name, ms, StatusKb("VmHWM:") / 1024.0, (StatusKb("VmHWM:") - rssBefore) / 1024.0,
            rssBefore / 1024.0, fs::file_size(stateFile) / 1024.0);
        return round.ShownCount();
    };
    std::printf("%d pictures\n", count);
    pass("no round yet:");
    // A round that has shown all but one picture: the largest file to read and the longest search.
    {
        ShuffleRound full(stateFile);
        for (int i = 0; i < count - 1; ++i) {
            full.MarkShown(PictureKey((pics / ("holiday-" + std::to_string(i) + ".jpg")).string()));
        }
        full.Save();
    }
    pass("all but one shown:");
    std::error_code error;
    fs::remove_all(base, error);
    return 0;
}
