#pragma once
// Reads the bitmaps the program writes: BITMAPFILEHEADER + BITMAPINFOHEADER, BI_RGB, 24 bits, bottom-up
// (or top-down), rows padded to 4 bytes. Anything else is refused with a reason. Writes the same kind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace murello::linuxdesktop {

struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;  // top row first, 3 bytes a pixel, no padding
};

// Pixel budget: a header asking for more is refused before anything is allocated.
inline constexpr std::uint64_t kMaxBmpPixels = 100'000'000;

bool DecodeBmp(std::span<const std::uint8_t> file, RgbImage& out, std::string& error);
bool ReadBmpFile(const std::string& path, RgbImage& out, std::string& error);

// A picture's rows where they lie (in a mapped bitmap file or an RgbImage), 3 bytes a pixel: row y
// counted from the top.
struct PixelRows {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint8_t* top = nullptr;
    std::ptrdiff_t step = 0;  // from a row to the one below it; negative where stored bottom-up
    bool bgr = false;         // blue first, as a bitmap file stores it; else red first
    const std::uint8_t* Row(std::int32_t y) const { return top + step * y; }
};

PixelRows RowsOf(const RgbImage& image);

// Where a bitmap's rows lie in file (which must outlive them), after every check DecodeBmp makes.
bool ParseBmp(std::span<const std::uint8_t> file, PixelRows& rows, std::string& error);

}  // namespace murello::linuxdesktop
