/*
 * Plain integer aggregates for edges and extents; members left unset are zero, giving an empty
 * area.
 */
#pragma once
#include <cstdint>

namespace murello {

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

}  // namespace murello
