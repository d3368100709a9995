/*
 * Allocates pixel buffers within the size budget and turns decoded pictures upright. Orient walks
 * the upright result pixel by pixel and asks StoredPoint where each one lies in the source.
 */
#include "gravlet/Bitmap.h"

#include <cstring>
#include <new>

namespace gravlet {

bool Allocate(Bitmap& bitmap, int width, int height) {
    bitmap = Bitmap{};
    if (width <= 0 || height <= 0) {
        return false;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > kMaxBitmapPixels) {
        return false;
    }
    try {
        bitmap.bgr.resize(static_cast<std::size_t>(pixels) * 3);
    } catch (const std::bad_alloc&) {
        // Width and height are set only after the resize succeeds, so a failure leaves an empty 0
        // x 0 bitmap.
        bitmap.bgr.clear();
        return false;
    }
    bitmap.width = width;
    bitmap.height = height;
    return true;
}

// Here w and h are the stored size, x and y the shown position. For orientation 6 and a stored 4 x
// 3 picture, shown (0, 0) comes from stored (0, 2), the bottom left corner.
Point StoredPoint(int orientation, int w, int h, int x, int y) {
    switch (orientation) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

Bitmap Orient(Bitmap source, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return source;
    }
    const int w = source.width;
    const int h = source.height;
    Bitmap out;
    // Failure is reported as an empty bitmap, so callers have to check the size.
    if (!(SwapsAxes(orientation) ? Allocate(out, h, w) : Allocate(out, w, h))) {
        return Bitmap{};
    }
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* dst = out.Row(y);
        for (int x = 0; x < out.width; ++x, dst += 3) {
            const Point p = StoredPoint(orientation, w, h, x, y);
            std::memcpy(dst, source.Row(p.y) + static_cast<std::size_t>(p.x) * 3, 3);
        }
    }
    return out;
}

}  // namespace gravlet
