// Pictures that every viewer opens, as found on real files from outside: stray bytes between a JPEG's
// header markers, BigTIFF, Targa grey with alpha.
#include <gtest/gtest.h>

#include "Convert.h"

namespace fixtures {
namespace {

Bytes Le(std::uint64_t v, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

std::size_t Find(const Bytes& b, std::uint8_t first, std::uint8_t second, std::size_t from = 2) {
    for (std::size_t i = from; i + 1 < b.size(); ++i) {
        if (b[i] == first && b[i + 1] == second) {
            return i;
        }
    }
    return b.size();
}

// A few stray bytes before the first scan's marker (libjpeg warns "extraneous bytes before marker")
// lose nothing: the picture is read as without them. The same bytes inside the scan data are damage.
TEST(FromOutside, JpegStrayBytesBeforeTheFirstScanAreHarmless) {
    TempDir dir;
    WriteFile(dir / "src.ppm", EncodePpm(MakeSmooth(64, 48)));
    ASSERT_TOOL_MADE(
        fixtures::Run("gm convert " + Quote(dir / "src.ppm") + " -quality 92 " + Quote(dir / "clean.jpg")));
    const Bytes clean = ReadFile(dir / "clean.jpg");
    const std::size_t sos = Find(clean, 0xFF, 0xDA);
    ASSERT_LT(sos, clean.size());

    Bytes stray(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(sos));
    Append(stray, {0x00, 0x11, 0x22});
    stray.insert(stray.end(), clean.begin() + static_cast<std::ptrdiff_t>(sos), clean.end());
    WriteFile(dir / "stray.jpg", stray);
    const Converted expected = Convert(dir / "clean.jpg", dir / "clean.bmp");
    ASSERT_EQ(expected.saveResult, 0);
    for (auto [w, h] : {std::pair{0, 0}, {20, 15}}) {
        SCOPED_TRACE(w);
        const Converted out = Convert(dir / "stray.jpg", dir / "out.bmp", w, h);
        EXPECT_EQ(out.saveResult, 0);
        const Converted reference = Convert(dir / "clean.jpg", dir / "ref.bmp", w, h);
        EXPECT_EQ(MaxDifference(out.picture, reference.picture), 0);
    }

    // A bogus marker in the middle of the entropy-coded data.
    Bytes damaged = clean;
    const std::size_t middle = sos + (clean.size() - sos) / 2;
    damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(middle), {0xFF, 0xD3, 0x00, 0x11, 0x22});
    WriteFile(dir / "damaged.jpg", damaged);
    const Converted bad = Convert(dir / "damaged.jpg", dir / "bad.bmp");
    EXPECT_NE(bad.saveResult, 0);
    EXPECT_FALSE(bad.written);
}

// A BigTIFF (version 43, 64-bit offsets): 3 x 2, RGB, one uncompressed strip.
Bytes BigTiff(const Picture& p) {
    Bytes strip;
    for (const Rgb& c : p.pixels) {
        Append(strip, {c.r, c.g, c.b});
    }
    struct Entry {
        unsigned tag, type;
        std::uint64_t count, value;
    };
    const std::uint64_t ifd = 16;
    const int entries = 9;
    const std::uint64_t data = ifd + 8 + entries * 20 + 8;
    const Entry e[entries] = {
        {256, 3, 1, static_cast<std::uint64_t>(p.width)},
        {257, 3, 1, static_cast<std::uint64_t>(p.height)},
        {258, 3, 3, 8 | (8ull << 16) | (8ull << 32)},
        {259, 3, 1, 1},
        {262, 3, 1, 2},
        {273, 16, 1, data},
        {277, 3, 1, 3},
        {278, 3, 1, static_cast<std::uint64_t>(p.height)},
        {279, 16, 1, strip.size()},
    };
    Bytes out = {'I', 'I', 43, 0, 8, 0, 0, 0};
    Append(out, Le(ifd, 8));
    Append(out, Le(entries, 8));
    for (const Entry& x : e) {
        Append(out, Le(x.tag, 2));
        Append(out, Le(x.type, 2));
        Append(out, Le(x.count, 8));
        Append(out, Le(x.value, 8));
    }
    Append(out, Le(0, 8));
    Append(out, strip);
    return out;
}

TEST(FromOutside, BigTiff) {
    TempDir dir;
    const Picture rgb = MakeTrueColour(3, 2);
    WriteFile(dir / "big.tif", BigTiff(rgb));
    const Converted out = Convert(dir / "big.tif", dir / "out.bmp");
    EXPECT_EQ(out.saveResult, 0);
    EXPECT_EQ(MaxDifference(out.picture, rgb), 0);
}

// Targa grey with 8 bits of alpha (16 bits a pixel), raw (type 3) and run-length (type 11), laid over
// black as the other formats' alpha is.
TEST(FromOutside, TargaGreyWithAlpha) {
    TempDir dir;
    const int w = 4, h = 2;
    const std::uint8_t grey[w * h] = {0, 60, 120, 255, 200, 200, 90, 90};
    const std::uint8_t alpha[w * h] = {255, 255, 128, 0, 255, 64, 255, 255};
    Picture expected{w, h, {}};
    for (int i = 0; i < w * h; ++i) {
        const auto v = static_cast<std::uint8_t>((grey[i] * alpha[i] + 127) / 255);
        expected.pixels.push_back({v, v, v});
    }
    for (int type : {3, 11}) {
        SCOPED_TRACE(type);
        // Top-down (descriptor bit 5), 8 attribute bits.
        Bytes tga = {0, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, 16, 0x28};
        for (int y = 0; y < h; ++y) {
            if (type == 11) {
                // Per row: a raw packet of the first two pixels, then the last two as a run where they
                // repeat, else raw.
                tga.push_back(0x01);
                Append(tga, {grey[y * w], alpha[y * w], grey[y * w + 1], alpha[y * w + 1]});
                if (grey[y * w + 2] == grey[y * w + 3] && alpha[y * w + 2] == alpha[y * w + 3]) {
                    tga.push_back(0x81);
                    Append(tga, {grey[y * w + 2], alpha[y * w + 2]});
                } else {
                    tga.push_back(0x01);
                    Append(tga, {grey[y * w + 2], alpha[y * w + 2], grey[y * w + 3], alpha[y * w + 3]});
                }
                continue;
            }
            for (int x = 0; x < w; ++x) {
                Append(tga, {grey[y * w + x], alpha[y * w + x]});
            }
        }
        WriteFile(dir / "grey.tga", tga);
        const Converted out = Convert(dir / "grey.tga", dir / "out.bmp");
        EXPECT_EQ(out.saveResult, 0);
        EXPECT_EQ(MaxDifference(out.picture, expected), 0);
        // Cut inside the pixels: fails.
        WriteFile(dir / "cut.tga", Bytes(tga.begin(), tga.end() - 3));
        EXPECT_NE(Convert(dir / "cut.tga", dir / "cut.bmp").saveResult, 0);
    }
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Rgb> Rows(std::vector<Rgb> a, const std::vector<Rgb>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Targa and PCX variants other programs write, as hand-made streams: 32-bit run-length rows stored right
// to left (top-down and bottom-up), colour maps of 15, 16 and 32 bits (alpha over black where the
// attribute bits say so) starting at an index other than 0, and PCX with a fourth plane of alpha.
TEST(FromOutside, TargaOriginsAndMapsAndPcxAlpha) {
    TempDir dir;
    const Bytes rle32 = {0x02, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 0, 0x82, 1, 2, 3, 255};
    const std::vector<Rgb> stored = {{0, 0, 0}, {60, 50, 40}, {30, 20, 10}};  // as shown, left to right
    const std::vector<Rgb> run(3, Rgb{3, 2, 1});
    Bytes pcx(128, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 1, pcx[65] = 4, pcx[66] = 2;
    struct Case {
        const char* name;
        Bytes bytes;
        Picture expected;
    };
    const Case cases[] = {
        {"right_top.tga",
         Cat({0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x38}, rle32),
         {3, 2, Rows(stored, run)}},
        {"right_bottom.tga",
         Cat({0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x18}, rle32),
         {3, 2, Rows(run, stored)}},
        // Map entries 2, 3, 4 of 15 bits: red, green, grey 16 of 31.
        {"map15.tga",
         Cat({0, 1, 1, 2, 0, 3, 0, 15, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20},
             {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x42, 4, 2, 3}),
         {3, 1, {{132, 132, 132}, {255, 0, 0}, {0, 255, 0}}}},
        // 32-bit entries with 8 attribute bits: the second is clear.
        {"map32.tga",
         Cat({0, 1, 1, 0, 0, 2, 0, 32, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x28},
             {10, 20, 30, 255, 200, 100, 50, 0, 1, 0}),
         {2, 1, {{0, 0, 0}, {30, 20, 10}}}},
        // Run-length indices into one 16-bit entry (blue); no attribute bits, so opaque.
        {"map16.tga",
         Cat({0, 1, 9, 0, 0, 1, 0, 16, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20}, {0x1F, 0x00, 0x81, 0x00}),
         {2, 1, {{0, 0, 255}, {0, 0, 255}}}},
        // Planes red, green, blue, alpha of two bytes each: opaque (255, a run of one), then alpha 128.
        {"rgba.pcx",
         Cat(pcx, {100, 10, 50, 20, 25, 30, 0xC1, 255, 128}),
         {2, 1, {{100, 50, 25}, {5, 10, 15}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        const Converted out = Convert(dir / c.name, dir / "out.bmp");
        ASSERT_EQ(out.saveResult, 0);
        EXPECT_EQ(MaxDifference(out.picture, c.expected), 0);
    }
    // An index below the map's first entry is damage.
    WriteFile(dir / "below.tga", Cat({0, 1, 1, 2, 0, 3, 0, 15, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20},
                                     {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x42, 4, 1, 3}));
    EXPECT_NE(Convert(dir / "below.tga", dir / "below.bmp").saveResult, 0);
}

}  // namespace
}  // namespace fixtures
