/*
 * Passes on the part of each row inside a window, turning arrival order into top-down positions
 * when rows come bottom-up.
 */
#include <cstddef>

#include "gravlet/Rows.h"

namespace gravlet {

bool CropSink::Begin(int width, int height, bool bottomUp) {
    const Window& w = window_;
    // Subtracting avoids the overflow that left + width could cause; the inner sink begins only
    // once the window fits.
    if (w.left < 0 || w.top < 0 || w.width <= 0 || w.height <= 0 || w.left > width - w.width ||
        w.top > height - w.height || !inner_.Begin(w.width, w.height, bottomUp)) {
        return false;
    }
    began_ = true;
    bottomUp_ = bottomUp;
    height_ = height;
    return true;
}

void CropSink::Row(const std::uint8_t* bgr) {
    if (!began_ || rowsIn_ >= height_) {
        return;
    }
    const int y = bottomUp_ ? height_ - 1 - rowsIn_ : rowsIn_;
    ++rowsIn_;
    if (y >= window_.top && y < window_.top + window_.height) {
        inner_.Row(bgr + static_cast<std::size_t>(window_.left) * 3);
        ++passed_;
    }
}

}  // namespace gravlet
