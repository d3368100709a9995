// What the other readers leave through GraphicsMagick, read from memory with the coder named by our own
// detection, so that nothing in a file name (a "format:" prefix, a "[n]" frame range, a pipe) can
// change what is read or run. GraphicsMagick and the forty libraries it pulls in are loaded only when
// a picture first needs them: most pictures never do, and loading them costs more time and memory than
// decoding a photo.
#include <dlfcn.h>
#include <magick/api.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gravlet/codecs/libraries/Libraries.h"

namespace gravlet {
namespace {

void Quiet(const ExceptionType, const char*, const char*) {}

// A picture must never make GraphicsMagick run a program (its delegates go through the shell for some
// contents, whatever coder was asked for) or fetch an address. Reading and writing its own temporary
// files stays allowed.
MagickPassFail RefuseExecuteAndUrls(const ConfirmAccessMode mode, const char*, ExceptionInfo*) {
    switch (mode) {
        case FileReadConfirmAccessMode:
        case FileWriteConfirmAccessMode:
            return MagickPass;
        default:
            return MagickFail;
    }
}

// The functions used, looked up once in the loaded library.
struct MagickApi {
#define GRAVLET_MAGICK_FUNCTIONS(X)  \
    X(InitializeMagick)              \
    X(MagickSetConfirmAccessHandler) \
    X(SetWarningHandler)             \
    X(SetErrorHandler)               \
    X(SetMagickResourceLimit)        \
    X(CloneImageInfo)                \
    X(DestroyImageInfo)              \
    X(DestroyImageList)              \
    X(GetExceptionInfo)              \
    X(DestroyExceptionInfo)          \
    X(BlobToImage)                   \
    X(PingBlob)                      \
    X(DispatchImage)
// NOLINTNEXTLINE(bugprone-macro-parentheses): a name, declared
#define GRAVLET_MAGICK_POINTER(name) decltype(&::name) name = nullptr;
    GRAVLET_MAGICK_FUNCTIONS(GRAVLET_MAGICK_POINTER)
#undef GRAVLET_MAGICK_POINTER
};

// Once per process, from whichever thread comes first: loaded (and kept loaded), set up single-threaded,
// with memory limits, and silent. Null when the library is missing.
const MagickApi* Magick() {
    static const MagickApi* api = []() -> const MagickApi* {
        void* library = ::dlopen(GRAVLET_MAGICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static MagickApi loaded;
// The name as exported, after any symbol prefix the headers define.
#define GRAVLET_MAGICK_SYMBOL(name) GRAVLET_MAGICK_QUOTE(name)
#define GRAVLET_MAGICK_QUOTE(name) #name
#define GRAVLET_MAGICK_LOOKUP(name)                                                                       \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(::dlsym(library, GRAVLET_MAGICK_SYMBOL(name))); \
    if (loaded.name == nullptr) {                                                                         \
        return nullptr;                                                                                   \
    }
        GRAVLET_MAGICK_FUNCTIONS(GRAVLET_MAGICK_LOOKUP)
#undef GRAVLET_MAGICK_LOOKUP
        loaded.InitializeMagick(nullptr);
        loaded.MagickSetConfirmAccessHandler(RefuseExecuteAndUrls);
        loaded.SetWarningHandler(Quiet);
        loaded.SetErrorHandler(Quiet);
        loaded.SetMagickResourceLimit(ThreadsResource, 1);
        loaded.SetMagickResourceLimit(PixelsResource, static_cast<magick_int64_t>(kMaxHeaderPixels));
        loaded.SetMagickResourceLimit(WidthResource, 1 << 18);
        loaded.SetMagickResourceLimit(HeightResource, 1 << 18);
        // Heap for the pixel cache; no memory-mapped or disk cache beyond it, so a huge picture fails
        // instead of filling the disk.
        loaded.SetMagickResourceLimit(MemoryResource, 320ll << 20);
        loaded.SetMagickResourceLimit(MapResource, 0);
        loaded.SetMagickResourceLimit(DiskResource, 0);
        return &loaded;
    }();
    return api;
}

struct ImageInfoDeleter {
    void operator()(ImageInfo* info) const { Magick()->DestroyImageInfo(info); }
};
struct ImageDeleter {
    void operator()(Image* image) const { Magick()->DestroyImageList(image); }
};
using ImageInfoPtr = std::unique_ptr<ImageInfo, ImageInfoDeleter>;
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

class Exception {
  public:
    Exception() { Magick()->GetExceptionInfo(&info_); }
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ~Exception() { Magick()->DestroyExceptionInfo(&info_); }
    ExceptionInfo* get() { return &info_; }
    // Errors fail the read, and so do the warnings that mean missing or damaged data (GraphicsMagick
    // reports some truncation as a warning and hands back a partly grey picture).
    bool Failed() const {
        switch (info_.severity) {
            case UndefinedException:
                return false;
            case CorruptImageWarning:
            case BlobWarning:
            case StreamWarning:
            case CacheWarning:
            case ResourceLimitWarning:
                return true;
            default:
                return info_.severity >= ErrorException;
        }
    }

  private:
    ExceptionInfo info_;
};

class MagickDecoder : public Decoder {
  public:
    MagickDecoder(std::vector<std::uint8_t> bytes, ImageInfoPtr info, int width, int height, int orientation)
        : bytes_(std::move(bytes)),
          info_(std::move(info)),
          width_(width),
          height_(height),
          orientation_(orientation) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return orientation_; }

    bool Decode(int /*minWidth*/, int /*minHeight*/, RowSink& sink) override {
        Exception exception;
        ImagePtr image(Magick()->BlobToImage(info_.get(), bytes_.data(), bytes_.size(), exception.get()));
        if (!image || exception.Failed() || image->exception.severity >= ErrorException) {
            return false;
        }
        const int w = static_cast<int>(image->columns);
        const int h = static_cast<int>(image->rows);
        if (w != width_ || h != height_ || !sink.Begin(w, h, false)) {
            return false;
        }
        // Row by row out of GraphicsMagick's pixel cache, so that no second whole picture is made.
        const bool alpha = image->matte != MagickFalse;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * (alpha ? 4 : 3));
        std::vector<std::uint8_t> flat(alpha ? static_cast<std::size_t>(w) * 3 : 0);
        for (int y = 0; y < h; ++y) {
            if (Magick()->DispatchImage(image.get(), 0, y, image->columns, 1, alpha ? "BGRA" : "BGR",
                                        CharPixel, row.data(), exception.get()) != MagickPass) {
                return false;
            }
            if (!alpha) {
                sink.Row(row.data());
                continue;
            }
            // Transparency is flattened onto black.
            for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
                const unsigned a = row[x * 4 + 3];
                for (std::size_t c = 0; c < 3; ++c) {
                    flat[x * 3 + c] = static_cast<std::uint8_t>((row[x * 4 + c] * a + 127) / 255);
                }
            }
            sink.Row(flat.data());
        }
        return true;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    ImageInfoPtr info_;
    int width_;
    int height_;
    int orientation_;
};

}  // namespace

std::unique_ptr<Decoder> OpenFallbackDecoder(const std::filesystem::path&, std::vector<std::uint8_t> bytes,
                                             const char* format) {
    if (Magick() == nullptr) {
        return nullptr;
    }
    ImageInfoPtr info(Magick()->CloneImageInfo(nullptr));
    if (!info) {
        return nullptr;
    }
    std::strncpy(info->magick, format, MaxTextExtent - 1);
    info->affirm = MagickTrue;  // the coder we detected, never one guessed from a name
    info->subimage = 0;         // first frame or page only
    info->subrange = 1;
    Exception exception;
    ImagePtr header(Magick()->PingBlob(info.get(), bytes.data(), bytes.size(), exception.get()));
    if (!header || exception.Failed()) {
        return nullptr;
    }
    const unsigned long w = header->columns;
    const unsigned long h = header->rows;
    if (w == 0 || h == 0 || w > (1ul << 18) || h > (1ul << 18) ||
        static_cast<std::uint64_t>(w) * h > kMaxHeaderPixels) {
        return nullptr;
    }
    int orientation = 1;
    if (std::strcmp(format, "TIFF") == 0) {
        orientation = TiffOrientation(bytes.data(), bytes.size());
    } else if (std::strcmp(format, "JPEG") == 0) {
        orientation = ScanJpegMarkers(bytes.data(), bytes.size()).orientation;
    }
    return std::make_unique<MagickDecoder>(std::move(bytes), std::move(info), static_cast<int>(w),
                                           static_cast<int>(h), orientation);
}

}  // namespace gravlet
