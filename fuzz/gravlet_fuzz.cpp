// The image library over any file, as the worker calls it: the header, the arguments it must refuse,
// then one conversion, of a kind the input's own bytes pick (so a saved input replays the same way): the
// picture at its own size (small pictures only), stretched to a small target, or a small part cropped,
// stretched or not. A whole picture is decoded only up to a few million pixels: beyond that, the cost
// under the sanitizers is in the pixel loops and no longer in reading the bytes, so larger pictures are
// cropped near their top, which the decoders stop after.
// A bitmap Save reports as written is read back by the X11 back end's reader; a failed Save leaves the
// old file as it was and no temporary beside it. No picture starts a program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/NoChildProcesses.h"
#include "gravlet/gravlet.h"
#include "platform/linux/desktop/BmpReader.h"

namespace {

namespace fs = std::filesystem;

// One private folder per process (under TMPDIR, or the system's temporary folder), removed at exit.
class Folder {
  public:
    Folder() {
        std::random_device random;
        std::error_code ec;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("gravlet-fuzz-" + std::to_string(random()));
            if (fs::create_directory(candidate, ec)) {
                path_ = candidate;
            }
        }
        FUZZ_CHECK(!path_.empty());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // A name in the folder as the library takes it, UTF-8.
    std::string Path(const char* name) const {
        const std::u8string text = (path_ / name).u8string();
        return std::string(text.begin(), text.end());
    }
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(path_)) {
            static_cast<void>(entry);
            ++n;
        }
        return n;
    }

  private:
    fs::path path_;
};

struct ImageCloser {
    void operator()(void* image) const { DeleteImageObject(image); }
};
using ImagePtr = std::unique_ptr<void, ImageCloser>;

fs::path Native(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(Native(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr std::uint8_t kOldBytes[] = {'o', 'l', 'd'};

// Save into `out` (which holds kOldBytes): a bitmap of exactly width x height, or the old file.
void SaveAndCheck(void* image, const Folder& folder, const std::string& out, int width, int height) {
    WriteFile(out, kOldBytes, sizeof kOldBytes);
    const int saved = Save(image, out.c_str(), -1);
    FUZZ_CHECK(folder.Count() == 2);  // the input and the output, no temporary left
    const std::vector<std::uint8_t> bytes = ReadAll(out);
    if (saved == 0) {
        murello::linuxdesktop::RgbImage bitmap;
        std::string error;
        const bool read = murello::linuxdesktop::DecodeBmp(bytes, bitmap, error);
        if (!read) {
            std::fprintf(stderr, "saved bitmap unreadable: %s\n", error.c_str());
        }
        FUZZ_CHECK(read);
        FUZZ_CHECK(bitmap.width == width && bitmap.height == height);
    } else {
        FUZZ_CHECK(bytes == std::vector<std::uint8_t>(std::begin(kOldBytes), std::end(kOldBytes)));
    }
}

// FNV-1a: the conversion an input gets follows from its bytes alone.
std::uint64_t Hash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 1099511628211ULL;
    }
    return hash;
}

constexpr std::int64_t kOwnSizePixels = 512 * 512;
constexpr std::int64_t kWholeDecodePixels = std::int64_t{1} << 22;
constexpr int kCropRows = 256;  // a large picture's part starts within its first rows

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    const std::string in = folder.Path("picture");
    const std::string out = folder.Path("wallpaper.bmp");
    WriteFile(in, data, size);
    std::error_code ec;
    fs::remove(Native(out), ec);
    const murello_fuzz::NoChildProcesses noPrograms;

    ImagePtr image(InitImageObject(in.c_str(), nullptr, -1, -1));
    if (!image) {
        return 0;
    }
    FUZZ_CHECK(ChangeImageFormat(image.get(), 8) != 0);
    FUZZ_CHECK(ChangeImageFormat(image.get(), 24) == 0);
    const int width = GetWidth(image.get());
    const int height = GetHeight(image.get());
    FUZZ_CHECK(width > 0 && height > 0);
    FUZZ_CHECK(Stretch(image.get(), 0, 5) != 0);
    FUZZ_CHECK(Stretch(image.get(), 7, -1) != 0);
    FUZZ_CHECK(Crop(image.get(), -1, 0, 1, 1) != 0);
    FUZZ_CHECK(Crop(image.get(), 0, 0, 0, 1) != 0);
    FUZZ_CHECK(Crop(image.get(), width, 0, 1, 1) != 0);
    FUZZ_CHECK(Crop(image.get(), 0, 1, width, height) != 0);

    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    std::uint64_t pick = Hash(data, size);
    const auto take = [&pick](std::uint64_t n) {
        const std::uint64_t value = pick % n;
        pick /= n;
        return static_cast<int>(value);
    };
    int kind = take(3);
    if ((kind == 0 && pixels > kOwnSizePixels) || (kind == 1 && pixels > kWholeDecodePixels)) {
        kind = 2;
    }
    int outWidth = width;
    int outHeight = height;
    if (kind == 1) {
        FUZZ_CHECK(Stretch(image.get(), 7, 5) == 0);
        outWidth = 7;
        outHeight = 5;
    } else if (kind == 2) {
        const int left = take(static_cast<std::uint64_t>(width));
        const int top = take(static_cast<std::uint64_t>(std::min(height, kCropRows)));
        outWidth = 1 + take(static_cast<std::uint64_t>(std::min(16, width - left)));
        outHeight = 1 + take(static_cast<std::uint64_t>(std::min(16, height - top)));
        FUZZ_CHECK(Crop(image.get(), left, top, outWidth, outHeight) == 0);
        if (take(2) == 1) {
            FUZZ_CHECK(Stretch(image.get(), 7, 5) == 0);
            outWidth = 7;
            outHeight = 5;
        }
    }
    SaveAndCheck(image.get(), folder, out, outWidth, outHeight);
    // A second Save of the same request gives the same answer.
    SaveAndCheck(image.get(), folder, out, outWidth, outHeight);
    return 0;
}
