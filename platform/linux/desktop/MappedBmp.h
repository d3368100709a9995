#pragma once
// A bitmap file of the kind BmpReader reads, mapped read-only and read in place (POSIX).
#include <cstddef>
#include <string>

#include "platform/linux/desktop/BmpReader.h"

namespace murello::linuxdesktop {

// Mapped read-only and read in place: the pixels are not copied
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
