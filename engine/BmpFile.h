#pragma once
// 24-bit BI_RGB bitmaps as the conversion writes them: one made in memory as the file it becomes, and one
// read back a row at a time (the composites of several monitors' pictures and their parts).
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ports/BmpHeader.h"
#include "ports/ByteOrder.h"
#include "ports/PathText.h"

namespace murello::bmp {

// The largest picture read back: far beyond any screen's bitmap.
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;
inline constexpr std::size_t kHeader = kBmp24HeaderSize;  // the file and info headers

// A row's bytes, padded to four.
inline std::size_t BmpStride(std::int64_t width) {
    return static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
}

// The composite as the bitmap file it becomes (24-bit, bottom-up, rows padded to four bytes), so that
// the pixels are held once.
class BmpCanvas {
  public:
    BmpCanvas(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), stride_(BmpStride(width)) {
        file_.assign(kHeader + stride_ * static_cast<std::size_t>(height), '\0');
        const auto header = Bmp24Header(width, height);
        std::copy(header.begin(), header.end(), file_.begin());
    }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    const std::string& File() const { return file_; }
    // Pixel (x, y), top row 0, in the file's blue-green-red order.
    char* At(std::int32_t x, std::int32_t y) {
        return file_.data() + kHeader + static_cast<std::size_t>(height_ - 1 - y) * stride_ +
               static_cast<std::size_t>(x) * 3;
    }

  private:
    std::int32_t width_;
    std::int32_t height_;
    std::size_t stride_;
    std::string file_;
};

// A 24-bit BI_RGB bitmap file read a row at a time.
class BmpRows {
  public:
    bool Open(const std::string& path, std::string& error) {
        in_.open(PathFromUtf8(path), std::ios::binary);
        std::array<std::uint8_t, kHeader> h{};
        if (!in_ || !in_.read(reinterpret_cast<char*>(h.data()), h.size())) {
            error = "cannot read " + path;
            return false;
        }
        const std::int64_t width = static_cast<std::int32_t>(ReadLe32(&h[18]));
        const std::int64_t rawHeight = static_cast<std::int32_t>(ReadLe32(&h[22]));
        if (h[0] != 'B' || h[1] != 'M' || ReadLe32(&h[14]) < 40 || ReadLe16(&h[26]) != 1 ||
            ReadLe16(&h[28]) != 24 || ReadLe32(&h[30]) != 0 || width <= 0 || rawHeight == 0 ||
            width * (rawHeight < 0 ? -rawHeight : rawHeight) > kMaxPicturePixels) {
            error = "not a 24-bit bitmap: " + path;
            return false;
        }
        width_ = static_cast<std::int32_t>(width);
        height_ = static_cast<std::int32_t>(rawHeight < 0 ? -rawHeight : rawHeight);
        bottomUp_ = rawHeight > 0;
        offset_ = ReadLe32(&h[10]);
        stride_ = BmpStride(width);
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(PathFromUtf8(path), ec);
        if (ec || size < offset_ + stride_ * static_cast<std::uintmax_t>(height_)) {
            error = "cut bitmap: " + path;
            return false;
        }
        return true;
    }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The file's row that holds picture row y (top row 0).
    std::int32_t FileRow(std::int32_t y) const { return bottomUp_ ? height_ - 1 - y : y; }

    // count pixels of file row r from x on, straight into out.
    bool Read(std::int32_t r, std::int32_t x, std::int32_t count, char* out) {
        const auto at = static_cast<std::streamoff>(offset_ + static_cast<std::uintmax_t>(r) * stride_ +
                                                    static_cast<std::uintmax_t>(x) * 3);
        if (at != position_) {
            in_.seekg(at);
        }
        const auto bytes = static_cast<std::streamsize>(count) * 3;
        position_ = at + bytes;
        return static_cast<bool>(in_.read(out, bytes));
    }

  private:
    std::ifstream in_;
    std::streamoff position_ = static_cast<std::streamoff>(kHeader);
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool bottomUp_ = true;
    std::uintmax_t offset_ = 0;
    std::size_t stride_ = 0;
};

}  // namespace murello::bmp
