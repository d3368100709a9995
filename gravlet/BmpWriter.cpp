#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "gravlet/Bitmap.h"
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
    // On the disk before the rename puts it in place, so that a crash never leaves a cut bitmap there.
    murello::AtomicFile file(target, {murello::AtomicFlush::Contents});
    return WriteAll(bitmap, file) && file.Commit();
}

}  // namespace gravlet
