/*
 * Builds an uncompressed bitmap in memory, 54 bytes of headers and then padded rows, from a
 * function that gives each pixel's colour.
 */
#pragma once
// Writes 24-bit bitmaps byte by byte, independently of the reader under test.
#include <cstdint>
#include <functional>
#include <vector>

namespace murello::fixtures {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// pixel(x, y) with y = 0 the top row; bottomUp picks the row order in the file.
inline std::vector<std::uint8_t> MakeBmp(int w, int h, const std::function<Rgb(int, int)>& pixel,
                                         bool bottomUp = true) {
    const int stride = (w * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(stride * h);
    std::vector<std::uint8_t> f;
    // Low byte first, whatever the byte order of the host.
    auto u16 = [&f](std::uint32_t v) {
        f.push_back(static_cast<std::uint8_t>(v));
        f.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    f.push_back('B');
    f.push_back('M');
    u32(54 + dataSize);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(w));
    // A negative height marks rows stored top-down; -12 is written as 0xfffffff4.
    u32(static_cast<std::uint32_t>(bottomUp ? h : -h));
    u16(1);
    u16(24);
    u32(0);
    u32(dataSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int row = 0; row < h; ++row) {
        // With h = 4 and bottomUp, the first stored row is y = 3.
        const int y = bottomUp ? h - 1 - row : row;
        for (int x = 0; x < w; ++x) {
            Rgb p = pixel(x, y);
            f.push_back(p.b);
            f.push_back(p.g);
            f.push_back(p.r);
        }
        for (int pad = w * 3; pad < stride; ++pad) {
            // Padding is not zero, so a reader that takes it for pixels gets a visibly wrong
            // colour.
            f.push_back(0xee);
        }
    }
    return f;
}

inline Rgb Pattern(int x, int y) {
    // The casts wrap at 256: x = 7, y = 0 gives a red of 259 - 256 = 3.
    return {static_cast<std::uint8_t>(x * 37 + y), static_cast<std::uint8_t>(y * 53 + 7),
            static_cast<std::uint8_t>((x ^ y) * 11)};
}

}  // namespace murello::fixtures
