// TIFF through libtiff, streamed: the first page only, strips read one at a time (a scanline at a time when
// big) and tiles a row of tiles at a time, each converted straight into the sink. Taken here: contiguous
// unsigned samples of RGB (8 or 16 bits, with or without one unassociated alpha sample), greyscale (1, 2, 4,
// 8 or 16 bits, either polarity, with or without alpha) and palette (1, 2, 4 or 8 bits), in any compression
// libtiff decodes but old-style JPEG. What libtiff's RGBA interface reads beside that (YCbCr, JPEG in
// either style, CMYK, CIE Lab, separate planes, associated alpha...) goes through it, a band of rows at a
// time; the rest (floating point, 12 bits...) is left to the general decoder.
//
// Messages go to handlers of this one TIFF handle, set when it is opened: they never reach libtiff's
// process-wide handlers (which GraphicsMagick owns once it is loaded), need no global state, and turn
// every error into a failed decode. A strip cut short, a bad code or a missing tile all fail.
//
// On Linux libtiff and the nine libraries of its codecs are loaded only when a TIFF is first read, as
// GraphicsMagick is: most pictures never need them. Gravlet.dll links it statically.
#ifdef GRAVLET_TIFF_LIBRARY
#include <dlfcn.h>
#endif
#include <tiffio.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

#include "gravlet/codecs/libraries/Libraries.h"

namespace gravlet {
namespace {

struct TiffApi {
#define GRAVLET_TIFF_FUNCTIONS(X)           \
    X(TIFFOpenOptionsAlloc)                 \
    X(TIFFOpenOptionsFree)                  \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)  \
    X(TIFFOpenOptionsSetErrorHandlerExtR)   \
    X(TIFFOpenOptionsSetWarningHandlerExtR) \
    X(TIFFOpenExt)                          \
    X(TIFFClose)                            \
    X(TIFFGetField)                         \
    X(TIFFGetFieldDefaulted)                \
    X(TIFFIsCODECConfigured)                \
    X(TIFFIsTiled)                          \
    X(TIFFScanlineSize64)                   \
    X(TIFFTileRowSize64)                    \
    X(TIFFTileSize64)                       \
    X(TIFFComputeTile)                      \
    X(TIFFReadScanline)                     \
    X(TIFFReadEncodedStrip)                 \
    X(TIFFReadEncodedTile)                  \
    X(TIFFRGBAImageOK)                      \
    X(TIFFRGBAImageBegin)                   \
    X(TIFFRGBAImageGet)                     \
    X(TIFFRGBAImageEnd)
// NOLINTNEXTLINE(bugprone-macro-parentheses): a name, declared
#define GRAVLET_TIFF_POINTER(name) decltype(&::name) name = nullptr;
    GRAVLET_TIFF_FUNCTIONS(GRAVLET_TIFF_POINTER)
#undef GRAVLET_TIFF_POINTER
};

// Loaded once per process (and kept), from whichever thread comes first; null when missing.
const TiffApi* Tiff() {
#ifndef GRAVLET_TIFF_LIBRARY
#define GRAVLET_TIFF_ADDRESS(name) &::name,
    static const TiffApi linked{GRAVLET_TIFF_FUNCTIONS(GRAVLET_TIFF_ADDRESS)};
#undef GRAVLET_TIFF_ADDRESS
    return &linked;
#else
    static const TiffApi* api = []() -> const TiffApi* {
        void* library = ::dlopen(GRAVLET_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static TiffApi loaded;
#define GRAVLET_TIFF_LOOKUP(name)                                                   \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(::dlsym(library, #name)); \
    if (loaded.name == nullptr) {                                                   \
        return nullptr;                                                             \
    }
        GRAVLET_TIFF_FUNCTIONS(GRAVLET_TIFF_LOOKUP)
#undef GRAVLET_TIFF_LOOKUP
        return &loaded;
    }();
    return api;
#endif
}

// Of one buffer libtiff allocates for us (a raw strip or tile, a directory array).
constexpr tmsize_t kMaxTiffAllocation = 256l << 20;
// Of one decoded strip held while its rows go out; bigger strips are read by scanlines.
constexpr std::uint64_t kMaxStripBuffer = 4ull << 20;
// Of the row of tiles held while its rows go out.
constexpr std::uint64_t kMaxTileBand = 256ull << 20;

struct TiffState {
    bool failed = false;
    bool cut = false;  // tag data past the end of the file
};

int OnError(TIFF*, void* user, const char*, const char*, va_list) {
    static_cast<TiffState*>(user)->failed = true;
    return 1;  // handled: not passed on to the process-wide handler
}

// Unknown tags and the like are no reason to fail, but libtiff only warns when a tag's data lie past
// the end of the file, and then goes on without it: a palette picture cut inside its colour map would
// come out as grey levels. That is a truncated file, and fails.
int OnWarning(TIFF*, void* user, const char*, const char* format, va_list) {
    if (format != nullptr && std::strncmp(format, "IO error", 8) == 0) {
        static_cast<TiffState*>(user)->failed = true;
        static_cast<TiffState*>(user)->cut = true;
    }
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { Tiff()->TIFFClose(tif); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { Tiff()->TIFFOpenOptionsFree(o); }
};

// One open file with its error state, which must outlive the handle.
struct TiffFile {
    std::unique_ptr<TiffState> state = std::make_unique<TiffState>();
    std::unique_ptr<TIFF, TiffCloser> tif;
    bool ok() const { return tif && !state->failed; }
};

TiffFile OpenTiff(const std::filesystem::path& file) {
    TiffFile out;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(Tiff()->TIFFOpenOptionsAlloc());
    if (!options) {
        return out;
    }
    Tiff()->TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffAllocation);
    Tiff()->TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, out.state.get());
    Tiff()->TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, out.state.get());
    // "m": read, not map, so that a file cut or changed under us is a read error and not a fault.
#ifdef _WIN32
    out.tif.reset(::TIFFOpenWExt(file.c_str(), "rm", options.get()));
#else
    out.tif.reset(Tiff()->TIFFOpenExt(file.c_str(), "rm", options.get()));
#endif
    return out;
}

enum class Kind { Rgb, Grey, Palette };

struct TiffLayout {
    int width = 0;
    int height = 0;
    int orientation = 1;
    Kind kind = Kind::Rgb;
    int bits = 8;        // per sample
    int samples = 3;     // per pixel
    bool alpha = false;  // the last sample, unassociated
    bool whiteIsZero = false;
    bool tiled = false;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    std::size_t rowBytes = 0;  // one packed row of samples
    bool operator==(const TiffLayout&) const = default;
};

// The first page's layout, when this reader takes it.
bool ReadLayout(TIFF* tif, TiffLayout& l) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
    std::uint16_t samples = 0;
    std::uint16_t photometric = 0;
    std::uint16_t planar = 0;
    std::uint16_t format = 0;
    std::uint16_t compression = 0;
    std::uint16_t orientation = 1;
    if (Tiff()->TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        Tiff()->TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1 ||
        Tiff()->TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
        Tiff()->TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) != 1 ||
        Tiff()->TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 ||
        Tiff()->TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
        Tiff()->TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format) != 1 ||
        Tiff()->TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression) != 1) {
        return false;
    }
    if (Tiff()->TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation) != 1 || orientation < 1 ||
        orientation > 8) {
        orientation = 1;
    }
    if (width == 0 || height == 0 || width > (1u << 18) || height > (1u << 18) ||
        static_cast<std::uint64_t>(width) * height > kMaxHeaderPixels) {
        return false;
    }
    if (format != SAMPLEFORMAT_UINT || compression == COMPRESSION_OJPEG ||
        Tiff()->TIFFIsCODECConfigured(compression) != 1 || (samples > 1 && planar != PLANARCONFIG_CONTIG)) {
        return false;
    }
    // Extra samples: exactly one, and unassociated alpha, or none.
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (Tiff()->TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) != 1) {
        extraCount = 0;
    }
    if (extraCount > 1 ||
        (extraCount == 1 && (extraTypes == nullptr || extraTypes[0] != EXTRASAMPLE_UNASSALPHA))) {
        return false;
    }
    l.alpha = extraCount == 1;
    switch (photometric) {
        case PHOTOMETRIC_RGB:
            l.kind = Kind::Rgb;
            if ((bits != 8 && bits != 16) || samples != 3 + extraCount) {
                return false;
            }
            break;
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            l.kind = Kind::Grey;
            l.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
            if ((bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) ||
                samples != 1 + extraCount || (extraCount == 1 && bits < 8)) {
                return false;
            }
            break;
        case PHOTOMETRIC_PALETTE:
            l.kind = Kind::Palette;
            if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || samples != 1 || extraCount != 0) {
                return false;
            }
            break;
        default:
            return false;
    }
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);
    l.orientation = orientation;
    l.bits = bits;
    l.samples = samples;
    l.rowBytes = (static_cast<std::size_t>(width) * samples * bits + 7) / 8;
    l.tiled = Tiff()->TIFFIsTiled(tif) != 0;
    if (l.tiled) {
        if (Tiff()->TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.tileWidth) != 1 ||
            Tiff()->TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.tileHeight) != 1 || l.tileWidth == 0 ||
            l.tileHeight == 0 || l.tileWidth > (1u << 18) || l.tileHeight > (1u << 18)) {
            return false;
        }
        const std::uint64_t tileRow = (static_cast<std::uint64_t>(l.tileWidth) * samples * bits + 7) / 8;
        if (Tiff()->TIFFTileRowSize64(tif) != tileRow ||
            Tiff()->TIFFTileSize64(tif) != tileRow * l.tileHeight ||
            (static_cast<std::uint64_t>(width) + l.tileWidth) * samples * bits / 8 * l.tileHeight >
                kMaxTileBand) {
            return false;
        }
    } else if (Tiff()->TIFFScanlineSize64(tif) != l.rowBytes) {
        return false;
    }
    return true;
}

class TiffDecoder : public Decoder {
  public:
    TiffDecoder(std::filesystem::path file, const TiffLayout& layout) : file_(std::move(file)), l_(layout) {}

    int StoredWidth() const override { return l_.width; }
    int StoredHeight() const override { return l_.height; }
    int Orientation() const override { return l_.orientation; }

    bool Decode(int, int, RowSink& sink) override {
        // Opened again, so that each decode starts afresh; the file must still agree with its header.
        TiffFile f = OpenTiff(file_);
        TiffLayout now;
        if (!f.ok() || !ReadLayout(f.tif.get(), now) || !(now == l_) || !ReadPalette(f.tif.get()) ||
            !f.ok()) {
            return false;
        }
        if (!sink.Begin(l_.width, l_.height, false)) {
            return false;
        }
        bgr_.resize(static_cast<std::size_t>(l_.width) * 3);
        return (l_.tiled ? Tiles(f, sink) : Strips(f, sink)) && f.ok();
    }

  private:
    // Whole strips where they are small: a run of the coder may then go on past a row's end, as some
    // writers have it. A strip too big to hold is read a scanline at a time.
    bool Strips(TiffFile& f, RowSink& sink) {
        std::uint32_t perStrip = 0;
        if (Tiff()->TIFFGetFieldDefaulted(f.tif.get(), TIFFTAG_ROWSPERSTRIP, &perStrip) != 1 ||
            perStrip == 0) {
            return false;
        }
        const std::uint32_t height = static_cast<std::uint32_t>(l_.height);
        perStrip = std::min(perStrip, height);
        if (static_cast<std::uint64_t>(perStrip) * l_.rowBytes > kMaxStripBuffer) {
            return Scanlines(f, sink);
        }
        const std::uint32_t count = (height + perStrip - 1) / perStrip;
        // The odd strips are decoded on a helper thread with a handle of its own while this one decodes
        // the even strips and passes the rows on: libtiff's coders are serial, strips are not.
        StripHelper helper(*this, perStrip, count);
        std::vector<std::uint8_t> strip(perStrip * l_.rowBytes);
        for (std::uint32_t index = 0; index < count; ++index) {
            const std::uint32_t rows = std::min(perStrip, height - index * perStrip);
            if (helper.Takes(index)) {
                if (!helper.Get(index, strip)) {
                    return false;
                }
            } else if (!ReadStrip(f, index, rows, strip)) {
                return false;
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                Convert(&strip[r * l_.rowBytes]);
                sink.Row(bgr_.data());
            }
            if (sink.Enough()) {
                break;  // the helper is stopped on the way out
            }
        }
        return true;
    }

    bool ReadStrip(TiffFile& f, std::uint32_t index, std::uint32_t rows,
                   std::vector<std::uint8_t>& out) const {
        const auto want = static_cast<tmsize_t>(rows * l_.rowBytes);
        out.resize(static_cast<std::size_t>(want));
        return Tiff()->TIFFReadEncodedStrip(f.tif.get(), index, out.data(), want) == want && f.ok();
    }

    // Decodes the odd strips ahead, one at a time into a single slot that the reader empties.
    class StripHelper {
      public:
        StripHelper(const TiffDecoder& owner, std::uint32_t perStrip, std::uint32_t count)
            : owner_(owner), perStrip_(perStrip), count_(count) {
            if (count >= 4 && std::thread::hardware_concurrency() >= 3) {
                thread_ = std::thread([this] { Work(); });
            }
        }
        StripHelper(const StripHelper&) = delete;
        StripHelper& operator=(const StripHelper&) = delete;
        ~StripHelper() {
            if (thread_.joinable()) {
                {
                    std::lock_guard lock(mutex_);
                    stop_ = true;
                }
                changed_.notify_all();
                thread_.join();
            }
        }
        bool Takes(std::uint32_t index) const { return thread_.joinable() && index % 2 == 1; }
        // Strip `index` swapped into out; false when the helper failed on it (or before it).
        bool Get(std::uint32_t index, std::vector<std::uint8_t>& out) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return failed_ || slotIndex_ == index; });
            if (slotIndex_ != index) {
                return false;
            }
            out.swap(slot_);
            slotIndex_ = kEmpty;
            lock.unlock();
            changed_.notify_all();
            return true;
        }

      private:
        static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
        void Work() {
            TiffFile f = OpenTiff(owner_.file_);
            TiffLayout now;
            bool ok = f.ok() && ReadLayout(f.tif.get(), now) && now == owner_.l_;
            std::vector<std::uint8_t> strip;
            for (std::uint32_t index = 1; ok && index < count_; index += 2) {
                const std::uint32_t rows =
                    std::min(perStrip_, static_cast<std::uint32_t>(owner_.l_.height) - index * perStrip_);
                ok = owner_.ReadStrip(f, index, rows, strip);
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || slotIndex_ == kEmpty; });
                if (stop_) {
                    return;
                }
                if (ok) {
                    slot_.swap(strip);
                    slotIndex_ = index;
                }
                lock.unlock();
                changed_.notify_all();
            }
            if (!ok) {
                {
                    std::lock_guard lock(mutex_);
                    failed_ = true;
                }
                changed_.notify_all();
            }
        }

        const TiffDecoder& owner_;
        const std::uint32_t perStrip_;
        const std::uint32_t count_;
        std::mutex mutex_;
        std::condition_variable changed_;
        std::vector<std::uint8_t> slot_;
        std::uint32_t slotIndex_ = kEmpty;
        bool failed_ = false;
        bool stop_ = false;
        std::thread thread_;  // last: started once the rest is set up
    };

    bool Scanlines(TiffFile& f, RowSink& sink) {
        std::vector<std::uint8_t> raw(l_.rowBytes);
        for (int y = 0; y < l_.height; ++y) {
            if (Tiff()->TIFFReadScanline(f.tif.get(), raw.data(), static_cast<std::uint32_t>(y), 0) != 1 ||
                !f.ok()) {
                return false;
            }
            Convert(raw.data());
            sink.Row(bgr_.data());
            if (sink.Enough()) {
                break;
            }
        }
        return true;
    }

    // A row of tiles is read into a band as wide as the tiles cover, and its rows go out in order.
    bool Tiles(TiffFile& f, RowSink& sink) {
        const std::size_t tileRow = (static_cast<std::size_t>(l_.tileWidth) * l_.samples * l_.bits + 7) / 8;
        const std::size_t across = (static_cast<std::size_t>(l_.width) + l_.tileWidth - 1) / l_.tileWidth;
        const std::size_t bandRow = tileRow * across;
        std::vector<std::uint8_t> tile(tileRow * l_.tileHeight);
        std::vector<std::uint8_t> band(bandRow * l_.tileHeight);
        for (std::uint32_t top = 0; top < static_cast<std::uint32_t>(l_.height); top += l_.tileHeight) {
            for (std::size_t i = 0; i < across; ++i) {
                const auto x = static_cast<std::uint32_t>(i * l_.tileWidth);
                const ttile_t index = Tiff()->TIFFComputeTile(f.tif.get(), x, top, 0, 0);
                if (Tiff()->TIFFReadEncodedTile(f.tif.get(), index, tile.data(),
                                                static_cast<tmsize_t>(tile.size())) !=
                        static_cast<tmsize_t>(tile.size()) ||
                    !f.ok()) {
                    return false;
                }
                for (std::size_t r = 0; r < l_.tileHeight; ++r) {
                    std::memcpy(&band[r * bandRow + i * tileRow], &tile[r * tileRow], tileRow);
                }
            }
            const std::uint32_t rows =
                std::min<std::uint32_t>(l_.tileHeight, static_cast<std::uint32_t>(l_.height) - top);
            for (std::uint32_t r = 0; r < rows; ++r) {
                // Sub-byte samples: tile rows are whole bytes, so only whole-byte tile widths line up.
                Convert(&band[r * bandRow]);
                sink.Row(bgr_.data());
            }
            if (sink.Enough()) {
                break;
            }
        }
        return true;
    }

    // The colour map as 8-bit B, G, R. Maps are 16 bits a channel; one whose values all fit in 8 bits was
    // written the old way, in 8, and is taken as it stands.
    bool ReadPalette(TIFF* tif) {
        if (l_.kind != Kind::Palette) {
            return true;
        }
        std::uint16_t* r = nullptr;
        std::uint16_t* g = nullptr;
        std::uint16_t* b = nullptr;
        if (Tiff()->TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1 || r == nullptr || g == nullptr ||
            b == nullptr) {
            return false;
        }
        const std::size_t n = std::size_t{1} << l_.bits;
        bool sixteen = false;
        for (std::size_t i = 0; i < n; ++i) {
            sixteen = sixteen || r[i] > 255 || g[i] > 255 || b[i] > 255;
        }
        palette_.assign(n * 3, 0);
        auto eight = [sixteen](std::uint16_t v) { return static_cast<std::uint8_t>(sixteen ? v / 257u : v); };
        for (std::size_t i = 0; i < n; ++i) {
            palette_[i * 3] = eight(b[i]);
            palette_[i * 3 + 1] = eight(g[i]);
            palette_[i * 3 + 2] = eight(r[i]);
        }
        return true;
    }

    // One packed row of samples (native byte order for 16 bits) into bgr_.
    void Convert(const std::uint8_t* s) {
        const std::size_t width = static_cast<std::size_t>(l_.width);
        std::uint8_t* d = bgr_.data();
        if (l_.bits == 16) {
            // To 8 bits first, cut as the general decoder exports them (v / 257), then as 8-bit samples.
            // White-is-zero grey is turned over at 16 bits, before the rounding.
            const std::size_t samples = static_cast<std::size_t>(l_.samples);
            const bool invert = l_.kind == Kind::Grey && l_.whiteIsZero;
            narrowed_.resize(width * samples);
            for (std::size_t i = 0; i < narrowed_.size(); ++i) {
                std::uint16_t v;
                std::memcpy(&v, s + i * 2, 2);
                if (invert && i % samples == 0) {
                    v = static_cast<std::uint16_t>(65535u - v);
                }
                narrowed_[i] = static_cast<std::uint8_t>(v / 257u);
            }
            s = narrowed_.data();
        }
        if (l_.kind == Kind::Rgb) {
            if (!l_.alpha) {
                for (std::size_t x = 0; x < width; ++x, s += 3, d += 3) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
                return;
            }
            for (std::size_t x = 0; x < width; ++x, s += 4, d += 3) {
                const unsigned a = s[3];
                d[0] = static_cast<std::uint8_t>((s[2] * a + 127) / 255);
                d[1] = static_cast<std::uint8_t>((s[1] * a + 127) / 255);
                d[2] = static_cast<std::uint8_t>((s[0] * a + 127) / 255);
            }
            return;
        }
        if (l_.bits >= 8) {
            const std::uint8_t flip = l_.whiteIsZero && l_.bits == 8 ? 0xFF : 0;
            const std::size_t step = l_.alpha ? 2 : 1;
            if (l_.kind == Kind::Palette) {
                for (std::size_t x = 0; x < width; ++x, d += 3) {
                    std::memcpy(d, &palette_[static_cast<std::size_t>(s[x]) * 3], 3);
                }
                return;
            }
            for (std::size_t x = 0; x < width; ++x, s += step, d += 3) {
                const unsigned v = static_cast<std::uint8_t>(s[0] ^ flip);
                const unsigned a = l_.alpha ? s[1] : 255u;
                d[0] = d[1] = d[2] = static_cast<std::uint8_t>(l_.alpha ? (v * a + 127) / 255 : v);
            }
            return;
        }
        // 1, 2 or 4 bits: indices into the palette, or grey levels spread over 0..255.
        const unsigned bits = static_cast<unsigned>(l_.bits);
        const unsigned mask = (1u << bits) - 1;
        for (std::size_t x = 0; x < width; ++x, d += 3) {
            const std::size_t bit = x * bits;
            const unsigned v = (s[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (l_.kind == Kind::Palette) {
                std::memcpy(d, &palette_[static_cast<std::size_t>(v) * 3], 3);
            } else {
                const unsigned level = (l_.whiteIsZero ? mask - v : v) * 255 / mask;
                d[0] = d[1] = d[2] = static_cast<std::uint8_t>(level);
            }
        }
    }

    std::filesystem::path file_;
    TiffLayout l_;
    std::vector<std::uint8_t> palette_;
    std::vector<std::uint8_t> bgr_;
    std::vector<std::uint8_t> narrowed_;
};

struct RgbaEnd {
    void operator()(TIFFRGBAImage* image) const { Tiff()->TIFFRGBAImageEnd(image); }
};

// What the streamed reader leaves, through libtiff's RGBA interface: rows as the file stores them (the
// library turns the picture by the orientation tag itself, as for the streamed reader), with any alpha
// already multiplied in (libtiff associates it), which lays the picture over black.
class TiffRgbaDecoder : public Decoder {
  public:
    TiffRgbaDecoder(std::filesystem::path file, int width, int height, int orientation)
        : file_(std::move(file)), width_(width), height_(height), orientation_(orientation) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return orientation_; }

    bool Decode(int, int, RowSink& sink) override {
        TiffFile f = OpenTiff(file_);
        char message[1024] = {};
        if (!f.ok() || Tiff()->TIFFRGBAImageOK(f.tif.get(), message) != 1) {
            return false;
        }
        TIFFRGBAImage image{};
        if (Tiff()->TIFFRGBAImageBegin(&image, f.tif.get(), 0, message) != 1) {
            return false;
        }
        const std::unique_ptr<TIFFRGBAImage, RgbaEnd> end(&image);
        if (image.width != static_cast<std::uint32_t>(width_) ||
            image.height != static_cast<std::uint32_t>(height_)) {
            return false;  // changed since it was opened
        }
        image.req_orientation = image.orientation;
        const std::size_t w = static_cast<std::size_t>(width_);
        // A band of a strip's or a tile's height, so that none is decoded twice, within 64 MB.
        std::uint32_t band = 0;
        if (Tiff()->TIFFGetField(
                f.tif.get(),
                Tiff()->TIFFIsTiled(f.tif.get()) != 0 ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP,
                &band) != 1 ||
            band == 0) {
            band = 64;
        }
        band = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({band, static_cast<std::uint64_t>(height_),
                                     std::max<std::uint64_t>(1, (64ull << 20) / (w * 4))}));
        std::vector<std::uint32_t> raster(w * band);
        std::vector<std::uint8_t> bgr(w * 3);
        if (!sink.Begin(width_, height_, false)) {
            return false;
        }
        for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(height_); y += band) {
            const std::uint32_t rows = std::min(band, static_cast<std::uint32_t>(height_) - y);
            image.row_offset = static_cast<int>(y);
            image.col_offset = 0;
            if (Tiff()->TIFFRGBAImageGet(&image, raster.data(), static_cast<std::uint32_t>(w), rows) != 1 ||
                !f.ok()) {
                return false;
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint32_t* s = raster.data() + r * w;
                for (std::size_t x = 0; x < w; ++x) {
                    bgr[x * 3] = static_cast<std::uint8_t>(TIFFGetB(s[x]));
                    bgr[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(s[x]));
                    bgr[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetR(s[x]));
                }
                sink.Row(bgr.data());
                if (sink.Enough()) {
                    return true;
                }
            }
        }
        return f.ok();
    }

  private:
    std::filesystem::path file_;
    int width_;
    int height_;
    int orientation_;
};

// Whether the RGBA interface reads the first page: its size within the budget, and the orientation tag.
std::unique_ptr<Decoder> OpenTiffRgbaDecoder(const std::filesystem::path& file, TiffFile& f) {
    char message[1024] = {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t orientation = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    if (Tiff()->TIFFGetField(f.tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        Tiff()->TIFFGetField(f.tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0 ||
        width > (1u << 18) || height > (1u << 18) ||
        static_cast<std::uint64_t>(width) * height > kMaxHeaderPixels ||
        Tiff()->TIFFGetFieldDefaulted(f.tif.get(), TIFFTAG_SAMPLEFORMAT, &format) != 1 ||
        format != SAMPLEFORMAT_UINT || Tiff()->TIFFRGBAImageOK(f.tif.get(), message) != 1 || !f.ok()) {
        return nullptr;
    }
    if (Tiff()->TIFFGetFieldDefaulted(f.tif.get(), TIFFTAG_ORIENTATION, &orientation) != 1 ||
        orientation < 1 || orientation > 8) {
        orientation = 1;
    }
    return std::make_unique<TiffRgbaDecoder>(file, static_cast<int>(width), static_cast<int>(height),
                                             orientation);
}

}  // namespace

std::unique_ptr<Decoder> OpenTiffDecoder(const std::filesystem::path& file, bool& cut) {
    cut = false;
    if (Tiff() == nullptr) {
        return nullptr;
    }
    TiffFile f = OpenTiff(file);
    TiffLayout layout;
    const bool taken = f.ok() && ReadLayout(f.tif.get(), layout) && f.ok();
    cut = f.state->cut;
    if (!taken) {
        return f.ok() ? OpenTiffRgbaDecoder(file, f) : nullptr;
    }
    return std::make_unique<TiffDecoder>(file, layout);
}

}  // namespace gravlet
