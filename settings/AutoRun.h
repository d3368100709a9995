#pragma once
#include <cstdint>

#include "ports/AutoRunStore.h"
#include "ports/PlatformPaths.h"

namespace murello {

// Makes the start-at-logon entry agree with the flag: (re-)created when set, deleted when clear. False
// when the store could not make or delete it (set with no known executable is no failure: no entry).
[[nodiscard]] bool UpdateAutoRun(AutoRunStore& store, const PlatformPaths& paths, std::int32_t autoRun);

}  // namespace murello
