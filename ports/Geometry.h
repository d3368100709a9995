#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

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

// The smallest rectangle that holds every one of rects; empty for none.
inline Rect BoundingRect(const std::vector<Rect>& rects) {
    if (rects.empty()) {
        return {};
    }
    Rect box = rects.front();
    for (const Rect& r : rects) {
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
    }
    return box;
}

}  // namespace murello
