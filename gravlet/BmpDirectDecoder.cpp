// Uncompressed 16- and 32-bit BMP (BI_RGB and BI_BITFIELDS) read here: GraphicsMagick widens 5-bit
// channels short of full scale (31 gives 253) and takes the unused fourth byte of 32-bit BI_RGB rows
// for alpha, which turns such pictures black.
#include <bit>
#include <cstring>

#include "gravlet/Decoder.h"
#include "ports/ByteOrder.h"

namespace gravlet {
namespace {

// A channel is read from a pixel by masking, shifting and widening to 8 bits. One left at its
// defaults has no bits and reads as 0.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // Scales by 255/max with rounding, so full scale stays full: a 5-bit 31 gives (31 * 255 + 15)
    // / 31 = 255, and 16 gives 4095 / 31 = 132. The product is taken in 64 bits because a wide
    // channel times 255 would overflow 32.
    std::uint8_t Get(std::uint32_t v) const {
        if (bits == 0) {
            return 0;
        }
        const std::uint32_t raw = (v & mask) >> shift;
        // Shifting a 32-bit value by 32 is undefined, so a mask of all 32 bits gets its maximum
        // directly.
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(raw) * 255 + max / 2) / max);
    }
};

// The lowest set bit gives the shift and the count of set bits the width: 0x03E0 gives shift 5 and
// 5 bits. A zero mask keeps bits at 0, which Get tests before it would divide by a zero maximum.
Channel MakeChannel(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask != 0) {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
    }
    return c;
}

class BmpDirectDecoder : public Decoder {
  public:
    BmpDirectDecoder(std::vector<std::uint8_t> bytes, int width, int height, bool topDown, int bits,
                     std::uint32_t offset, const std::uint32_t masks[3])
        : bytes_(std::move(bytes)),
          width_(width),
          height_(height),
          topDown_(topDown),
          bits_(bits),
          offset_(offset),
          r_(MakeChannel(masks[0])),
          g_(MakeChannel(masks[1])),
          b_(MakeChannel(masks[2])) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return 1; }

    bool Decode(int, int, RowSink& sink) override {
        // File rows are padded to whole 4-byte units: 3 pixels of 16 bits are 48 bits, and (48 +
        // 31) / 32 * 4 gives 8 bytes.
        const std::size_t stride = ((static_cast<std::size_t>(width_) * bits_ + 31) / 32) * 4;
        // The offset is compared first because the unsigned subtraction would wrap. Dividing what
        // remains by the stride counts the whole rows present without a product that could
        // overflow.
        if (offset_ > bytes_.size() ||
            (bytes_.size() - offset_) / stride < static_cast<std::size_t>(height_)) {
            return false;  // truncated
        }
        if (!sink.Begin(width_, height_, false)) {
            return false;
        }
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width_) * 3);
        for (int y = 0; y < height_; ++y) {
            // The sink gets rows top down, so a bottom-up file is read from its end: with height
            // 4, y = 0 takes file row 3.
            const int fileRow = topDown_ ? y : height_ - 1 - y;
            const std::uint8_t* src = bytes_.data() + offset_ + stride * static_cast<std::size_t>(fileRow);
            std::uint8_t* dst = row.data();
            for (int x = 0; x < width_; ++x, dst += 3) {
                const std::uint32_t v =
                    bits_ == 16 ? murello::ReadLe16(src + x * 2) : murello::ReadLe32(src + x * 4);
                dst[0] = b_.Get(v);
                dst[1] = g_.Get(v);
                dst[2] = r_.Get(v);
            }
            sink.Row(row.data());
            // A sink that needs no more rows ends the loop early, and that still counts as
            // success.
            if (sink.Enough()) {
                break;
            }
        }
        return true;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    int width_;
    int height_;
    bool topDown_;
    int bits_;
    std::uint32_t offset_;
    Channel r_, g_, b_;
};

}  // namespace

std::unique_ptr<Decoder> OpenBmpDirectDecoder(std::vector<std::uint8_t>& bytes) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header, so every fixed offset
    // read below lies inside the data.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        return nullptr;
    }
    const std::uint8_t* b = bytes.data();
    const std::uint32_t headerSize = murello::ReadLe32(b + 14);
    if (headerSize < 40 || headerSize > 124) {
        return nullptr;
    }
    const auto width = static_cast<std::int32_t>(murello::ReadLe32(b + 18));
    const auto height = static_cast<std::int32_t>(murello::ReadLe32(b + 22));
    const unsigned bits = murello::ReadLe16(b + 28);
    const std::uint32_t compression = murello::ReadLe32(b + 30);
    // A negative height marks rows stored top down. INT32_MIN is refused because its negation does
    // not fit an int.
    if ((bits != 16 && bits != 32) || (compression != 0 && compression != 3) || width <= 0 || height == 0 ||
        height == INT32_MIN) {
        return nullptr;  // everything else goes to the platform's codecs
    }
    std::uint32_t masks[3];
    if (compression == 0) {
        if (bits == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
        }
    } else {
        // Masks inside a V2+ header, or in the 12 bytes after a BITMAPINFOHEADER.
        const std::size_t at = 14 + 40;
        if (bytes.size() < at + 12) {
            return nullptr;
        }
        for (int i = 0; i < 3; ++i) {
            masks[i] = murello::ReadLe32(b + at + 4 * i);
        }
    }
    // A 16-bit pixel has no bits above 0xFFFF, so a mask reaching there cannot describe it.
    for (std::uint32_t m : masks) {
        if (bits == 16 && m > 0xFFFF) {
            return nullptr;
        }
    }
    const std::uint32_t offset = murello::ReadLe32(b + 10);
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(width) *
        static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    if (pixels > kMaxHeaderPixels) {
        return nullptr;
    }
    // The bytes are moved only here, after the last refusal, so a caller given null still holds
    // them for another decoder.
    return std::make_unique<BmpDirectDecoder>(std::move(bytes), width, height < 0 ? -height : height,
                                              height < 0, static_cast<int>(bits), offset, masks);
}

}  // namespace gravlet
