// The shuffle over a large tree: what a change costs in the engine (from the start of the pass to the
// moment the chosen picture is handed to the conversion, which this bench makes fail at once, so the
// conversion is left out) and what the pass holds in memory. Each case runs in a process of its own:
//   listed  - no folder watch: the tree is listed at every change
//   kept    - the tree watched through inotify: listed once, its listing kept and drawn from
//   plain   - without Shuffle: the walk's next picture
// and the first picture with a round file that has shown all but one.
// Usage: shuffle_round [pictures] [folders] [changes]   (default 100000 in 5000 folders; 200 changes)
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BenchPorts.h"
#include "engine/FolderWalk.h"
#include "engine/Notices.h"
#include "engine/ShuffleRound.h"
#include "platform/linux/base/InotifyFolderWatch.h"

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

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Bench {
    fs::path base, pics, stateFile;
    int changes = 200;
};

// One case in a child process, so that each starts from the same memory and has its own peak.
template <typename Fn>
void InChild(Fn fn) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        fn();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

void Report(const char* name, double first, const std::vector<double>& next, double cpuPerChange,
            long rssBefore, long rssAfter) {
    std::printf(
        "%-8s first %7.1f ms | next: median %6.2f ms, most %6.2f ms, CPU %6.2f ms | RSS %6.1f MB before, "
        "%+6.1f MB peak, %+6.1f MB held\n",
        name, first, Median(next), next.empty() ? 0 : *std::max_element(next.begin(), next.end()),
        cpuPerChange, rssBefore / 1024.0, (StatusKb("VmHWM:") - rssBefore) / 1024.0,
        (rssAfter - rssBefore) / 1024.0);
}

void Shuffle(const Bench& b, const char* name, bool watched, int changes) {
    Clock::time_point handedOver;
    BenchWorker worker(b.base, [&handedOver](const std::string&, const std::string&, Size) {
        handedOver = Clock::now();
        return std::optional<std::string>();
    });
    worker.settings.SetStartPath(b.pics.string());
    worker.settings.SetIncludeSubfolders(1);
    worker.settings.SetShuffle(1);
    const long rssBefore = StatusKb("VmRSS:");
    ShuffleRound round(b.stateFile);
    linuxbase::InotifyFolderWatcher watcher;
    if (watched) {
        worker.ports.watcher = &watcher;
    }
    WalkContext context = worker.Context();
    context.round = &round;
    Clock::time_point start = Clock::now();
    round.Load();
    ShuffleOnce(worker.settings.StartPath(), context);
    const double first = Ms(handedOver - start);
    std::vector<double> next;
    const double cpu0 = CpuMs();
    for (int i = 0; i < changes; ++i) {
        start = Clock::now();
        ShuffleOnce(worker.settings.StartPath(), context);
        next.push_back(Ms(handedOver - start));
    }
    Report(name, first, next, changes > 0 ? (CpuMs() - cpu0) / changes : 0, rssBefore, StatusKb("VmRSS:"));
}

void Plain(const Bench& b) {
    std::vector<Clock::time_point> handed;
    const std::size_t wanted = static_cast<std::size_t>(b.changes) + 1;
    std::stop_source stop;
    // A failed conversion goes straight on to the next picture: the walk stops once enough were handed over.
    BenchWorker worker(b.base, [&handed, &stop, wanted](const std::string&, const std::string&, Size) {
        handed.push_back(Clock::now());
        if (handed.size() >= wanted) {
            stop.request_stop();
        }
        return std::optional<std::string>();
    });
    worker.settings.SetStartPath(b.pics.string());
    worker.settings.SetIncludeSubfolders(1);
    const long rssBefore = StatusKb("VmRSS:");
    WalkContext context = worker.Context();
    context.stop = stop.get_token();
    const Clock::time_point start = Clock::now();
    const double cpu0 = CpuMs();
    WalkOnce(worker.settings.StartPath(), context);
    const double cpu = CpuMs() - cpu0;
    std::vector<double> next;
    for (std::size_t i = 1; i < handed.size(); ++i) {
        next.push_back(Ms(handed[i] - handed[i - 1]));
    }
    Report("plain", handed.empty() ? 0 : Ms(handed.front() - start), next,
           next.empty() ? 0 : cpu / static_cast<double>(handed.size()), rssBefore, StatusKb("VmRSS:"));
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int folders = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5000);
    Bench b;
    b.changes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    std::string pattern = (fs::temp_directory_path() / "murello-shuffle-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    b.base = pattern;
    b.pics = b.base / "pics";
    b.stateFile = b.base / "data" / std::string(kShuffleStateName);
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = b.pics / ("album-" + std::to_string(i % folders));
        if (i < folders) {
            fs::create_directories(folder);
        }
        files.push_back(folder / ("holiday-" + std::to_string(i) + ".jpg"));
        std::ofstream(files.back());
    }
    std::printf("%d pictures in %d folders, %d changes\n", count, folders, b.changes);
    // Today's shape without a watch: a few changes are enough, each lists the whole tree.
    InChild([&] { Shuffle(b, "listed", false, std::min(b.changes, 5)); });
    InChild([&] { Shuffle(b, "kept", true, b.changes); });
    InChild([&] { Plain(b); });
    // A round that has shown all but one picture: the largest file to read and the longest search.
    {
        ShuffleRound full(b.stateFile);
        for (int i = 0; i < count - 1; ++i) {
            full.MarkShown(PictureKey(files[static_cast<std::size_t>(i)].string()));
        }
        full.Save();
    }
    InChild([&] { Shuffle(b, "full", true, 0); });
    std::printf("round file %.1f kB\n", fs::file_size(b.stateFile) / 1024.0);
    std::error_code error;
    fs::remove_all(b.base, error);
    return 0;
}
