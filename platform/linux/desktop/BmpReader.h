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

// A bitmap file of the kind above, mapped read-only and read in place: the pixels are not copied
// (the file was just written, so they are in the page cache).
class MappedBmp {
  public:
    MappedBmp() = default;
    ~MappedBmp();
    MappedBmp(MappedBmp&& other) noexcept;
    MappedBmp& operator=(MappedBmp&& other) noexcept;
    MappedBmp(const MappedBmp&) = delete;
    MappedBmp& operator=(const MappedBmp&) = delete;

    bool Open(const std::string& path, std::string& error);
    const PixelRows& Rows() const { return rows_; }

  private:
    void Unmap();

    void* map_ = nullptr;
    std::size_t size_ = 0;
    PixelRows rows_;
};

// The image as a bottom-up 24-bit bitmap file.
std::string EncodeBmp(const RgbImage& image);

}  // namespace murello::linuxdesktop
