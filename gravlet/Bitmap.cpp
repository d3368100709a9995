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
        bitmap.bgr.clear();
        return false;
    }
    bitmap.width = width;
    bitmap.height = height;
    return true;
}

Bitmap Orient(Bitmap source, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return source;
    }
    const int w = source.width;
    const int h = source.height;
    Bitmap out;
    if (!(SwapsAxes(orientation) ? Allocate(out, h, w) : Allocate(out, w, h))) {
        return Bitmap{};
    }
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* dst = out.Row(y);
        for (int x = 0; x < out.width; ++x, dst += 3) {
            int sx = x;
            int sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                default:
                    sx = w - 1 - y;
                    sy = x;
                    break;  // 8
            }
            std::memcpy(dst, source.Row(sy) + static_cast<std::size_t>(sx) * 3, 3);
        }
    }
    return out;
}

}  // namespace gravlet
