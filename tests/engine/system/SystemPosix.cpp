/*
 * Reads the process's time from getrusage and makes FIFOs with mkfifo.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/engine/SystemFacts.h"

namespace murello::testing {

double ProcessCpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF counts all threads of the process, but not its children.
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool MakeFifo(const std::filesystem::path& path) {
    // False if something already exists at the path.
    return ::mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace murello::testing
