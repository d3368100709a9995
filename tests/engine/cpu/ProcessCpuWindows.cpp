/*
 * Adds the kernel and user time of the process; the creation and exit times go unused.
 */
#include <windows.h>

#include "tests/engine/ProcessCpu.h"

namespace murello::testing {

double ProcessCpuSeconds() {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        // The high half must be widened to 64 bits before the shift.
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns units
}

}  // namespace murello::testing
