// Windows: the BMP variants the direct reader leaves (palette, 24-bit, RLE, embedded pictures) through
// the Windows Imaging Component, the one format the linked libraries have no reader for (on Linux
// GraphicsMagick reads them). No WIC object outlives a call: COM is set up per call on the calling thread
// (the worker's), and an image object only keeps the file's name between calls.
//
// WIC may hand back a cut picture without an error (the missing part black), so the file's own structure
// is checked first: an uncompressed BMP must hold all its rows, an RLE one must reach its end.
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gravlet/codecs/Codecs.h"
#include "ports/ByteOrder.h"

namespace gravlet {
namespace {

namespace fs = std::filesystem;

// COM on the calling thread for the span of one call; undone only when this call set it up. A thread
// that has COM in the other apartment model (RPC_E_CHANGED_MODE) can still use WIC's free-threaded
// objects.
class ComScope {
  public:
    ComScope() {
        const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ours_ = SUCCEEDED(hr);
        ok_ = ours_ || hr == RPC_E_CHANGED_MODE;
    }
    ~ComScope() {
        if (ours_) {
            ::CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ours_ = false;
    bool ok_ = false;
};

// The smallest owner of a COM interface.
template <typename T>
class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { Reset(); }
    void Reset() {
        if (p_ != nullptr) {
            p_->Release();
            p_ = nullptr;
        }
    }
    T** Out() {
        Reset();
        return &p_;
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

// COM for one call and the first frame of the file, by the decoder its content picks, which must be
// WIC's BMP decoder. COM comes first so that it is undone only after every object is released.
struct BmpFrame {
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;

    bool Open(const fs::path& file);
};

bool BmpFrame::Open(const fs::path& file) {
    if (!com.ok()) {
        return false;
    }
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())))) {
        return false;
    }
    if (FAILED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.Out()))) {
        return false;
    }
    GUID found{};
    if (FAILED(decoder->GetContainerFormat(&found)) || !IsEqualGUID(found, GUID_ContainerFormatBmp)) {
        return false;
    }
    UINT frames = 0;
    return SUCCEEDED(decoder->GetFrameCount(&frames)) && frames > 0 &&
           SUCCEEDED(decoder->GetFrame(0, frame.Out()));
}

// What the file's header declares, read before WIC sees it: Wine's decoders decode at once and trust
// the header, so the pixel budget is applied first, from these sizes.
struct Declared {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// An uncompressed BMP must hold all its rows; an RLE one must stay within its data until its end.
bool BmpComplete(const std::vector<std::uint8_t>& b, Declared& declared) {
    if (b.size() < 26) {
        return false;
    }
    const std::uint32_t offset = murello::ReadLe32(b.data() + 10);
    const std::uint32_t header = murello::ReadLe32(b.data() + 14);
    std::uint64_t width = 0, height = 0;
    unsigned bits = 0, compression = 0;
    if (header == 12) {
        width = murello::ReadLe16(b.data() + 18);
        height = murello::ReadLe16(b.data() + 20);
        bits = murello::ReadLe16(b.data() + 24);
    } else if (header >= 40 && b.size() >= 54) {
        width = murello::ReadLe32(b.data() + 18);
        const std::int32_t h = static_cast<std::int32_t>(murello::ReadLe32(b.data() + 22));
        height = h < 0 ? 0ull - static_cast<std::int64_t>(h) : static_cast<std::uint64_t>(h);
        bits = murello::ReadLe16(b.data() + 28);
        compression = murello::ReadLe32(b.data() + 30);
    } else {
        return false;
    }
    declared.width = width;
    declared.height = height;
    if (offset >= b.size()) {
        return false;
    }
    if (compression == 0 || compression == 3) {
        const std::uint64_t stride = (width * bits + 31) / 32 * 4;
        return stride * height <= b.size() - offset;
    }
    if (compression != 1 && compression != 2) {
        return true;  // embedded JPEG or PNG: their own decoders see a cut
    }
    // RLE8/RLE4: pairs until the end-of-bitmap escape, or until every row has had its end of line.
    std::uint64_t rows = 0;
    for (std::size_t at = offset; at + 1 < b.size();) {
        const std::uint8_t count = b[at];
        const std::uint8_t value = b[at + 1];
        at += 2;
        if (count != 0) {
            continue;
        }
        if (value == 0) {
            ++rows;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 2 > b.size()) {
                return false;
            }
            rows += b[at + 1];
            at += 2;
        } else {
            const std::size_t n = compression == 1 ? value : (value + 1u) / 2;
            at += (n + 1) & ~std::size_t{1};  // literal runs are padded to whole words
            if (at > b.size()) {
                return false;
            }
        }
        if (rows >= height) {
            return true;
        }
    }
    return false;
}

class WicDecoder : public Decoder {
  public:
    WicDecoder(fs::path file, int width, int height)
        : file_(std::move(file)), width_(width), height_(height) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return 1; }

    bool Decode(int, int, RowSink& sink) override { return Run(nullptr, sink); }

    // Only the window's pixels are asked of WIC (CopyPixels with its rectangle), and no row below it.
    bool DecodeWindow(const Window& window, RowSink& sink) override { return Run(&window, sink); }

  private:
    bool Run(const Window* window, RowSink& sink) {
        BmpFrame wic;
        if (!wic.Open(file_)) {
            return false;
        }
        const Com<IWICImagingFactory>& factory = wic.factory;
        const Com<IWICBitmapFrameDecode>& frame = wic.frame;
        UINT w = 0, h = 0;
        if (FAILED(frame->GetSize(&w, &h)) || static_cast<int>(w) != width_ ||
            static_cast<int>(h) != height_) {
            return false;  // changed since it was opened
        }
        const Window part = window != nullptr ? *window : Window{0, 0, width_, height_};
        if (part.left < 0 || part.top < 0 || part.width <= 0 || part.height <= 0 ||
            part.left > width_ - part.width || part.top > height_ - part.height) {
            return false;
        }
        WICPixelFormatGUID format{};
        if (FAILED(frame->GetPixelFormat(&format))) {
            return false;
        }
        if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
            return Stream(frame.get(), part, 3, sink);
        }
        if (IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed)) {
            // Indices mapped here: an index past the palette is damage (WIC shows it as black).
            Com<IWICPalette> palette;
            UINT count = 0;
            if (FAILED(factory->CreatePalette(palette.Out())) || FAILED(frame->CopyPalette(palette.get())) ||
                FAILED(palette->GetColorCount(&count)) || count == 0 || count > 256) {
                return false;
            }
            std::vector<WICColor> colours(count);
            UINT got = 0;
            if (FAILED(palette->GetColors(count, colours.data(), &got)) || got != count) {
                return false;
            }
            return Stream(frame.get(), part, 1, sink, &colours);
        }
        // Everything else (indexed, grey, CMYK, 16 bits a channel, alpha) through WIC's converter to
        // 32-bit BGRA, alpha then laid over black as for the other formats. Straight to 24-bit BGR,
        // Wine's converter fails on indexed pictures.
        Com<IWICFormatConverter> converter;
        if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
            FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                         nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
            return false;
        }
        // Whole rows through the converter: Wine's fails a rectangle that starts inside a byte of a
        // 1- or 4-bit source.
        return Stream(converter.get(), part, 4, sink, nullptr, width_);
    }

    // Rows in bands of 64, so that only a band is held here whatever the picture's size.
    static constexpr UINT kBand = 64;

    // Rows of 24-bit BGR, 32-bit BGRA (alpha laid over black) or 8-bit indices into palette, of the
    // part of the source given: asked of WIC as that rectangle, or with sourceWidth as whole rows (cut
    // here) where a source cannot start a row at any pixel.
    template <typename Copy>
    static bool Bands(const Window& part, int bytesPerPixel, RowSink& sink, Copy copy,
                      const std::vector<WICColor>* palette = nullptr, int sourceWidth = 0) {
        const auto w = static_cast<UINT>(part.width);
        const auto h = static_cast<UINT>(part.height);
        if (!sink.Begin(part.width, part.height, false)) {
            return false;
        }
        const INT copyLeft = sourceWidth > 0 ? 0 : part.left;
        const INT copyWidth = sourceWidth > 0 ? sourceWidth : part.width;
        const std::size_t skip = static_cast<std::size_t>(part.left - copyLeft) * bytesPerPixel;
        const std::size_t stride =
            (static_cast<std::size_t>(copyWidth) * bytesPerPixel + 3) & ~std::size_t{3};
        std::vector<std::uint8_t> band(stride * kBand);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
        for (UINT y = 0; y < h; y += kBand) {
            const UINT rows = std::min(kBand, h - y);
            const WICRect rect{copyLeft, part.top + static_cast<INT>(y), copyWidth, static_cast<INT>(rows)};
            if (FAILED(
                    copy(rect, static_cast<UINT>(stride), static_cast<UINT>(stride * rows), band.data()))) {
                return false;
            }
            for (UINT r = 0; r < rows; ++r) {
                const std::uint8_t* s = band.data() + stride * r + skip;
                if (bytesPerPixel == 3) {
                    sink.Row(s);
                    continue;
                }
                std::uint8_t* d = row.data();
                std::uint8_t bgra[4];
                for (UINT x = 0; x < w; ++x, s += bytesPerPixel, d += 3) {
                    const std::uint8_t* p = s;
                    if (palette != nullptr) {
                        if (*s >= palette->size()) {
                            return false;
                        }
                        const WICColor c = (*palette)[*s];
                        bgra[0] = static_cast<std::uint8_t>(c);
                        bgra[1] = static_cast<std::uint8_t>(c >> 8);
                        bgra[2] = static_cast<std::uint8_t>(c >> 16);
                        bgra[3] = static_cast<std::uint8_t>(c >> 24);
                        p = bgra;
                    }
                    const unsigned a = p[3];
                    for (int c = 0; c < 3; ++c) {
                        d[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
                    }
                }
                sink.Row(row.data());
            }
        }
        return true;
    }

    static bool Stream(IWICBitmapSource* source, const Window& part, int bytesPerPixel, RowSink& sink,
                       const std::vector<WICColor>* palette = nullptr, int sourceWidth = 0) {
        return Bands(
            part, bytesPerPixel, sink,
            [source](const WICRect& rect, UINT stride, UINT size, BYTE* out) {
                return source->CopyPixels(&rect, stride, size, out);
            },
            palette, sourceWidth);
    }

    fs::path file_;
    int width_;
    int height_;
};

}  // namespace

std::unique_ptr<Decoder> OpenFallbackDecoder(const fs::path& file, std::vector<std::uint8_t> bytes,
                                             const char* format) {
    Declared declared;
    if (std::strcmp(format, "BMP") != 0 || !BmpComplete(bytes, declared) || declared.width == 0 ||
        declared.height == 0 || declared.width * declared.height > kMaxHeaderPixels) {
        return nullptr;  // PCX and Targa: Windows has no decoder of its own for either
    }
    BmpFrame wic;
    UINT w = 0, h = 0;
    if (!wic.Open(file) || FAILED(wic.frame->GetSize(&w, &h)) || w == 0 || h == 0 || w > 0x7FFFFFFF ||
        h > 0x7FFFFFFF) {
        return nullptr;
    }
    return std::make_unique<WicDecoder>(file, static_cast<int>(w), static_cast<int>(h));
}

}  // namespace gravlet
