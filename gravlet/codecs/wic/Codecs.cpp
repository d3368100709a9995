// Windows: the Windows Imaging Component decodes JPEG, GIF (first frame), TIFF (first page), PNG and the
// BMP variants the direct reader leaves. No WIC object outlives a call: COM is set up per call on the
// calling thread (the worker's), and an image object only keeps the file's name between calls.
//
// WIC may hand back a cut picture without an error (the missing part grey or black), so the file's own
// structure is checked first: a JPEG needs its end marker after the first scan, a TIFF's strips or tiles
// must lie within the file, a PNG must end in IEND, a GIF in its trailer, an uncompressed BMP must hold
// all its rows.
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gravlet/codecs/Codecs.h"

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

// IWICBitmapSourceTransform, which mingw-w64's headers leave out, declared from its documentation: a
// decoder that offers it scales (for JPEG, in the DCT) while it decodes.
// A COM object is released, never deleted through this type, so it has no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct SourceTransform : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format,
                                                 WICBitmapTransformOptions transform, UINT stride,
                                                 UINT bufferSize, BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform,
                                                           BOOL* supported) = 0;
};
#pragma GCC diagnostic pop
constexpr GUID kIidSourceTransform = {
    0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

const GUID* ContainerFor(const char* format) {
    if (std::strcmp(format, "JPEG") == 0) {
        return &GUID_ContainerFormatJpeg;
    }
    if (std::strcmp(format, "GIF") == 0) {
        return &GUID_ContainerFormatGif;
    }
    if (std::strcmp(format, "TIFF") == 0) {
        return &GUID_ContainerFormatTiff;
    }
    if (std::strcmp(format, "PNG") == 0) {
        return &GUID_ContainerFormatPng;
    }
    if (std::strcmp(format, "BMP") == 0) {
        return &GUID_ContainerFormatBmp;
    }
    return nullptr;  // PCX and Targa: Windows has no decoder of its own for either
}

// The first frame of the file, by the decoder its content picks, which must be the container format
// the signature named.
bool OpenFrame(const fs::path& file, const GUID& container, Com<IWICImagingFactory>& factory,
               Com<IWICBitmapDecoder>& decoder, Com<IWICBitmapFrameDecode>& frame) {
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())))) {
        return false;
    }
    if (FAILED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.Out()))) {
        return false;
    }
    GUID found{};
    if (FAILED(decoder->GetContainerFormat(&found)) || !IsEqualGUID(found, container)) {
        return false;
    }
    UINT frames = 0;
    return SUCCEEDED(decoder->GetFrameCount(&frames)) && frames > 0 &&
           SUCCEEDED(decoder->GetFrame(0, frame.Out()));
}

unsigned Read16(const std::uint8_t* p, bool little) {
    return little ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
}
std::uint32_t Read32(const std::uint8_t* p, bool little) {
    return little ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                     (std::uint32_t{p[3]} << 24))
                  : ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
                     std::uint32_t{p[3]});
}

std::uint64_t SizeOf(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// Bytes [offset, offset + n) of the file; false when it has fewer.
bool ReadAt(const fs::path& file, std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) {
    FilePtr f = OpenRead(file);
    out.assign(n, 0);
    return f && _fseeki64(f.get(), static_cast<__int64>(offset), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, n, f.get()) == n;
}

// What a file's own structure declares, read before WIC sees it: Wine's decoders decode at once and
// trust the header (a JPEG claiming 60000 x 60000 overflows Wine's buffer and crashes), so the pixel
// budget is applied first, from these sizes.
struct Declared {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    int orientation = 1;
};

// A JPEG's segments up to its first scan (for the shared EXIF reader and the frame's size); then whether
// the end marker follows the scan, and whether the entropy-coded data between them can hold the blocks
// the frame declares. Entropy-coded data stuffs every 0xFF, so the first FF D9 after the scan's start is
// the end marker (an EXIF thumbnail's own lies before it). Huffman codes take at least one bit, so each
// 8 x 8 block of each component costs at least a bit in the scan that first codes it: less data than
// that is a header that promises more than the file holds, which WIC decodes without an error (the rest
// grey). Stray bytes before a marker are skipped, as libjpeg does.
bool ReadJpeg(const fs::path& file, std::uint64_t size, Declared& declared) {
    FilePtr f = OpenRead(file);
    if (!f) {
        return false;
    }
    FileReader reader(std::move(f));
    std::vector<std::uint8_t> headers = {0xFF, 0xD8};
    std::uint8_t two[2];
    if (!reader.Read(two, 2)) {
        return false;
    }
    std::uint64_t at = 2;
    std::uint64_t blocks = 0;
    bool huffman = true;
    for (;;) {
        int c = reader.Get();
        for (; c >= 0 && c != 0xFF; c = reader.Get()) {  // stray bytes
            ++at;
        }
        int marker = reader.Get();
        at += 2;
        for (; marker == 0xFF; marker = reader.Get()) {  // fill bytes
            ++at;
        }
        if (c < 0 || marker < 0) {
            return false;
        }
        if (marker == 0xDA) {
            break;
        }
        std::uint8_t m[4] = {0xFF, static_cast<std::uint8_t>(marker), 0, 0};
        if (!reader.Read(m + 2, 2)) {
            return false;
        }
        const std::size_t length = Read16(m + 2, false);
        if (length < 2 || headers.size() + length > (16u << 20)) {
            return false;
        }
        const std::size_t old = headers.size();
        headers.insert(headers.end(), m, m + 4);
        headers.resize(old + 2 + length);
        std::uint8_t* payload = headers.data() + old + 4;
        if (!reader.Read(payload, length - 2)) {
            return false;
        }
        at += length;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 8 || length - 8 < static_cast<std::size_t>(payload[5]) * 3) {
                return false;
            }
            declared.height = Read16(payload + 1, false);
            declared.width = Read16(payload + 3, false);
            huffman = marker < 0xC9;
            unsigned hMax = 1, vMax = 1;
            const unsigned components = payload[5];
            for (unsigned k = 0; k < components; ++k) {
                hMax = std::max(hMax, static_cast<unsigned>(payload[7 + k * 3] >> 4));
                vMax = std::max(vMax, static_cast<unsigned>(payload[7 + k * 3] & 15));
            }
            blocks = 0;
            for (unsigned k = 0; k < components; ++k) {
                const unsigned hs = payload[7 + k * 3] >> 4, vs = payload[7 + k * 3] & 15;
                const std::uint64_t cw = (declared.width * hs + hMax - 1) / hMax;
                const std::uint64_t ch = (declared.height * vs + vMax - 1) / vMax;
                blocks += ((cw + 7) / 8) * ((ch + 7) / 8);
            }
        }
    }
    if (declared.width == 0 || declared.height == 0) {
        return false;  // no frame before the scan, or a height left to a DNL marker
    }
    declared.orientation = ScanJpegMarkers(headers.data(), headers.size()).orientation;
    // The end marker, looked for backwards from the end: usually in the last block.
    constexpr std::size_t kBlock = 1 << 16;
    std::vector<std::uint8_t> block;
    std::uint64_t end = size;
    while (end > at) {
        const std::uint64_t start = end - std::min<std::uint64_t>(end - at, kBlock);
        // One byte of overlap, so that a marker across two blocks is seen.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end + 1, size) - start);
        if (!ReadAt(file, start, n, block)) {
            return false;
        }
        for (std::size_t i = n - 1; i > 0; --i) {
            if (block[i - 1] == 0xFF && block[i] == 0xD9) {
                const std::uint64_t data = start + i - 1 - at;
                return !huffman || data * 8 >= blocks;
            }
        }
        end = start;
    }
    return false;
}

// A TIFF's first directory: its orientation, and whether every strip or tile lies within the file.
bool ReadTiff(const fs::path& file, std::uint64_t size, Declared& declared) {
    std::vector<std::uint8_t> head;
    if (!ReadAt(file, 0, 8, head)) {
        return false;
    }
    const bool little = head[0] == 'I';
    if (Read16(head.data() + 2, little) != 42) {
        return false;  // BigTIFF: Windows' decoder does not read it
    }
    const std::uint32_t ifd = Read32(head.data() + 4, little);
    std::vector<std::uint8_t> count;
    if (!ReadAt(file, ifd, 2, count)) {
        return false;
    }
    const unsigned entries = Read16(count.data(), little);
    std::vector<std::uint8_t> table;
    if (!ReadAt(file, ifd + 2ull, static_cast<std::size_t>(entries) * 12, table)) {
        return false;
    }
    // The directory alone, moved to offset 8, is what the shared orientation reader takes.
    std::vector<std::uint8_t> alone(head.begin(), head.end());
    const std::uint8_t eight[4] = {static_cast<std::uint8_t>(little ? 8 : 0), 0, 0,
                                   static_cast<std::uint8_t>(little ? 0 : 8)};
    std::memcpy(alone.data() + 4, eight, 4);
    alone.insert(alone.end(), count.begin(), count.end());
    alone.insert(alone.end(), table.begin(), table.end());
    declared.orientation = TiffOrientation(alone.data(), alone.size());

    // The values of one tag: inline when they fit in four bytes, else at the offset given.
    auto values = [&](unsigned tag, std::vector<std::uint64_t>& out) {
        out.clear();
        for (unsigned i = 0; i < entries; ++i) {
            const std::uint8_t* e = table.data() + static_cast<std::size_t>(i) * 12;
            if (Read16(e, little) != tag) {
                continue;
            }
            const unsigned type = Read16(e + 2, little);
            const std::uint32_t n = Read32(e + 4, little);
            const std::size_t width = type == 3 ? 2 : (type == 4 ? 4 : 0);
            if (width == 0 || n == 0 || n > (1u << 24)) {
                return false;
            }
            std::vector<std::uint8_t> raw;
            if (n * width <= 4) {
                raw.assign(e + 8, e + 12);
            } else if (!ReadAt(file, Read32(e + 8, little), n * width, raw)) {
                return false;
            }
            for (std::uint32_t k = 0; k < n; ++k) {
                out.push_back(width == 2 ? Read16(raw.data() + k * 2, little)
                                         : Read32(raw.data() + k * 4, little));
            }
            return true;
        }
        return false;
    };
    std::vector<std::uint64_t> offsets, counts, width, height;
    if (!values(256, width) || !values(257, height)) {
        return false;
    }
    declared.width = width[0];
    declared.height = height[0];
    if (!((values(273, offsets) && values(279, counts)) || (values(324, offsets) && values(325, counts))) ||
        offsets.size() != counts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] > size || counts[i] > size - offsets[i]) {
            return false;
        }
    }
    return true;
}

// A PNG's size from its header chunk, which must come first.
bool ReadPng(const fs::path& file, Declared& declared) {
    std::vector<std::uint8_t> head;
    if (!ReadAt(file, 0, 24, head) || std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
        return false;
    }
    declared.width = Read32(head.data() + 16, false);
    declared.height = Read32(head.data() + 20, false);
    return true;
}

// A GIF's size: the larger of its screen and its first image (Wine allocates the image as declared).
bool ReadGif(const fs::path& file, Declared& declared) {
    FilePtr f = OpenRead(file);
    if (!f) {
        return false;
    }
    FileReader reader(std::move(f));
    std::uint8_t screen[13];
    if (!reader.Read(screen, sizeof screen)) {
        return false;
    }
    declared.width = Read16(screen + 6, true);
    declared.height = Read16(screen + 8, true);
    if ((screen[10] & 0x80) != 0) {
        std::vector<std::uint8_t> table(3u << ((screen[10] & 7) + 1));
        if (!reader.Read(table.data(), table.size())) {
            return false;
        }
    }
    for (;;) {
        const int introducer = reader.Get();
        if (introducer == 0x2C) {
            std::uint8_t image[9];
            if (!reader.Read(image, sizeof image)) {
                return false;
            }
            declared.width = std::max<std::uint64_t>(declared.width, Read16(image + 4, true));
            declared.height = std::max<std::uint64_t>(declared.height, Read16(image + 6, true));
            return true;
        }
        if (introducer != 0x21 || reader.Get() < 0) {
            return false;  // no image, or something that is no extension
        }
        for (int n = reader.Get(); n != 0; n = reader.Get()) {  // the extension's sub-blocks
            std::uint8_t skip[255];
            if (n < 0 || !reader.Read(skip, static_cast<std::size_t>(n))) {
                return false;
            }
        }
    }
}

// Whether the file ends as its format says: PNG with its IEND chunk, GIF with its trailer.
bool EndsWith(const fs::path& file, std::uint64_t size, const std::uint8_t* tail, std::size_t n) {
    std::vector<std::uint8_t> last;
    return size >= n && ReadAt(file, size - n, n, last) && std::memcmp(last.data(), tail, n) == 0;
}

// An uncompressed BMP must hold all its rows; an RLE one must stay within its data until its end.
bool BmpComplete(const std::vector<std::uint8_t>& b, Declared& declared) {
    if (b.size() < 26) {
        return false;
    }
    const std::uint32_t offset = Read32(b.data() + 10, true);
    const std::uint32_t header = Read32(b.data() + 14, true);
    std::uint64_t width = 0, height = 0;
    unsigned bits = 0, compression = 0;
    if (header == 12) {
        width = Read16(b.data() + 18, true);
        height = Read16(b.data() + 20, true);
        bits = Read16(b.data() + 24, true);
    } else if (header >= 40 && b.size() >= 54) {
        width = Read32(b.data() + 18, true);
        const std::int32_t h = static_cast<std::int32_t>(Read32(b.data() + 22, true));
        height = h < 0 ? 0ull - static_cast<std::int64_t>(h) : static_cast<std::uint64_t>(h);
        bits = Read16(b.data() + 28, true);
        compression = Read32(b.data() + 30, true);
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
    WicDecoder(fs::path file, const GUID& container, int width, int height, int orientation)
        : file_(std::move(file)),
          container_(container),
          width_(width),
          height_(height),
          orientation_(orientation) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return orientation_; }

    bool Decode(int minWidth, int minHeight, RowSink& sink) override {
        return Run(minWidth, minHeight, nullptr, sink);
    }

    // Only the window's pixels are asked of WIC (CopyPixels with its rectangle), and no row below it.
    bool DecodeWindow(const Window& window, RowSink& sink) override { return Run(0, 0, &window, sink); }

  private:
    bool Run(int minWidth, int minHeight, const Window* window, RowSink& sink) {
        ComScope com;
        if (!com.ok()) {
            return false;
        }
        Com<IWICImagingFactory> factory;
        Com<IWICBitmapDecoder> decoder;
        Com<IWICBitmapFrameDecode> frame;
        if (!OpenFrame(file_, container_, factory, decoder, frame)) {
            return false;
        }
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
        if (window == nullptr && IsEqualGUID(container_, GUID_ContainerFormatJpeg) && minWidth > 0 &&
            minHeight > 0) {
            const Scaled scaled = DecodeScaled(frame.get(), minWidth, minHeight, sink);
            if (scaled != Scaled::NotOffered) {
                return scaled == Scaled::Done;
            }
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

    enum class Scaled { NotOffered, Done, Failed };

    // A JPEG decoded at a reduced size (DCT scaling: 1/2, 1/4 or 1/8) where WIC offers one that still
    // covers the target. NotOffered leaves the sink untouched, for the full decode.
    static Scaled DecodeScaled(IWICBitmapFrameDecode* frame, int minWidth, int minHeight, RowSink& sink) {
        Com<SourceTransform> transform;
        if (FAILED(frame->QueryInterface(kIidSourceTransform, reinterpret_cast<void**>(transform.Out())))) {
            return Scaled::NotOffered;  // Wine's decoder offers none
        }
        UINT fullW = 0, fullH = 0;
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        if (FAILED(frame->GetSize(&fullW, &fullH)) || FAILED(transform->GetClosestPixelFormat(&format)) ||
            !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
            return Scaled::NotOffered;
        }
        // The strongest reduction whose size, as the decoder rounds it, is still at least the target.
        UINT w = 0, h = 0;
        for (UINT denominator : {8u, 4u, 2u}) {
            UINT cw = (fullW + denominator - 1) / denominator;
            UINT ch = (fullH + denominator - 1) / denominator;
            if (cw < static_cast<UINT>(minWidth) || ch < static_cast<UINT>(minHeight) ||
                FAILED(transform->GetClosestSize(&cw, &ch))) {
                continue;
            }
            if (cw >= static_cast<UINT>(minWidth) && ch >= static_cast<UINT>(minHeight) && cw < fullW &&
                ch < fullH) {
                w = cw;
                h = ch;
                break;
            }
        }
        if (w == 0) {
            return Scaled::NotOffered;
        }
        const bool done = Bands(Window{0, 0, static_cast<int>(w), static_cast<int>(h)}, 3, sink,
                                [&](const WICRect& rect, UINT stride, UINT size, BYTE* out) {
                                    WICPixelFormatGUID asked = GUID_WICPixelFormat24bppBGR;
                                    return transform->CopyPixels(
                                        &rect, w, h, &asked, WICBitmapTransformRotate0, stride, size, out);
                                });
        return done ? Scaled::Done : Scaled::Failed;
    }

    fs::path file_;
    GUID container_;
    int width_;
    int height_;
    int orientation_;
};

}  // namespace

std::unique_ptr<Decoder> OpenPlatformDecoder(const fs::path& file, const char* format,
                                             std::vector<std::uint8_t>& bytes) {
    const GUID* container = ContainerFor(format);
    if (container == nullptr) {
        return nullptr;
    }
    const std::uint64_t size = SizeOf(file);
    Declared declared;
    bool complete = false;
    if (std::strcmp(format, "JPEG") == 0) {
        complete = ReadJpeg(file, size, declared);
    } else if (std::strcmp(format, "TIFF") == 0) {
        complete = ReadTiff(file, size, declared);
    } else if (std::strcmp(format, "PNG") == 0) {
        const std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        complete = ReadPng(file, declared) && EndsWith(file, size, iend, sizeof iend);
    } else if (std::strcmp(format, "GIF") == 0) {
        const std::uint8_t trailer[] = {0x3B};
        complete = ReadGif(file, declared) && EndsWith(file, size, trailer, sizeof trailer);
    } else {
        complete = BmpComplete(bytes, declared);
    }
    if (!complete || declared.width == 0 || declared.height == 0 ||
        declared.width * declared.height > kMaxHeaderPixels) {
        return nullptr;
    }
    ComScope com;
    if (!com.ok()) {
        return nullptr;
    }
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (!OpenFrame(file, *container, factory, decoder, frame) || FAILED(frame->GetSize(&w, &h)) || w == 0 ||
        h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        return nullptr;
    }
    return std::make_unique<WicDecoder>(file, *container, static_cast<int>(w), static_cast<int>(h),
                                        declared.orientation);
}

}  // namespace gravlet
