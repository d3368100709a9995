// PNG through libpng, streamed a row at a time into the sink: palette, grey, 16-bit and transparency
// (tRNS or an alpha channel) are expanded to 8-bit B, G, R, A by libpng, then the alpha is laid over black
// as for the other formats. Interlaced (Adam7) pictures need every pass in memory at once: they are read
// whole into one buffer, then handed over row by row. libpng reports errors by longjmp, so the functions
// that call it hold nothing with a destructor of its own between the setjmp and the calls.
#include <png.h>

#include <csetjmp>

#include "gravlet/codecs/libraries/Libraries.h"

namespace gravlet {
namespace {

// Ancillary chunks (text, profiles) may not make libpng allocate more than this.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// One libpng reader over an open file, freed with it.
class PngReader {
  public:
    explicit PngReader(FilePtr file) : file_(std::move(file)) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        if (png_ != nullptr) {
            info_ = png_create_info_struct(png_);
        }
    }
    ~PngReader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the header and sets the transforms to 8-bit BGRA. False on any error.
    bool Header(int& width, int& height) {
        if (png_ == nullptr || info_ == nullptr || !file_) {
            return false;
        }
        if (setjmp(png_jmpbuf(png_))) {
            return false;
        }
        png_init_io(png_, file_.get());
        png_set_chunk_malloc_max(png_, kMaxChunkBytes);
        png_read_info(png_, info_);
        const png_uint_32 w = png_get_image_width(png_, info_);
        const png_uint_32 h = png_get_image_height(png_, info_);
        if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu ||
            static_cast<std::uint64_t>(w) * h > kMaxHeaderPixels) {
            return false;
        }
        png_set_expand(png_);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xff, PNG_FILLER_AFTER);  // pictures without alpha are opaque
        png_set_bgr(png_);
        passes_ = png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        if (png_get_rowbytes(png_, info_) != static_cast<std::size_t>(w) * 4) {
            return false;
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }

    // The next row as 8-bit B, G, R, A into rgba (width * 4 bytes). False on any error, a cut-off file
    // included.
    bool NextRow(std::uint8_t* bgra) {
        if (setjmp(png_jmpbuf(png_))) {
            return false;
        }
        png_read_row(png_, bgra, nullptr);
        return true;
    }

    // Adam7: every pass over the whole picture (width * 4 bytes a row, row after row).
    bool AllPasses(std::uint8_t* bgra, std::size_t stride, int height) {
        if (setjmp(png_jmpbuf(png_))) {
            return false;
        }
        for (int pass = 0; pass < passes_; ++pass) {
            for (int y = 0; y < height; ++y) {
                png_read_row(png_, bgra + stride * static_cast<std::size_t>(y), nullptr);
            }
        }
        return true;
    }

    bool Interlaced() const { return passes_ > 1; }

  private:
    FilePtr file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    int passes_ = 1;
};

class PngDecoder : public Decoder {
  public:
    PngDecoder(std::filesystem::path file, int width, int height)
        : file_(std::move(file)), width_(width), height_(height) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return 1; }

    bool Decode(int, int, RowSink& sink) override {
        // Read again from the start; the file must still agree with its header.
        PngReader reader(OpenRead(file_));
        int width = 0;
        int height = 0;
        if (!reader.Header(width, height) || width != width_ || height != height_ ||
            !sink.Begin(width_, height_, false)) {
            return false;
        }
        const std::size_t w = static_cast<std::size_t>(width_);
        const bool whole = reader.Interlaced();
        bgra_.assign(w * 4 * (whole ? static_cast<std::size_t>(height_) : 1), 0);
        bgr_.resize(w * 3);
        if (whole && !reader.AllPasses(bgra_.data(), w * 4, height_)) {
            return false;
        }
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* row = bgra_.data() + (whole ? w * 4 * static_cast<std::size_t>(y) : 0);
            if (!whole && !reader.NextRow(bgra_.data())) {
                return false;
            }
            FlattenOverBlack(row, w, bgr_.data());
            sink.Row(bgr_.data());
            if (sink.Enough()) {
                break;
            }
        }
        return true;
    }

  private:
    std::filesystem::path file_;
    int width_;
    int height_;
    std::vector<std::uint8_t> bgra_;
    std::vector<std::uint8_t> bgr_;
};

}  // namespace

std::unique_ptr<Decoder> OpenPngDecoder(const std::filesystem::path& file) {
    PngReader reader(OpenRead(file));
    int width = 0;
    int height = 0;
    if (!reader.Header(width, height)) {
        return nullptr;
    }
    return std::make_unique<PngDecoder>(file, width, height);
}

}  // namespace gravlet
