// JPEG through libjpeg-turbo: decoded straight at the smallest DCT scale that still covers the size
// asked for, which is most of the speed of a fitted photo.
#include <turbojpeg.h>

#include <memory>
#include <vector>

#include "gravlet/Decoder.h"

namespace gravlet {
namespace {

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

class JpegDecoder : public Decoder {
  public:
    JpegDecoder(std::vector<std::uint8_t> bytes, TjHandle handle, int width, int height, int colorspace)
        : bytes_(std::move(bytes)),
          handle_(std::move(handle)),
          width_(width),
          height_(height),
          colorspace_(colorspace),
          markers_(ScanJpegMarkers(bytes_.data(), bytes_.size())) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return markers_.orientation; }

    bool Decode(int minWidth, int minHeight, Bitmap& out) override {
        const tjscalingfactor factor = ChooseScale(minWidth, minHeight);
        const int w = TJSCALED(width_, factor);
        const int h = TJSCALED(height_, factor);
        if (!Allocate(out, w, h)) {
            return false;
        }
        const bool cmyk = colorspace_ == TJCS_CMYK || colorspace_ == TJCS_YCCK;
        // Any warning (a truncated or corrupt stream) fails the decode: a grey half-picture is not a
        // wallpaper.
        const int flags = TJFLAG_STOPONWARNING;
        if (!cmyk) {
            return tjDecompress2(handle_.get(), bytes_.data(), static_cast<unsigned long>(bytes_.size()),
                                 out.bgr.data(), w, 0, h, TJPF_BGR, flags) == 0;
        }
        std::vector<std::uint8_t> cmykPixels;
        try {
            cmykPixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (tjDecompress2(handle_.get(), bytes_.data(), static_cast<unsigned long>(bytes_.size()),
                          cmykPixels.data(), w, 0, h, TJPF_CMYK, flags) != 0) {
            return false;
        }
        // With an Adobe segment the inks are stored inverted (the common writers' convention).
        const bool inverted = markers_.adobe;
        const std::uint8_t* s = cmykPixels.data();
        std::uint8_t* d = out.bgr.data();
        for (std::size_t i = 0, n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h); i < n;
             ++i, s += 4, d += 3) {
            const unsigned c = inverted ? s[0] : 255u - s[0];
            const unsigned m = inverted ? s[1] : 255u - s[1];
            const unsigned y = inverted ? s[2] : 255u - s[2];
            const unsigned k = inverted ? s[3] : 255u - s[3];
            d[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
            d[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            d[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        }
        return true;
    }

  private:
    // The smallest of libjpeg-turbo's factors (at most 1: never enlarge in the IDCT) that still gives at
    // least the size asked; decoding below it would lose detail the resampler cannot restore.
    tjscalingfactor ChooseScale(int minWidth, int minHeight) const {
        tjscalingfactor best{1, 1};
        if (minWidth <= 0 || minHeight <= 0) {
            return best;
        }
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; factors != nullptr && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom) {
                continue;
            }
            if (TJSCALED(width_, f) >= minWidth && TJSCALED(height_, f) >= minHeight &&
                static_cast<long long>(f.num) * best.denom < static_cast<long long>(best.num) * f.denom) {
                best = f;
            }
        }
        return best;
    }

    std::vector<std::uint8_t> bytes_;
    TjHandle handle_;
    int width_;
    int height_;
    int colorspace_;
    JpegMarkers markers_;
};

}  // namespace

std::unique_ptr<Decoder> OpenJpegDecoder(std::vector<std::uint8_t> bytes) {
    TjHandle handle(tjInitDecompress());
    if (!handle) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width,
                            &height, &subsampling, &colorspace) != 0) {
        return nullptr;
    }
    return std::make_unique<JpegDecoder>(std::move(bytes), std::move(handle), width, height, colorspace);
}

}  // namespace gravlet
