#pragma once
#include <cstdint>

#include "ports/AutoRunStore.h"
#include "ports/PlatformPaths.h"

namespace murello {

// Makes the start-at-logon entry agree with the flag: (re-)created when set, deleted when clear.
void UpdateAutoRun(AutoRunStore& store, const PlatformPaths& paths, std::int32_t autoRun);

}  // namespace murello
