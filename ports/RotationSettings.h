#pragma once
#include <cstdint>
#include <string>

namespace murello {

// The seven user settings, in their declared order. Names, defaults and profile layout: settings/.
struct RotationSettings {
    std::int32_t Seconds = 0;
    std::int32_t Layout = 0;
    std::string StartPath;
    std::int32_t IncludeSubfolders = 0;
    std::int32_t AutoRun = 1;
    std::int32_t Minute = 10;
    std::int32_t Hour = 0;

    bool operator==(const RotationSettings&) const = default;
};

}  // namespace murello
