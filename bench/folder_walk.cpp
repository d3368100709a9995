// One walk over a folder tree with no pictures (files of other kinds in subfolders): CPU time and
// wall time of a walk, median of the repeats.
// Usage: folder_walk [files] [repeats]   (default 100000 files, 20 to a subfolder; 5 repeats)
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BenchPorts.h"
#include "engine/FolderWalk.h"
#include "engine/Notices.h"

namespace {

using namespace murello;
using namespace murello::bench;
namespace fs = std::filesystem;

// User and system CPU time of this process so far, in ms.
std::pair<double, double> CpuMs() {
    // RUSAGE_SELF adds up all threads of the process, so work on a helper thread would count as
    // well.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) {
        // 1 s and 500000 us give 1000 + 500 = 1500 ms.
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return {ms(u.ru_utime), ms(u.ru_stime)};
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    // At least one repeat, since the medians below index into the result vectors; text that is no
    // number gives 0 and so becomes 1.
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string pattern = (fs::temp_directory_path() / "murello-walk-XXXXXX").string();
    // mkdtemp replaces the X's in place, which is why pattern is a mutable string and only
    // afterwards becomes the base path.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base = pattern;
    const fs::path docs = base / "docs";
    for (int i = 0; i < count; ++i) {
        const fs::path folder = docs / ("part-" + std::to_string(i / 20));
        // Files 0 to 19 go into part-0, 20 to 39 into part-1; each folder is made just before its
        // first file.
        if (i % 20 == 0) {
            fs::create_directories(folder);
        }
        // The unnamed stream creates an empty file and closes it at the end of the statement, so
        // no descriptors pile up.
        std::ofstream(folder / ("notes-" + std::to_string(i) + ".txt"));
    }
    BenchWorker worker(
        base, [](const std::string&, const std::string&, Size) { return std::optional<std::string>(); });
    worker.settings.SetStartPath(docs.string());
    worker.settings.SetIncludeSubfolders(1);
    std::vector<double> user;
    std::vector<double> system;
    std::vector<double> wall;
    for (int r = 0; r < repeats; ++r) {
        // Built before the clocks are read, so resolving the wallpaper folder is not measured.
        WalkContext context = worker.Context();
        const auto [user0, system0] = CpuMs();
        const auto wall0 = std::chrono::steady_clock::now();
        WalkOnce(worker.settings.StartPath(), context);
        // The wall clock is the last one started and the first one stopped, which keeps the
        // getrusage calls out of its figure.
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count());
        const auto [user1, system1] = CpuMs();
        user.push_back(user1 - user0);
        system.push_back(system1 - system0);
    }
    for (auto* v : {&user, &system, &wall}) {
        // Each series is sorted by itself, so the three medians may come from different repeats.
        // With an even number the upper middle one is taken: of 4, the third.
        std::sort(v->begin(), v->end());
    }
    // The folder count is rounded up: 41 files make (41 + 19) / 20 = 3 folders.
    std::printf(
        "%d files in %d folders: one walk %.1f ms user, %.1f ms system, %.1f ms wall (median of %d)\n", count,
        (count + 19) / 20, user[user.size() / 2], system[system.size() / 2], wall[wall.size() / 2], repeats);
    std::error_code error;
    // The error_code form does not throw, so a failed clean-up cannot spoil a result already
    // printed.
    fs::remove_all(base, error);
    return 0;
}
