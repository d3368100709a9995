#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "gravlet/Bitmap.h"
#include "gravlet/BmpRowsFile.h"
#include "gravlet/Decoder.h"
#include "ports/AtomicFile.h"
#include "ports/BmpHeader.h"

namespace gravlet {
namespace {

bool WriteAll(const Bitmap& bitmap, murello::AtomicFile& file) {
    const std::uint32_t stride = murello::Bmp24Stride(bitmap.width);
    const auto header = murello::Bmp24Header(bitmap.width, bitmap.height);  // positive height: bottom-up
    // The header and the rows go out a megabyte at a time, a write call each (a row at a time would be
    // 2,000 calls for a 4K picture). The padding at each row's end is zero.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, (std::size_t{1} << 20) / stride);
    std::vector<std::uint8_t> chunk(
        header.size() + stride * std::min<std::size_t>(rowsPerChunk, static_cast<std::size_t>(bitmap.height)),
        0);
    std::copy(header.begin(), header.end(), chunk.begin());
    std::size_t filled = header.size();
    for (int y = bitmap.height - 1; y >= 0; --y) {
        const auto row = chunk.begin() + static_cast<std::ptrdiff_t>(filled);
        std::fill(std::copy_n(bitmap.Row(y), bitmap.Stride(), row), row + stride, std::uint8_t{0});
        filled += stride;
        if (filled + stride > chunk.size() || y == 0) {
            if (!file.Write(chunk.data(), filled)) {
                return false;
            }
            filled = 0;
        }
    }
    return true;
}

}  // namespace

bool WriteBmp(const Bitmap& bitmap, const char* path) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || path == nullptr || *path == '\0' ||
        bitmap.bgr.size() != bitmap.Stride() * static_cast<std::size_t>(bitmap.height)) {
        return false;
    }
    const std::filesystem::path target = std::filesystem::path(reinterpret_cast<const char8_t*>(path));
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) {
        return false;
    }
    // Renamed into place whole, but not flushed to the disk first: the bitmap is made again from its
    // picture at the next change, and the flush cost every change 7 to 14 ms of a 4K picture's 100.
    murello::AtomicFile file(target, {murello::AtomicFlush::None});
    return WriteAll(bitmap, file) && file.Commit();
}

}  // namespace gravlet

namespace gravlet {

BmpRowsFile::BmpRowsFile(const char* path, int width, int height)
    // Not flushed to the disk, as WriteBmp.
    : file_(path == nullptr ? std::filesystem::path()
                            : std::filesystem::path(reinterpret_cast<const char8_t*>(path)),
            {murello::AtomicFlush::None}),
      width_(width),
      height_(height) {
    std::error_code ec;
    if (path == nullptr || *path == '\0' || width <= 0 || height <= 0 || !file_.IsOpen() ||
        std::filesystem::is_directory(std::filesystem::path(reinterpret_cast<const char8_t*>(path)), ec)) {
        return;
    }
    stride_ = murello::Bmp24Stride(width);
    // About a megabyte a write, as WriteBmp.
    rowsPerChunk_ = static_cast<int>(
        std::clamp<std::size_t>((std::size_t{1} << 20) / stride_, 1, static_cast<std::size_t>(height)));
    try {
        buffer_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(rowsPerChunk_), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    open_ = true;
}

void BmpRowsFile::Start(int y) {
    const int first = y / rowsPerChunk_ * rowsPerChunk_;
    chunk_ = Chunk{first, std::min(first + rowsPerChunk_, height_), 0};
}

bool BmpRowsFile::Flush() {
    // Rows last..first go out together, bottom-up as the file keeps them.
    const std::uint64_t offset =
        murello::kBmp24HeaderSize + static_cast<std::uint64_t>(height_ - chunk_.last) * stride_;
    const std::size_t bytes = static_cast<std::size_t>(chunk_.last - chunk_.first) * stride_;
    rowsWritten_ += chunk_.filled;
    chunk_.filled = 0;
    return file_.WriteAt(offset, buffer_.data(), bytes);
}

void BmpRowsFile::Made(int y, const std::uint8_t* bgr) {
    if (!open_ || failed_ || y < 0 || y >= height_) {
        failed_ = true;
        return;
    }
    if (chunk_.filled == 0) {
        Start(y);
    } else if (y < chunk_.first || y >= chunk_.last) {
        failed_ = true;  // rows out of order would leave a hole
        return;
    }
    // The padding at each row's end stays zero from the buffer's start.
    std::copy_n(bgr, static_cast<std::size_t>(width_) * 3,
                buffer_.begin() + static_cast<std::ptrdiff_t>(chunk_.last - 1 - y) * stride_);
    if (++chunk_.filled == chunk_.last - chunk_.first && !Flush()) {
        failed_ = true;
    }
}

bool BmpRowsFile::Finish() {
    if (!open_ || failed_ || chunk_.filled != 0 || rowsWritten_ != height_) {
        return false;
    }
    const auto header = murello::Bmp24Header(width_, height_);  // positive height: bottom-up
    return file_.WriteAt(0, header.data(), header.size()) && file_.Commit();
}

}  // namespace gravlet
