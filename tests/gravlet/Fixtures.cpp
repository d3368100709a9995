/*
 * Builds test pictures from formulas, encodes them byte by byte into BMP, PCX, TGA, GIF, TIFF, PAM
 * and PPM, and reads back and measures what a conversion wrote. A typical path runs from a Make
 * function through an encoder and WriteFile to the code being tested, then through ReadOutputBmp
 * to MaxDifference or Psnr. The encoders append to a growing byte vector through the small Put
 * helpers, and those that need sizes or offsets in a header work them out before writing it.
 * Nothing is kept between calls, so the same arguments give the same bytes. The encoders do not
 * check their input: indices, palettes and alpha must fit the chosen options.
 */
#include "Fixtures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixtures {
namespace {

// Keeps just the low eight bits, so callers may pass wider values without masking them first.
void Put8(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
}
// Low byte first, as BMP, PCX, TGA, GIF and the little-endian TIFF written here expect; 0x1234
// goes out as 34 12.
void Put16(Bytes& out, unsigned v) {
    Put8(out, v & 0xFF);
    Put8(out, (v >> 8) & 0xFF);
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Reads without a bounds check, so the caller must know that four bytes exist at the offset. The
// top byte is made unsigned before the shift because 24 places could push it into the sign bit of
// an int.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
unsigned Get16(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// A channel cut to `bits` (4 to 8) and widened back by repeating its top bits, as decoders commonly do.
std::uint8_t Widen(std::uint8_t value, int bits) {
    // With 5 bits, 200 becomes 25; shifted back that is 200, and its top bits add 25 >> 2 = 6,
    // giving 206. Repeating the bits maps 31 to 255 and 0 to 0, so white and black survive. Below
    // 4 bits the second shift would be negative.
    const unsigned v = value >> (8 - bits);
    return static_cast<std::uint8_t>((v << (8 - bits)) | (v >> (2 * bits - 8)));
}

// Places each channel where its mask says: the lowest set bit gives the shift and the number of
// set bits the precision. With the 5-5-5 masks, {255, 128, 0} gives 31 << 10 plus 16 << 5, which
// is 0x7E00. Each mask must be one contiguous group of at most 8 bits. Alpha is fully opaque and
// is stored only if its mask is not zero.
std::uint32_t PackMasked(const Rgb& c, const std::uint32_t masks[4]) {
    const std::uint8_t channel[4] = {c.r, c.g, c.b, 255};
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (masks[i] == 0) {
            continue;
        }
        const int shift = std::countr_zero(masks[i]);
        const int bits = std::popcount(masks[i]);
        v |= (static_cast<std::uint32_t>(channel[i]) >> (8 - bits)) << shift;
    }
    return v;
}

// A count byte of zero is an escape in BMP run-length data, and a second zero means end of line.
void RleEndLine(Bytes& out) {
    Put8(out, 0);
    Put8(out, 0);
}

// Writes one row as runs (count, value) and literal stretches (0, count, values). The row 5 5 5 7
// 8 9 becomes 03 05, then 00 03 07 08 09 00, where the last zero is padding. Runs and stretches
// stop at 255 because the count is one byte.
void Rle8Row(Bytes& out, const std::vector<std::uint8_t>& row) {
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 255) {
            ++run;
        }
        if (run >= 2) {
            Put8(out, static_cast<unsigned>(run));
            Put8(out, row[i]);
            i += run;
            continue;
        }
        std::size_t n = 1;  // literal stretch up to the next pair
        // row[i] is known not to start a pair, so the stretch begins at 1 and grows until the next
        // two values are equal. Those are left for the run branch, which stores them in less
        // space.
        while (i + n < row.size() && n < 255 && !(i + n + 1 < row.size() && row[i + n] == row[i + n + 1])) {
            ++n;
        }
        // After the zero escape, the values 0, 1 and 2 mean end of line, end of bitmap and a
        // position jump, so a literal stretch needs at least 3 values. Shorter ones are written as
        // runs of length 1.
        if (n >= 3) {
            Put8(out, 0);
            Put8(out, static_cast<unsigned>(n));
            for (std::size_t k = 0; k < n; ++k) {
                Put8(out, row[i + k]);
            }
            // Literal stretches are aligned to 16 bits, so an odd number of bytes gets one more;
            // without it a decoder would lose its place.
            if (n % 2 != 0) {
                Put8(out, 0);
            }
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                Put8(out, 1);
                Put8(out, row[i + k]);
            }
        }
        i += n;
    }
}

// The same scheme as Rle8Row, with counts in pixels and two pixels to a byte. The row 1 2 3 4 5
// becomes 00 05 12 34 50 00. Indices must be below 16, or they would spill into the neighbouring
// half of the byte.
void Rle4Row(Bytes& out, const std::vector<std::uint8_t>& row) {
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 255) {
            ++run;
        }
        if (run >= 2) {
            Put8(out, static_cast<unsigned>(run));
            // A decoder alternates between the two halves of this byte along the run, so both hold
            // the same index.
            Put8(out, (row[i] << 4) | row[i]);
            i += run;
            continue;
        }
        std::size_t n = 1;
        while (i + n < row.size() && n < 255 && !(i + n + 1 < row.size() && row[i + n] == row[i + n + 1])) {
            ++n;
        }
        if (n >= 3) {
            Put8(out, 0);
            Put8(out, static_cast<unsigned>(n));
            const std::size_t bytes = (n + 1) / 2;
            for (std::size_t k = 0; k < bytes; ++k) {
                const unsigned hi = row[i + 2 * k];
                const unsigned lo = (2 * k + 1 < n) ? row[i + 2 * k + 1] : 0;
                Put8(out, (hi << 4) | lo);
            }
            // The padding depends on the number of bytes, not pixels: 5 pixels take 3 bytes and
            // need a pad byte, while 7 take 4 and need none.
            if (bytes % 2 != 0) {
                Put8(out, 0);
            }
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                Put8(out, 1);
                // A run of one pixel uses just the upper half of the byte.
                Put8(out, row[i + k] << 4);
            }
        }
        i += n;
    }
}

// A byte with its top two bits set is a count, whose low six bits limit a run to 63. A single
// value of 0xC0 or more therefore also needs a count in front: 5 5 200 7 becomes C2 05 C1 C8 07.
// The caller passes one scan line at a time, so runs can cross from plane to plane but not from
// row to row.
void PcxRle(Bytes& out, const Bytes& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t run = 1;
        while (i + run < line.size() && line[i + run] == line[i] && run < 63) {
            ++run;
        }
        if (run > 1 || line[i] >= 0xC0) {
            Put8(out, 0xC0 | static_cast<unsigned>(run));
        }
        Put8(out, line[i]);
        i += run;
    }
}

}  // namespace

// Looks each index up without a range check, so the indices must all lie inside the palette.
Picture Indexed::ToPicture() const {
    Picture p{width, height, {}};
    for (std::uint8_t i : index) {
        p.pixels.push_back(palette[i]);
    }
    return p;
}

// Makes a repeatable palette and index pattern. The multipliers are odd, so up to 256 entries have
// distinct colours even after wrapping to a byte. colours must be from 1 to 256: zero would divide
// by zero below, and more would not fit a byte index.
Indexed MakeIndexed(int width, int height, int colours) {
    Indexed out{width, height, {}, {}};
    for (int i = 0; i < colours; ++i) {
        out.palette.push_back({static_cast<std::uint8_t>(i * 67 + 13), static_cast<std::uint8_t>(i * 151 + 7),
                               static_cast<std::uint8_t>(i * 29 + 101)});
    }
    // Two colours are replaced by plain black and white.
    if (colours == 2) {
        out.palette = {{0, 0, 0}, {255, 255, 255}};
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The sum is never negative, so the remainder is a valid palette index. At x = 3, y =
            // 1 it is 21 + 3 + 3 + 1 = 28, which stays 28 with 200 colours and becomes 12 with 16.
            const int v = x * 7 + y * 3 + (x * y) % 5 + (x > y ? 1 : 0) + (x < 3 && y < 2 ? 5 : 0);
            out.index.push_back(static_cast<std::uint8_t>(v % colours));
        }
    }
    return out;
}

// The channels wrap at 256, which gives sharp jumps: at x = 40, y = 0 red is 280 - 256 = 24. Such
// detail suits exact comparison after lossless formats and shows swapped channels or shifted rows.
Picture MakeTrueColour(int width, int height) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.pixels.push_back({static_cast<std::uint8_t>(x * 7 + y),
                                static_cast<std::uint8_t>(y * 11 + x * x),
                                static_cast<std::uint8_t>((x ^ y) * 5)});
        }
    }
    return p;
}

// Red runs from 0 to 255 across and green from 0 to 255 down, both reaching the end exactly at the
// last pixel, while blue rises from 60 to just under 180. Width and height must be at least 2,
// since the ramps divide by one less than each. The same ramp at another size can serve as the
// ideal result of a resampling.
Picture MakeSmooth(int width, int height) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.pixels.push_back({static_cast<std::uint8_t>(255 * x / (width - 1)),
                                static_cast<std::uint8_t>(255 * y / (height - 1)),
                                static_cast<std::uint8_t>(60 + 120 * (x + 2 * y) / (width + 2 * height))});
        }
    }
    return p;
}

// Builds the pixels as a file would store them so that a viewer applying the orientation shows the
// given picture. Each stored position is mapped back to the shown one. For orientation 6 and a 3 x
// 2 picture the stored size is 2 x 3, and stored (0, 0) is taken from shown (2, 0), the top right
// corner.
Picture StoredFor(const Picture& shown, int orientation) {
    const int w = shown.width;
    const int h = shown.height;
    // Orientations 5 to 8 exchange rows and columns, so the stored width is the shown height.
    const bool swap = orientation >= 5;
    Picture stored{swap ? h : w, swap ? w : h, {}};
    stored.pixels.resize(shown.pixels.size());
    for (int sy = 0; sy < stored.height; ++sy) {
        for (int sx = 0; sx < stored.width; ++sx) {
            int x = sx;
            int y = sy;
            switch (orientation) {
                case 2:
                    x = w - 1 - sx;
                    break;  // mirrored
                case 3:
                    x = w - 1 - sx;
                    y = h - 1 - sy;
                    break;  // upside down
                case 4:
                    y = h - 1 - sy;
                    break;  // mirrored vertically
                case 5:
                    x = sy;
                    y = sx;
                    break;  // transposed
                case 6:
                    x = w - 1 - sy;
                    y = sx;
                    break;  // shown after a quarter turn clockwise
                case 7:
                    x = w - 1 - sy;
                    y = h - 1 - sx;
                    break;  // transversed
                case 8:
                    x = sy;
                    y = h - 1 - sx;
                    break;  // shown after a quarter turn anticlockwise
                default:
                    break;
            }
            stored.At(sx, sy) = shown.At(x, y);
        }
    }
    return stored;
}

// Binary mode keeps Windows from turning 0x0A bytes into line ends. A stream that has failed, for
// example because the folder is missing, throws, so a test stops there instead of going on without
// its fixture.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A file that cannot be opened gives an empty vector and no error; ReadOutputBmp then reports it
// as having 0 bytes.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Gives the picture expected back from a format with fewer bits per channel, such as 5, 6 and 5.
// Each count must be from 4 to 8, and 8 leaves the channel as it is.
Picture Quantise(const Picture& picture, int redBits, int greenBits, int blueBits) {
    Picture out = picture;
    for (Rgb& c : out.pixels) {
        c = {Widen(c.r, redBits), Widen(c.g, greenBits), Widen(c.b, blueBits)};
    }
    return out;
}

// Encodes the pixel data first, because its size goes into the headers. Up to 8 bits the picture
// comes from indexed, above that from picture, and the other argument may be empty. The run-length
// branch stores rows bottom-up whatever topDown says, while the header's height sign follows the
// option, so the two should not be combined.
Bytes EncodeBmp(const Indexed& indexed, const Picture& picture, const BmpOptions& o) {
    const bool palette = o.bits <= 8;
    const int w = palette ? indexed.width : picture.width;
    const int h = palette ? indexed.height : picture.height;
    Bytes data;
    auto rowOrder = [&](int i) { return o.topDown ? i : h - 1 - i; };
    if (o.compression == BmpCompression::Rle8 || o.compression == BmpCompression::Rle4) {
        for (int i = 0; i < h; ++i) {
            const int y = h - 1 - i;  // RLE bitmaps are bottom-up
            std::vector<std::uint8_t> row(indexed.index.begin() + static_cast<std::ptrdiff_t>(y) * w,
                                          indexed.index.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
            (o.compression == BmpCompression::Rle8 ? Rle8Row : Rle4Row)(data, row);
            // The end-of-bitmap code can follow the last row directly or after an end-of-line
            // code; the option chooses which form is written.
            if (i + 1 < h || o.rleLastEol) {
                RleEndLine(data);
            }
        }
        Put8(data, 0);
        Put8(data, 1);  // end of bitmap
    } else {
        // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, so (120 + 31) /
        // 32 * 4 gives 16 bytes.
        const std::size_t stride = ((static_cast<std::size_t>(w) * o.bits + 31) / 32) * 4;
        for (int i = 0; i < h; ++i) {
            const int y = rowOrder(i);
            Bytes row(stride, 0);
            for (int x = 0; x < w; ++x) {
                if (palette) {
                    const unsigned v = indexed.At(x, y);
                    const std::size_t bit = static_cast<std::size_t>(x) * o.bits;
                    // The leftmost pixel takes the highest bits. At 4 bits, pixel 0 is shifted by
                    // 4 and pixel 1 by 0; at 1 bit, pixel 10 lands in byte 1 with a shift of 5.
                    // The index must fit in o.bits, since the OR would otherwise change a
                    // neighbour.
                    row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - o.bits - bit % 8));
                    continue;
                }
                const Rgb c = picture.At(x, y);
                std::uint8_t* p = &row[static_cast<std::size_t>(x) * (o.bits / 8)];
                // Channels are stored blue first. At 32 bits the fourth byte keeps the zero the
                // row was filled with.
                if (o.bits == 24 || (o.bits == 32 && o.compression == BmpCompression::Rgb)) {
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                    continue;
                }
                // A 16-bit bitmap without masks of its own is read as 5-5-5, so those masks are
                // used unless the options ask for bit fields.
                const std::uint32_t defaultMasks[4] = {0x7C00, 0x03E0, 0x001F, 0};
                const std::uint32_t v =
                    PackMasked(c, o.compression == BmpCompression::Bitfields ? o.masks : defaultMasks);
                for (int k = 0; k < o.bits / 8; ++k) {
                    p[k] = static_cast<std::uint8_t>(v >> (8 * k));
                }
            }
            data.insert(data.end(), row.begin(), row.end());
        }
    }
    Bytes out;
    const unsigned colours = palette ? static_cast<unsigned>(indexed.palette.size()) : 0;
    const bool separateMasks = o.headerSize == 40 && o.compression == BmpCompression::Bitfields;
    const std::uint32_t paletteBytes = colours * (o.headerSize == 12 ? 3 : 4);
    // The pixel data starts after everything written before it. An 8-bit picture with a 40-byte
    // header and 200 colours gives 14 + 40 + 800 = 854; a 16-bit one with separate masks gives 14
    // + 40 + 12 = 66.
    const std::uint32_t offset = 14 + o.headerSize + (separateMasks ? 12 : 0) + paletteBytes;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + static_cast<std::uint32_t>(data.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, static_cast<std::uint32_t>(o.headerSize));
    // The 12-byte header has 16-bit sizes and no compression field, so it suits uncompressed
    // bottom-up pictures of up to 65535 pixels a side.
    if (o.headerSize == 12) {
        Put16(out, static_cast<unsigned>(w));
        Put16(out, static_cast<unsigned>(h));
        Put16(out, 1);
        Put16(out, static_cast<unsigned>(o.bits));
    } else {
        Put32(out, static_cast<std::uint32_t>(w));
        // A negative height tells the reader that the first stored row is the top one.
        Put32(out, static_cast<std::uint32_t>(o.topDown ? -h : h));
        Put16(out, 1);
        Put16(out, static_cast<unsigned>(o.bits));
        const unsigned code = o.compression == BmpCompression::Rle8        ? 1
                              : o.compression == BmpCompression::Rle4      ? 2
                              : o.compression == BmpCompression::Bitfields ? 3
                                                                           : 0;
        Put32(out, code);
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, colours);
        Put32(out, 0);
        // Larger headers hold the four masks themselves, which is why separateMasks is false for
        // them. The sizes add up: 40 + 16 + 4 + 48 = 108, and four more fields make 124.
        if (o.headerSize >= 108) {
            for (std::uint32_t m : o.masks) {
                Put32(out, m);
            }
            Put32(out, 0x73524742);             // 'sRGB'
            out.insert(out.end(), 36 + 12, 0);  // endpoints, gamma
            if (o.headerSize == 124) {
                Put32(out, 4);  // LCS_GM_IMAGES
                Put32(out, 0);
                Put32(out, 0);
                Put32(out, 0);
            }
        }
    }
    // With a 40-byte header the red, green and blue masks stand between the header and the pixels,
    // and their 12 bytes are already counted in offset. The alpha mask has no place here.
    if (separateMasks) {
        for (int i = 0; i < 3; ++i) {
            Put32(out, o.masks[i]);
        }
    }
    for (const Rgb& c : indexed.palette) {
        if (!palette) {
            break;
        }
        Put8(out, c.b);
        Put8(out, c.g);
        Put8(out, c.r);
        // The fourth byte of an entry is absent with the 12-byte header, matching the 3 or 4 bytes
        // used for paletteBytes. A mismatch would shift the pixels against the stored offset.
        if (o.headerSize != 12) {
            Put8(out, 0);
        }
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// bits is the total per pixel and decides the layout: 24 becomes three planes of 8 bits, 8 one
// plane of 8 bits, 4 four planes of 1 bit, and 1 a single plane. A 24-bit picture is read from
// picture, the others from indexed.
Bytes EncodePcx(const Indexed& indexed, const Picture& picture, int bits) {
    const bool truecolour = bits == 24;
    const int w = truecolour ? picture.width : indexed.width;
    const int h = truecolour ? picture.height : indexed.height;
    const int planes = bits == 4 ? 4 : (truecolour ? 3 : 1);
    const int bitsPerPlane = (bits == 8 || truecolour) ? 8 : 1;
    // A plane's line must have an even number of bytes: 21 pixels at 8 bits give 22, and 9 pixels
    // at 1 bit give 2.
    const int bytesPerLine = ((w * bitsPerPlane + 7) / 8 + 1) & ~1;
    Bytes out(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = static_cast<std::uint8_t>(bitsPerPlane);
    // The header stores the last column and row rather than the size, so a width of 64 is written
    // as 63. The first column and row stay 0 from the fill.
    out[8] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    out[9] = static_cast<std::uint8_t>((w - 1) >> 8);
    out[10] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    out[11] = static_cast<std::uint8_t>((h - 1) >> 8);
    out[12] = 72;
    out[14] = 72;
    // Up to 16 colours fit in the header's own table, at bytes 16 to 63. A larger palette goes to
    // the end of the file.
    if (!truecolour && bits <= 4) {
        for (std::size_t i = 0; i < indexed.palette.size() && i < 16; ++i) {
            out[16 + i * 3] = indexed.palette[i].r;
            out[17 + i * 3] = indexed.palette[i].g;
            out[18 + i * 3] = indexed.palette[i].b;
        }
    }
    out[65] = static_cast<std::uint8_t>(planes);
    out[66] = static_cast<std::uint8_t>(bytesPerLine & 0xFF);
    out[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    out[68] = 1;
    for (int y = 0; y < h; ++y) {
        // One scan line holds its planes one after the other, all of red before all of green, and
        // is compressed as a unit.
        Bytes line(static_cast<std::size_t>(bytesPerLine) * planes, 0);
        for (int p = 0; p < planes; ++p) {
            std::uint8_t* plane = &line[static_cast<std::size_t>(p) * bytesPerLine];
            for (int x = 0; x < w; ++x) {
                if (truecolour) {
                    const Rgb c = picture.At(x, y);
                    plane[x] = p == 0 ? c.r : (p == 1 ? c.g : c.b);
                } else if (bitsPerPlane == 8) {
                    plane[x] = indexed.At(x, y);
                } else {
                    // Plane p receives bit p of each index, so index 5 sets a bit in planes 0 and
                    // 2. Within a byte the leftmost pixel is the highest bit.
                    const unsigned bit = (indexed.At(x, y) >> p) & 1u;
                    plane[x / 8] |= static_cast<std::uint8_t>(bit << (7 - x % 8));
                }
            }
        }
        PcxRle(out, line);
    }
    // Readers find this palette by counting back 769 bytes from the end of the file: the marker
    // and 256 entries of 3 bytes. A shorter palette must therefore be filled up, and nothing may
    // follow it.
    if (bits == 8) {
        Put8(out, 0x0C);
        for (std::size_t i = 0; i < 256; ++i) {
            const Rgb c = i < indexed.palette.size() ? indexed.palette[i] : Rgb{};
            Put8(out, c.r);
            Put8(out, c.g);
            Put8(out, c.b);
        }
    }
    return out;
}

// Types 1 and 9 store palette indices, 3 and 11 grey, the others colour; from 9 up the rows are
// run-length coded. alpha matters only at 32 bits, where it needs one value per pixel in top-down
// row order; without it the pixels are opaque.
Bytes EncodeTga(const Indexed& indexed, const Picture& picture, const TgaOptions& o,
                const std::vector<std::uint8_t>* alpha) {
    const bool mapped = o.type == 1 || o.type == 9;
    const bool grey = o.type == 3 || o.type == 11;
    const bool rle = o.type >= 9;
    const int w = mapped ? indexed.width : picture.width;
    const int h = mapped ? indexed.height : picture.height;
    const int depth = (mapped || grey) ? 8 : o.depth;
    Bytes out;
    Put8(out, 0);
    Put8(out, mapped ? 1 : 0);
    Put8(out, static_cast<unsigned>(o.type));
    Put16(out, 0);
    Put16(out, mapped ? static_cast<unsigned>(indexed.palette.size()) : 0);
    Put8(out, mapped ? 24 : 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(w));
    Put16(out, static_cast<unsigned>(h));
    Put8(out, static_cast<unsigned>(depth));
    const unsigned alphaBits = depth == 32 ? 8 : (depth == 16 ? 1 : 0);
    // The low bits of the descriptor tell how many bits of each pixel are alpha, and 0x20 says
    // that the first row is the top one. The row order below has to agree with that flag.
    Put8(out, alphaBits | (o.topDown ? 0x20 : 0));
    if (mapped) {
        for (const Rgb& c : indexed.palette) {
            Put8(out, c.b);
            Put8(out, c.g);
            Put8(out, c.r);
        }
    }
    for (int i = 0; i < h; ++i) {
        const int y = o.topDown ? i : h - 1 - i;
        // Each pixel is turned into its final bytes before packing, so the run search compares
        // what is stored, alpha included, and works the same at every depth.
        std::vector<Bytes> pixels;
        for (int x = 0; x < w; ++x) {
            Bytes px;
            if (mapped) {
                Put8(px, indexed.At(x, y));
            } else if (grey) {
                // Only red is used, so a grey picture should have equal channels if it is to be
                // compared with the result.
                Put8(px, picture.At(x, y).r);
            } else {
                const Rgb c = picture.At(x, y);
                if (depth == 15 || depth == 16) {
                    // Five bits for each channel with red on top: pure red is 0x7C00, becomes
                    // 0xFC00 with the opaque bit at depth 16, and is written as 00 FC.
                    unsigned v = ((c.r >> 3u) << 10) | ((c.g >> 3u) << 5) | (c.b >> 3u);
                    if (depth == 16) {
                        v |= 0x8000;  // opaque
                    }
                    Put16(px, v);
                } else {
                    Put8(px, c.b);
                    Put8(px, c.g);
                    Put8(px, c.r);
                    if (depth == 32) {
                        Put8(px, alpha != nullptr ? (*alpha)[static_cast<std::size_t>(y) * w + x] : 255);
                    }
                }
            }
            pixels.push_back(px);
        }
        std::size_t x = 0;
        while (x < pixels.size()) {
            if (!rle) {
                out.insert(out.end(), pixels[x].begin(), pixels[x].end());
                ++x;
                continue;
            }
            // A packet holds 1 to 128 pixels and stores the count less one, with the top bit set
            // for a run. The pixels A A A B C become 82 A, then 01 B C. The search starts afresh
            // for each row, so no packet crosses a row end.
            std::size_t run = 1;
            while (x + run < pixels.size() && pixels[x + run] == pixels[x] && run < 128) {
                ++run;
            }
            if (run >= 2) {
                Put8(out, 0x80 | static_cast<unsigned>(run - 1));
                out.insert(out.end(), pixels[x].begin(), pixels[x].end());
                x += run;
                continue;
            }
            std::size_t n = 1;
            while (x + n < pixels.size() && n < 128 &&
                   !(x + n + 1 < pixels.size() && pixels[x + n] == pixels[x + n + 1])) {
                ++n;
            }
            Put8(out, static_cast<unsigned>(n - 1));
            for (std::size_t k = 0; k < n; ++k) {
                out.insert(out.end(), pixels[x + k].begin(), pixels[x + k].end());
            }
            x += n;
        }
    }
    return out;
}

namespace {

// Codes of `bits` bits, least significant bit first, in sub-blocks of at most 255 bytes.
Bytes GifSubBlocks(const std::vector<unsigned>& codes, int bits) {
    Bytes packed;
    std::uint32_t acc = 0;
    int filled = 0;
    for (unsigned code : codes) {
        // The new code goes above the bits still waiting. Codes 256 and 5 at 9 bits come out as 00
        // 0B 00. At most 7 bits wait at this point, so a 9-bit code fits the 32-bit accumulator
        // easily; a code must not be wider than bits, or it would run into the next.
        acc |= code << filled;
        filled += bits;
        while (filled >= 8) {
            packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            filled -= 8;
        }
    }
    // The last bits still need a byte, whose unused upper part is zero.
    if (filled > 0) {
        packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    }
    Bytes out;
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        Put8(out, static_cast<unsigned>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // 300 packed bytes become blocks of 255 and 45; this zero length then ends the frame's data.
    Put8(out, 0);
    return out;
}

// A GIF header gives the table size just as a power of two, so the table is filled up to that many
// entries: 200 colours with sizeBits 8 are followed by 56 default ones.
void GifTable(Bytes& out, const std::vector<Rgb>& palette, int sizeBits) {
    for (int i = 0; i < (1 << sizeBits); ++i) {
        const Rgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : Rgb{};
        Put8(out, c.r);
        Put8(out, c.g);
        Put8(out, c.b);
    }
}

// The smallest power of two that holds the colours, never below 2 entries: 3 colours give 2 and
// 200 give 8. The header stores this less one in three bits, so a palette can have at most 256
// colours.
int GifTableBits(std::size_t colours) {
    int bits = 1;
    while ((std::size_t{1} << bits) < colours) {
        ++bits;
    }
    return bits;
}

}  // namespace

// Writes the screen, an optional shared palette and the frames as given. Frame positions and sizes
// are not compared with the screen, so a test can describe a frame that reaches beyond it.
Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<Rgb>& globalPalette,
                const std::vector<GifFrameOptions>& frames) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, static_cast<unsigned>(screenWidth));
    Put16(out, static_cast<unsigned>(screenHeight));
    const int globalBits = GifTableBits(globalPalette.size());
    // The conditional binds more loosely than the OR, so an empty palette gives 0 and 200 colours
    // give 0x80 | 7 = 0x87.
    Put8(out, globalPalette.empty() ? 0 : 0x80 | static_cast<unsigned>(globalBits - 1));
    Put8(out, 0);
    Put8(out, 0);
    if (!globalPalette.empty()) {
        GifTable(out, globalPalette, globalBits);
    }
    for (const GifFrameOptions& f : frames) {
        // The control block is written just for a frame with a transparent index; its flag of 1
        // makes that index count.
        if (f.transparent >= 0) {
            out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(f.transparent), 0});
        }
        Put8(out, 0x2C);
        Put16(out, static_cast<unsigned>(f.left));
        Put16(out, static_cast<unsigned>(f.top));
        Put16(out, static_cast<unsigned>(f.width));
        Put16(out, static_cast<unsigned>(f.height));
        const int localBits = GifTableBits(f.localPalette.size());
        Put8(out, (f.localPalette.empty() ? 0 : 0x80 | static_cast<unsigned>(localBits - 1)) |
                      (f.interlaced ? 0x40 : 0));
        if (!f.localPalette.empty()) {
            GifTable(out, f.localPalette, localBits);
        }
        Put8(out, 8);  // minimum code size: codes start 9 bits wide
        // Codes supplied by the caller replace the whole stream, clear and end codes included, so
        // a test can store a broken or unusual one. They are still packed at 9 bits each.
        std::vector<unsigned> codes = f.codes;
        if (codes.empty()) {
            // Rows in file order: the four passes for an interlaced frame.
            std::vector<int> rows;
            if (f.interlaced) {
                // For a height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
                for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
                    for (int y = start; y < f.height; y += step) {
                        rows.push_back(y);
                    }
                }
            } else {
                for (int y = 0; y < f.height; ++y) {
                    rows.push_back(y);
                }
            }
            // Pixels are sent as literal codes without real compression, but a decoder still adds
            // a table entry for each code after the first. Starting at 258, 128 codes fill it up
            // to 384, so clearing at that point keeps the decoder at 9 bits, as GifSubBlocks packs
            // them.
            int sinceClear = 0;
            codes.push_back(256);
            for (int y : rows) {
                for (int x = 0; x < f.width; ++x) {
                    if (sinceClear == 128) {  // the table never reaches 512 entries: 9 bits throughout
                        codes.push_back(256);
                        sinceClear = 0;
                    }
                    codes.push_back(f.index[static_cast<std::size_t>(y) * f.width + x]);
                    ++sinceClear;
                }
            }
            codes.push_back(257);
        }
        const Bytes data = GifSubBlocks(codes, 9);
        out.insert(out.end(), data.begin(), data.end());
    }
    Put8(out, 0x3B);
    return out;
}

Bytes EncodeTiff(const TiffOptions& o, const Bytes& strip) {
    return EncodeTiff(o, std::vector<Bytes>{strip});
}

Bytes EncodeTiff(const TiffOptions& o, const std::vector<Bytes>& strips) {
    // Header, directory at 8, its arrays, then the strips: a cut anywhere after the directory leaves
    // the tags whole and the strips short.
    struct Entry {
        // value holds the number itself when it fits in four bytes, and otherwise the file offset
        // of an array.
        unsigned tag, type;
        std::uint32_t count, value;
    };
    const auto n = static_cast<std::uint32_t>(strips.size());
    const std::uint32_t rowsPerStrip =
        static_cast<std::uint32_t>(o.rowsPerStrip > 0 ? o.rowsPerStrip : o.height);
    const std::uint32_t entriesCount = 10;
    // The header takes 8 bytes, the entry count 2, each entry 12 and the link to the next
    // directory 4, so the arrays start at 134. With three samples and one strip, the bit depths
    // are at 134, the offsets at 140, the counts at 144 and the pixels at 148.
    const std::uint32_t arrays = 8 + 2 + entriesCount * 12 + 4;
    const std::uint32_t bitsAt = arrays;
    const std::uint32_t offsetsAt = bitsAt + 2 * static_cast<std::uint32_t>(o.samples);
    const std::uint32_t countsAt = offsetsAt + 4 * n;
    std::uint32_t dataAt = countsAt + 4 * n;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> counts;
    for (const Bytes& strip : strips) {
        offsets.push_back(dataAt);
        counts.push_back(static_cast<std::uint32_t>(strip.size()));
        dataAt += static_cast<std::uint32_t>(strip.size());
    }
    // A nonzero stripBytes replaces the last strip's count alone, so the directory can claim more
    // or less data than the file holds while the offsets stay right.
    if (o.stripBytes != 0) {
        counts.back() = o.stripBytes;
    }
    // TIFF wants the entries in ascending tag order. Type 3 is a 16-bit number and type 4 a 32-bit
    // one. With a single strip its offset and count stand in the entry itself; the arrays are
    // still written, because dataAt already includes them.
    const Entry entries[entriesCount] = {
        {256, 4, 1, static_cast<std::uint32_t>(o.width)},
        {257, 4, 1, static_cast<std::uint32_t>(o.height)},
        {258, 3, static_cast<std::uint32_t>(o.samples), static_cast<std::uint32_t>(o.bits)},
        {259, 3, 1, static_cast<std::uint32_t>(o.compression)},
        {262, 3, 1, static_cast<std::uint32_t>(o.photometric)},
        {273, 4, n, n == 1 ? offsets[0] : offsetsAt},
        {277, 3, 1, static_cast<std::uint32_t>(o.samples)},
        {278, 4, 1, rowsPerStrip},
        {279, 4, n, n == 1 ? counts[0] : countsAt},
        {284, 3, 1, 1},
    };
    Bytes out = {'I', 'I', 42, 0};
    Put32(out, 8);
    Put16(out, entriesCount);
    for (const Entry& e : entries) {
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        // Three 16-bit depths take six bytes and do not fit the entry, so it points to the array
        // instead.
        if (e.tag == 258 && e.count > 1) {
            Put32(out, bitsAt);
        } else if (e.type == 3) {
            Put16(out, e.value);
            Put16(out, 0);
        } else {
            Put32(out, e.value);
        }
    }
    Put32(out, 0);
    // The arrays must follow in the order used for bitsAt, offsetsAt and countsAt, with the same
    // lengths, or the stored offsets would point to the wrong bytes.
    for (int i = 0; i < o.samples; ++i) {
        Put16(out, static_cast<unsigned>(o.bits));
    }
    for (std::uint32_t v : offsets) {
        Put32(out, v);
    }
    for (std::uint32_t v : counts) {
        Put32(out, v);
    }
    for (const Bytes& strip : strips) {
        out.insert(out.end(), strip.begin(), strip.end());
    }
    return out;
}

// alpha needs one value for each pixel, in the same row order, since it is read with the pixel's
// index.
Bytes EncodePam(const Picture& picture, const std::vector<std::uint8_t>& alpha) {
    const std::string header = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " +
                               std::to_string(picture.height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes out(header.begin(), header.end());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const Rgb& c = picture.pixels[i];
        out.insert(out.end(), {c.r, c.g, c.b, alpha[i]});
    }
    return out;
}

Bytes EncodePpm(const Picture& picture, bool sixteenBits) {
    const std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) +
                               "\n" + (sixteenBits ? "65535" : "255") + "\n";
    Bytes out(header.begin(), header.end());
    for (const Rgb& c : picture.pixels) {
        for (std::uint8_t v : {c.r, c.g, c.b}) {
            Put8(out, v);
            if (sixteenBits) {
                // 200 becomes C8 C8, which is 51400 of 65535, the same fraction as 200 of 255, so
                // narrowing it back to 8 bits can give the original value.
                Put8(out, v);  // v * 257, big-endian: the same byte twice
            }
        }
    }
    return out;
}

// path.string() uses the system's narrow encoding on Windows, while u8string gives UTF-8 on each
// platform. Its char8_t units are copied into plain chars because the library takes a char
// pointer.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Nothing is special to a POSIX shell inside single quotes except the quote itself, so the string
// is closed, an escaped quote added and the string reopened: it's becomes 'it'\''s'.
std::string Quote(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Accepts exactly one form of bitmap, so that a deviation in what Save writes shows up even if a
// tolerant reader would display it. The first failed check returns an empty picture and, if error
// is given, the reason; on success error is left alone.
Picture ReadOutputBmp(const std::filesystem::path& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return Picture{};
    };
    const Bytes b = ReadFile(path);
    // 54 bytes cover both headers, so the fixed-offset reads below stay inside the buffer.
    if (b.size() < 54) {
        return fail("no bitmap (" + std::to_string(b.size()) + " bytes)");
    }
    if (b[0] != 'B' || b[1] != 'M') {
        return fail("no BM signature");
    }
    const auto width = static_cast<std::int32_t>(Get32(b, 18));
    const auto height = static_cast<std::int32_t>(Get32(b, 22));
    if (Get32(b, 10) != 54 || Get32(b, 14) != 40 || Get16(b, 26) != 1 || Get16(b, 28) != 24 ||
        Get32(b, 30) != 0) {
        return fail("not a BITMAPINFOHEADER 24-bit BI_RGB bitmap");
    }
    if (width <= 0 || height <= 0) {
        return fail("not a bottom-up bitmap of positive size");
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // The size in the header, the image size and the real length must all agree. The check comes
    // before the pixel loop, which relies on it for its indexing. For a width of 5, the 15 bytes
    // of a row are rounded up to 16.
    if (Get32(b, 34) != stride * height || Get32(b, 2) != b.size() || b.size() != 54 + stride * height) {
        return fail("sizes in the header disagree with the file");
    }
    Picture p{width, height, {}};
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The last row in the file is the top of the picture, so y = 0 reads the final stride.
        const std::size_t row = 54 + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            p.At(x, y) = {b[at + 2], b[at + 1], b[at]};
        }
        for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < stride; ++pad) {
            if (b[row + pad] != 0) {
                return fail("row padding is not zero");
            }
        }
    }
    return p;
}

// Returns the largest difference in a single channel. A size mismatch gives 1000, above the 255 a
// channel can reach, so no tolerance accepts it. Two empty pictures count as equal, which is why
// tests also check the save result or the size. Both pixel vectors must match their stated size.
int MaxDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
        return 1000;
    }
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        worst = std::max({worst, std::abs(a.pixels[i].r - b.pixels[i].r),
                          std::abs(a.pixels[i].g - b.pixels[i].g), std::abs(a.pixels[i].b - b.pixels[i].b)});
    }
    return worst;
}

// Computes the signal-to-noise ratio in decibels over all channels: an error of one level
// everywhere gives about 48.1. Different sizes or an empty picture give 0.0, so a failed
// conversion falls below a minimum.
double Psnr(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (auto [x, y] : {std::pair{a.pixels[i].r, b.pixels[i].r}, std::pair{a.pixels[i].g, b.pixels[i].g},
                            std::pair{a.pixels[i].b, b.pixels[i].b}}) {
            const double d = static_cast<double>(x) - y;
            sum += d * d;
        }
    }
    const double mse = sum / (3.0 * a.pixels.size());
    // Identical pictures would divide by zero, so they get the fixed high value 99.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Uses the overload that reports through an error code, because an exception leaving a destructor
// would end the program. A folder that cannot be removed is simply left.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Inserts an Exif segment straight after the two-byte start marker, so jpeg must begin with that
// marker. The embedded TIFF block is big-endian and has one entry, the orientation. Existing
// segments are kept and follow the new one.
Bytes WithExifOrientation(const Bytes& jpeg, int orientation) {
    const Bytes tiff = {'M',  'M',  0, 42, 0, 0, 0, 8,  // header, IFD at 8
                        0,    1,                        // one entry
                        0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation),
                        0,    0,            // SHORT
                        0,    0,    0, 0};  // no next IFD
    Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The length counts its own two bytes but not the marker: 10 bytes of lead-in and 26 of TIFF
    // make 36, so 34 is stored, high byte first.
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length & 0xFF);
    Bytes out = jpeg;
    out.insert(out.begin() + 2, segment.begin(), segment.end());
    return out;
}

}  // namespace fixtures
