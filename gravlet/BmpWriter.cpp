#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "gravlet/Bitmap.h"
#include "gravlet/Decoder.h"
#include "ports/BmpHeader.h"

namespace gravlet {
namespace {

std::filesystem::path TempPathBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const unsigned salt = device() ^ (counter.fetch_add(1) * 2654435761u);
    std::filesystem::path temp = target;
    temp += ".gravlet-" + std::to_string(salt) + ".tmp";
    return temp;
}

bool WriteAll(const Bitmap& bitmap, std::FILE* f) {
    const std::uint32_t stride = murello::Bmp24Stride(bitmap.width);
    const auto header = murello::Bmp24Header(bitmap.width, bitmap.height);  // positive height: bottom-up
    if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) {
        return false;
    }
    // Rows go out a megabyte at a time: the stream's own buffer is a few kilobytes, a write call each
    // (5,000 of them for a 4K picture). The padding at each row's end stays zero.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, (std::size_t{1} << 20) / stride);
    std::vector<std::uint8_t> chunk(
        stride * std::min<std::size_t>(rowsPerChunk, static_cast<std::size_t>(bitmap.height)), 0);
    std::size_t filled = 0;
    for (int y = bitmap.height - 1; y >= 0; --y) {
        std::copy_n(bitmap.Row(y), bitmap.Stride(), chunk.begin() + static_cast<std::ptrdiff_t>(filled));
        filled += stride;
        if ((filled == chunk.size() || y == 0) && std::fwrite(chunk.data(), 1, filled, f) != filled) {
            return false;
        }
        if (filled == chunk.size()) {
            filled = 0;
        }
    }
    // On the disk before the rename puts it in place, so that a crash never leaves a cut bitmap there.
    return std::fflush(f) == 0 && FlushToDisk(f);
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
    const std::filesystem::path temp = TempPathBeside(target);
    bool ok = false;
    {
        // Created anew: never follows or reuses an existing file at the temporary name.
        FilePtr file = CreateNew(temp);
        if (file.get() == nullptr) {
            return false;
        }
        ok = WriteAll(bitmap, file.get());
        ok = std::fclose(file.release()) == 0 && ok;
    }
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
    }
    return ok;
}

}  // namespace gravlet
