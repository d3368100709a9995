// The settings load at start-up against a large profile file: CPU time, wall time and peak memory.
//   profile_load [megabytes] (default 50)
// The file is written under TMPDIR (streamed, so that making it costs no memory) and removed again.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/linux/profile/ProfileFileHive.h"
#include "settings/ProfileStore.h"
#include "settings/RotationSettingsStore.h"

namespace {

// User and system time together, for the whole process so far; only the difference of two calls is
// of use.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a load
    // shows up only where it goes beyond the peak reached earlier.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Our two sections among many keys of other programs, as a profile that has grown over the years.
void MakeProfile(const std::filesystem::path& path, std::size_t megabytes) {
    std::ofstream out(path, std::ios::binary);
    out << "Windows Registry Editor Version 5.00\n\n";
    // The path has to match the names main() gives the profile, "Murello" and then "murello", and
    // main() checks Minute and StartPath at the end, so change them in both places.
    out << "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n"
           "\"IncludeSubflders\"=dword:00000001\n\"AutoRun\"=dword:00000000\n\"Minute\"=dword:00000005\n"
           "\"Hour\"=dword:00000000\n\"StartPath\"=\"/home/me/Pictures/"
           "Holidays\"\n\"Layout\"=dword:00000002\n"
           "\"Seconds\"=dword:0000001e\n\n";
    const std::string filler(60, 'x');
    // The size is tested before each key, so the file may overshoot by up to one key's block. If
    // writing fails, tellp() gives -1, which turns into a huge unsigned number and ends the loop.
    for (std::size_t key = 0; static_cast<std::size_t>(out.tellp()) < megabytes * 1024 * 1024; ++key) {
        out << "[HKEY_CURRENT_USER\\Software\\Other\\Key" << key << "]\n";
        for (int value = 0; value < 8; ++value) {
            out << "\"Value" << value << "\"=\"" << filler << "\"\n";
        }
        // One digit after seven zeros keeps the dword at eight digits: key 123 writes 00000003.
        out << "\"Count\"=dword:0000000" << (key % 10) << "\n\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const char* tmp = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): one thread
    const std::filesystem::path folder =
        std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
        ("murello-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "murello.reg";
    MakeProfile(file, megabytes);
    const double peakBefore = PeakMegabytes();

    murello::linuxprofile::ProfileFileHive hive(file.string());
    murello::ProfileStore profile(hive);
    profile.SetApplicationName("murello");
    profile.SetRegistryKey("Murello");
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    const murello::RotationSettings settings = murello::LoadRotationSettings(profile, "/");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;

    std::printf(
        "profile %zu MB: settings load %.2f s CPU, %.2f s wall, peak %.0f MB (%.0f MB before the load)\n",
        megabytes, cpu, wall, PeakMegabytes(), peakBefore);

    // What a start does next: the looks of the options and the backup, then the first start's write.
    const auto timed = [](const auto& work) {
        const double c0 = CpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        work();
        return std::pair(CpuSeconds() - c0,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
    };
    const auto [lookCpu, lookWall] = timed([&] {
        for (int i = 0; i < 40; ++i) {
            (void)profile.PeekProfileInt("Options", "Paused");
        }
    });
    std::printf("  40 more looks: %.3f s CPU, %.3f s wall\n", lookCpu, lookWall);
    const auto [writeCpu, writeWall] = timed([&] { (void)profile.WriteProfileInt("Store", "NeedStore", 0); });
    std::printf("  one write: %.2f s CPU, %.2f s wall\n", writeCpu, writeWall);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return settings.Minute == 5 && settings.StartPath == "/home/me/Pictures/Holidays" ? 0 : 1;
}
