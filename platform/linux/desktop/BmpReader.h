#pragma once
// Reads the bitmaps the program writes: BITMAPFILEHEADER + BITMAPINFOHEADER, BI_RGB, 24 bits, bottom-up
// (or top-down), rows padded to 4 bytes. Anything else is refused with a reason. Writes the same kind.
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

// The image as a bottom-up 24-bit bitmap file.
std::string EncodeBmp(const RgbImage& image);

}  // namespace murello::linuxdesktop
