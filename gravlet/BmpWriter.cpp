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

namespace gravlet {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

std::filesystem::path TempPathBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const unsigned salt = device() ^ (counter.fetch_add(1) * 2654435761u);
    std::filesystem::path temp = target;
    temp += ".gravlet-" + std::to_string(salt) + ".tmp";
    return temp;
}

bool WriteAll(const Bitmap& bitmap, std::FILE* f) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(bitmap.width) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(bitmap.height);
    std::vector<std::uint8_t> header;
    header.reserve(54);
    header.push_back('B');
    header.push_back('M');
    Put32(header, 54 + imageSize);  // bfSize
    Put32(header, 0);               // bfReserved1, bfReserved2
    Put32(header, 54);              // bfOffBits
    Put32(header, 40);              // biSize: BITMAPINFOHEADER
    Put32(header, static_cast<std::uint32_t>(bitmap.width));
    Put32(header, static_cast<std::uint32_t>(bitmap.height));  // positive: bottom-up
    Put16(header, 1);                                          // biPlanes
    Put16(header, 24);                                         // biBitCount
    Put32(header, 0);                                          // BI_RGB
    Put32(header, imageSize);
    Put32(header, 2835);  // 72 dpi
    Put32(header, 2835);
    Put32(header, 0);  // biClrUsed
    Put32(header, 0);  // biClrImportant
    if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) {
        return false;
    }
    std::vector<std::uint8_t> row(stride, 0);
    for (int y = bitmap.height - 1; y >= 0; --y) {
        std::copy_n(bitmap.Row(y), bitmap.Stride(), row.begin());
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) {
            return false;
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
