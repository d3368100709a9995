// Targa read here, streamed from the file row by row: types 1 and 9 (8-bit indices into a colour map of
// 15, 16, 24 or 32 bits an entry, starting at any index), 2 and 10 (15, 16, 24 and 32 bits), 3 and 11
// (8-bit grey, and 16-bit grey with 8 bits of alpha), from any of the four origins. Variants outside that
// (interleaving, other pixel depths) are left to the platform's codecs. Alpha follows the header's
// attribute bits: 32-bit pixels (or map entries) with 8 of them and 16-bit pixels with one are flattened
// onto black; pixels that declare none are opaque whatever their spare bits hold. 15-bit pixels have no
// alpha bit, whatever their attribute bits say.
#include <algorithm>
#include <cstring>

#include "gravlet/Decoder.h"

namespace gravlet {
namespace {

// Assembled byte by byte, so host byte order and alignment don't matter: 0x34, 0x12 gives 0x1234.
unsigned Le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Repeats the top bits in the low ones so that the range is filled: 31 becomes 255 and 16 becomes
// 132. v must be at most 31, which the callers ensure by masking.
std::uint8_t Widen5(unsigned v) {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

struct TgaHeader {
    int type = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int alphaBits = 0;
    bool topDown = false;
    bool rightToLeft = false;
    std::uint32_t skip = 0;  // image id and any colour map before the pixels
    unsigned mapFirst = 0;   // types 1 and 9: the index of the map's first entry
    unsigned mapLength = 0;
    unsigned mapDepth = 0;
};

// A map entry or a pixel of 15 or 16 bits (5-5-5, alpha in the top bit when alpha counts), 24 or 32 bits
// (alpha in the fourth byte when it counts) as B, G, R, alpha laid over black.
void ToBgr(const std::uint8_t* s, int depth, bool alpha, std::uint8_t* d) {
    if (depth <= 16) {
        const unsigned v = Le16(s);
        const bool clear = alpha && (v & 0x8000) == 0;
        d[0] = clear ? 0 : Widen5(v & 0x1F);
        d[1] = clear ? 0 : Widen5((v >> 5) & 0x1F);
        d[2] = clear ? 0 : Widen5((v >> 10) & 0x1F);
        return;
    }
    const unsigned a = depth == 32 && alpha ? s[3] : 255u;
    for (int c = 0; c < 3; ++c) {
        d[c] = static_cast<std::uint8_t>((s[c] * a + 127) / 255);
    }
}

class TgaDecoder : public Decoder {
  public:
    TgaDecoder(std::filesystem::path file, const TgaHeader& header) : file_(std::move(file)), h_(header) {}

    int StoredWidth() const override { return h_.width; }
    int StoredHeight() const override { return h_.height; }
    int Orientation() const override { return 1; }

    bool Decode(int, int, RowSink& sink) override {
        FilePtr f = OpenRead(file_);
        if (!f) {
            return false;
        }
        auto reader = std::make_unique<FileReader>(std::move(f));
        std::vector<std::uint8_t> skipped(h_.skip);
        if (!reader->Read(skipped.data(), skipped.size())) {
            return false;
        }
        const bool mapped = h_.type == 1 || h_.type == 9;
        std::vector<std::uint8_t> map;
        if (mapped) {
            const std::size_t entryBytes = (h_.mapDepth + 7) / 8;
            const std::uint8_t* entry = skipped.data() + (h_.skip - h_.mapLength * entryBytes);
            map.assign(static_cast<std::size_t>(h_.mapLength) * 3, 0);
            const bool alpha = h_.mapDepth == 32 ? h_.alphaBits == 8 : h_.mapDepth == 16 && h_.alphaBits == 1;
            for (std::size_t i = 0; i < h_.mapLength; ++i, entry += entryBytes) {
                ToBgr(entry, static_cast<int>(h_.mapDepth), alpha, &map[i * 3]);
            }
        }
        if (!sink.Begin(h_.width, h_.height, !h_.topDown)) {
            return false;
        }
        const std::size_t bytesPerPixel = static_cast<std::size_t>(h_.depth + 7) / 8;
        const std::size_t width = static_cast<std::size_t>(h_.width);
        std::vector<std::uint8_t> raw(width * bytesPerPixel);
        std::vector<std::uint8_t> row(width * 3);
        const bool rle = h_.type >= 9;
        // A run may go on into the next row; what is left of it is carried over.
        std::size_t runLeft = 0;
        bool repeating = false;
        std::uint8_t pixel[4] = {};
        for (int y = 0; y < h_.height; ++y) {
            if (!rle) {
                if (!reader->Read(raw.data(), raw.size())) {
                    return false;
                }
            } else {
                for (std::size_t x = 0; x < width; ++x) {
                    if (runLeft == 0) {
                        const int packet = reader->Get();
                        if (packet < 0) {
                            return false;
                        }
                        runLeft = static_cast<std::size_t>(packet & 0x7F) + 1;
                        repeating = (packet & 0x80) != 0;
                        if (repeating && !reader->Read(pixel, bytesPerPixel)) {
                            return false;
                        }
                    }
                    if (!repeating && !reader->Read(pixel, bytesPerPixel)) {
                        return false;
                    }
                    std::memcpy(&raw[x * bytesPerPixel], pixel, bytesPerPixel);
                    --runLeft;
                }
            }
            if (!Convert(raw.data(), row.data(), map)) {
                return false;
            }
            if (h_.rightToLeft) {
                for (std::size_t l = 0, r = width - 1; l < r; ++l, --r) {
                    std::swap_ranges(&row[l * 3], &row[l * 3] + 3, &row[r * 3]);
                }
            }
            sink.Row(row.data());
            if (sink.Enough()) {
                break;
            }
        }
        return true;
    }

  private:
    bool Convert(const std::uint8_t* s, std::uint8_t* d, const std::vector<std::uint8_t>& map) const {
        const std::size_t width = static_cast<std::size_t>(h_.width);
        switch (h_.type == 1 || h_.type == 9 ? 1 : (h_.type == 3 || h_.type == 11 ? 3 : h_.depth)) {
            case 1:
                for (std::size_t x = 0; x < width; ++x, d += 3) {
                    const std::size_t i = s[x] - std::size_t{h_.mapFirst};
                    if (s[x] < h_.mapFirst || i >= h_.mapLength) {
                        return false;  // an index outside the colour map
                    }
                    std::memcpy(d, &map[i * 3], 3);
                }
                return true;
            case 3:
                if (h_.depth == 16) {  // grey then alpha, laid over black
                    for (std::size_t x = 0; x < width; ++x, s += 2, d += 3) {
                        d[0] = d[1] = d[2] = static_cast<std::uint8_t>((s[0] * s[1] + 127) / 255);
                    }
                    return true;
                }
                for (std::size_t x = 0; x < width; ++x, d += 3) {
                    d[0] = d[1] = d[2] = s[x];
                }
                return true;
            case 24:
                std::memcpy(d, s, width * 3);
                return true;
            case 32:
                for (std::size_t x = 0; x < width; ++x, s += 4, d += 3) {
                    ToBgr(s, 32, h_.alphaBits == 8, d);
                }
                return true;
            default:  // 15 and 16
                for (std::size_t x = 0; x < width; ++x, s += 2, d += 3) {
                    ToBgr(s, 16, h_.depth == 16 && h_.alphaBits == 1, d);
                }
                return true;
        }
    }

    std::filesystem::path file_;
    TgaHeader h_;
};

}  // namespace

std::unique_ptr<Decoder> OpenTgaDecoder(const std::filesystem::path& file, std::uint64_t size) {
    FilePtr f = OpenRead(file);
    std::uint8_t b[18];
    if (!f || std::fread(b, 1, sizeof b, f.get()) != sizeof b) {
        return nullptr;
    }
    TgaHeader h;
    const unsigned idLength = b[0];
    const unsigned mapType = b[1];
    h.type = b[2];
    h.mapFirst = Le16(b + 3);
    h.mapLength = Le16(b + 5);
    h.mapDepth = b[7];
    const unsigned mapDepth = h.mapDepth;
    h.width = static_cast<int>(Le16(b + 12));
    h.height = static_cast<int>(Le16(b + 14));
    h.depth = b[16];
    const unsigned descriptor = b[17];
    h.alphaBits = static_cast<int>(descriptor & 0x0F);
    h.topDown = (descriptor & 0x20) != 0;
    h.rightToLeft = (descriptor & 0x10) != 0;
    if ((descriptor & 0xC0) != 0 || mapType > 1 || h.width == 0 || h.height == 0) {
        return nullptr;  // interleaved rows, or something odd: the platform's codecs
    }
    const bool mapped = h.type == 1 || h.type == 9;
    const bool grey = h.type == 3 || h.type == 11;
    const bool truecolour = h.type == 2 || h.type == 10;
    if (mapped) {
        if (mapType != 1 || h.depth != 8 || h.mapLength == 0) {
            return nullptr;
        }
    } else if (grey) {
        if (!(h.depth == 8 && h.alphaBits == 0) && !(h.depth == 16 && h.alphaBits == 8)) {
            return nullptr;
        }
    } else if (!truecolour || !((h.depth == 24 && h.alphaBits == 0) ||
                                (h.depth == 32 && (h.alphaBits == 0 || h.alphaBits == 8)) ||
                                (h.depth == 15 && h.alphaBits <= 1) || (h.depth == 16 && h.alphaBits <= 1))) {
        return nullptr;
    }
    std::uint64_t mapBytes = 0;
    if (mapType == 1) {
        if (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32) {
            return nullptr;
        }
        mapBytes = static_cast<std::uint64_t>(h.mapLength) * ((mapDepth + 7) / 8);
    }
    const std::uint64_t skip = 18 + idLength + mapBytes;
    if (skip > size) {
        return nullptr;
    }
    h.skip = static_cast<std::uint32_t>(skip);
    return std::make_unique<TgaDecoder>(file, h);
}

}  // namespace gravlet
