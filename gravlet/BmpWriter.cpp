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

bool WriteBmp(const Bitmap& bitmap, const char* path) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.bgr.size() != bitmap.Stride() * static_cast<std::size_t>(bitmap.height)) {
        return false;
    }
    // A bitmap made whole goes out as one made row by row does.
    BmpRowsFile file(path, bitmap.width, bitmap.height);
    if (!file.IsOpen()) {
        return false;
    }
    for (int y = bitmap.height - 1; y >= 0; --y) {
        file.Made(y, bitmap.Row(y));
    }
    return file.Finish();
}

}  // namespace gravlet

namespace gravlet {

BmpRowsFile::BmpRowsFile(const char* path, int width, int height)
    // Renamed into place whole, but not flushed to the disk first: the bitmap is made again from its
    // picture at the next change, and the flush cost every change 7 to 14 ms of a 4K picture's 100.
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
