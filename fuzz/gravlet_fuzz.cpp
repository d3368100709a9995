// The image library over any file: the seven functions in the order the worker calls them, once at a
// small stretch target and once at the picture's own size (small pictures only, to keep runs fast).
// A bitmap Save reports as written is read back by the X11 back end's reader; a failed Save leaves the
// old file as it was and no temporary beside it. No picture starts a program.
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

    if (static_cast<std::int64_t>(width) * height <= 512 * 512) {
        SaveAndCheck(image.get(), folder, out, width, height);
    }
    FUZZ_CHECK(Stretch(image.get(), 7, 5) == 0);
    SaveAndCheck(image.get(), folder, out, 7, 5);
    // A second Save of the same size gives the same answer.
    SaveAndCheck(image.get(), folder, out, 7, 5);
    return 0;
}
