/*
 * Adds the user and system time getrusage reports for the process, with microseconds as the
 * fraction of a second.
 */
#include <sys/resource.h>

#include "tests/engine/ProcessCpu.h"

namespace murello::testing {

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace murello::testing
