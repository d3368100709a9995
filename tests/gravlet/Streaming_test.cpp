// The library's own streamed readers (PCX, Targa) on hand-made byte streams, and big pictures through
// the threaded resampling: runs that cross rows or overrun the picture, indices past the colour map,
// huge headers, truncation at every stage of a file, failure while the resampler runs on its thread.
#include <gtest/gtest.h>

#include "Convert.h"

namespace fixtures {
namespace {

// An 18-byte Targa header for a w x h picture, no image id.
Bytes TgaHeader(int type, int w, int h, int depth, int descriptor, int mapLength = 0) {
    const bool mapped = type == 1 || type == 9;
    return {0,
            static_cast<std::uint8_t>(mapped ? 1 : 0),
            static_cast<std::uint8_t>(type),
            0,
            0,
            static_cast<std::uint8_t>(mapLength & 0xFF),
            static_cast<std::uint8_t>(mapLength >> 8),
            static_cast<std::uint8_t>(mapped ? 24 : 0),
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(w & 0xFF),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(h & 0xFF),
            static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(depth),
            static_cast<std::uint8_t>(descriptor)};
}

// A 128-byte PCX header: 8 bits per plane, run-length encoded, version 5.
// A header followed by n bytes of filler. (Made whole, not by growing the header: GCC 12 at -O3 sees a
// false out-of-bounds copy in that.)
Bytes WithData(const Bytes& header, std::size_t n) {
    Bytes out(header.size() + n, 0x42);
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

Bytes PcxHeader(int w, int h, int planes, int bytesPerLine) {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    b[9] = static_cast<std::uint8_t>((w - 1) >> 8);
    b[10] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    b[11] = static_cast<std::uint8_t>((h - 1) >> 8);
    b[65] = static_cast<std::uint8_t>(planes);
    b[66] = static_cast<std::uint8_t>(bytesPerLine & 0xFF);
    b[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    b[68] = 1;
    return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Picture Filled(int w, int h, Rgb c) {
    return Picture{w, h, std::vector<Rgb>(static_cast<std::size_t>(w) * h, c)};
}

void ExpectCleanFailure(const std::filesystem::path& source, const TempDir& dir, int w = 0, int h = 0) {
    std::filesystem::remove(dir / "failed.bmp");
    const Converted out = Convert(source, dir / "failed.bmp", w, h);
    EXPECT_NE(out.saveResult, 0);
    EXPECT_FALSE(out.written);
}

// Runs may go on from one row into the next; a run longer than what is left of the picture fills the
// picture and stops there.
TEST(Streaming, RunsAcrossRowsAndPastTheEnd) {
    TempDir dir;
    struct Case {
        const char* name;
        Bytes bytes;
        Picture expected;
    };
    const Rgb red{200, 10, 20};
    const Case cases[] = {
        // 4x3 of one colour as a single run of 12 pixels.
        {"tga_run_over_rows.tga", Cat(TgaHeader(10, 4, 3, 24, 0x20), {0x80 | 11, 20, 10, 200}),
         Filled(4, 3, red)},
        // A run of 128 pixels for a picture of 12.
        {"tga_run_past_end.tga", Cat(TgaHeader(10, 4, 3, 24, 0x20), {0xFF, 20, 10, 200}), Filled(4, 3, red)},
        // Bottom-up: a run of 10 covers the two bottom rows and half the top one, then 2 raw pixels.
        {"tga_run_then_raw.tga",
         Cat(TgaHeader(10, 4, 3, 24, 0), {0x80 | 9, 20, 10, 200, 0x01, 3, 2, 1, 3, 2, 1}),
         [&] {
             Picture p = Filled(4, 3, red);
             p.At(2, 0) = {1, 2, 3};
             p.At(3, 0) = {1, 2, 3};
             return p;
         }()},
        // 24-bit PCX, 4x2, three planes of 4 bytes a line: one run of 24 bytes of 7 over both lines.
        {"pcx_run_over_lines.pcx", Cat(PcxHeader(4, 2, 3, 4), {0xC0 | 24, 7}), Filled(4, 2, {7, 7, 7})},
        // A run of 63 for 24 bytes of picture.
        {"pcx_run_past_end.pcx", Cat(PcxHeader(4, 2, 3, 4), {0xC0 | 63, 9}), Filled(4, 2, {9, 9, 9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        const Converted out = Convert(dir / c.name, dir / "out.bmp");
        ASSERT_EQ(out.saveResult, 0);
        ASSERT_EQ(out.error, "");
        EXPECT_EQ(MaxDifference(out.picture, c.expected), 0);
    }
}

// Broken streams of the library's own readers: each fails, none writes outside its rows.
TEST(Streaming, BrokenStreamsFailCleanly) {
    TempDir dir;
    const Indexed idx = MakeIndexed(40, 30, 200);
    const Picture rgb = MakeTrueColour(40, 30);
    Bytes mapped = EncodeTga(idx, {}, {.type = 9, .depth = 8});
    Bytes pcx8 = EncodePcx(idx, {}, 8);
    const std::pair<const char*, Bytes> files[] = {
        // An index past the colour map (the map holds 2 colours).
        {"index_past_map.tga", Cat(Cat(TgaHeader(1, 2, 1, 8, 0, 2), {1, 2, 3, 4, 5, 6}), {0, 5})},
        // Cut inside the colour map, inside the pixels, inside a packet's pixel value.
        {"cut_in_map.tga", Bytes(mapped.begin(), mapped.begin() + 18 + 100)},
        {"cut_in_pixels.tga", Bytes(mapped.begin(), mapped.end() - 40)},
        {"cut_in_packet.tga", Cat(TgaHeader(10, 4, 3, 24, 0), {0x85, 20, 10})},
        // A raw packet that promises more pixels than the file holds.
        {"raw_packet_short.tga", Cat(TgaHeader(10, 4, 3, 24, 0), {0x7F, 1, 2, 3})},
        // PCX: the pixel data cut (the palette kept at the end), a run cut after its count byte.
        {"cut_before_palette.pcx",
         Cat(Bytes(pcx8.begin(), pcx8.begin() + static_cast<std::ptrdiff_t>((pcx8.size() - 769) / 2)),
             Bytes(pcx8.end() - 769, pcx8.end()))},
        {"cut_in_run.pcx", Cat(PcxHeader(4, 2, 3, 4), {0xC0 | 5})},
        // More bytes a line than the picture is wide is fine; fewer is a broken header.
        {"short_lines.pcx", Cat(PcxHeader(40, 2, 3, 20), Bytes(400, 0x11))},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, bytes);
        ExpectCleanFailure(dir / name, dir);
        ExpectCleanFailure(dir / name, dir, 7, 5);
    }
}

// A PCX header claiming 65535 x 65535 is refused from the header; a Targa of 20000 x 10000 within the
// budget fails on its missing data, also when fitted.
TEST(Streaming, HugeHeadersOfTheOwnReaders) {
    TempDir dir;
    const Bytes pcx = WithData(PcxHeader(65535, 65535, 3, 65535), 4096);
    WriteFile(dir / "huge.pcx", pcx);
    void* image = InitImageObject(Utf8(dir / "huge.pcx").c_str(), nullptr, -1, -1);
    EXPECT_EQ(image, nullptr);
    DeleteImageObject(image);
    const Bytes tga = WithData(TgaHeader(2, 20000, 10000, 24, 0), 4096);
    WriteFile(dir / "big.tga", tga);
    ExpectCleanFailure(dir / "big.tga", dir);
    ExpectCleanFailure(dir / "big.tga", dir, 1920, 960);
}

// A Targa whose header declares no attribute bits is opaque, whatever its fourth bytes hold.
TEST(Streaming, TargaWithoutAttributeBitsIsOpaque) {
    TempDir dir;
    const Picture rgb = MakeTrueColour(9, 5);
    Bytes tga = TgaHeader(2, 9, 5, 32, 0x20);
    for (const Rgb& c : rgb.pixels) {
        tga.insert(tga.end(), {c.b, c.g, c.r, 0});
    }
    WriteFile(dir / "noalpha.tga", tga);
    const Converted out = Convert(dir / "noalpha.tga", dir / "out.bmp");
    EXPECT_EQ(out.saveResult, 0);
    EXPECT_EQ(MaxDifference(out.picture, rgb), 0);
}

// Pictures big enough for the resampler's own thread: fitted, enlarged and cut short while it runs.
TEST(Streaming, BigPicturesThroughTheResamplingThread) {
    TempDir dir;
    const Picture smooth = MakeSmooth(600, 400);
    WriteFile(dir / "big.tga", EncodeTga({}, smooth, {.type = 10, .depth = 24}));
    WriteFile(dir / "big.pcx", EncodePcx({}, smooth, 24));
    for (const char* name : {"big.tga", "big.pcx"}) {
        SCOPED_TRACE(name);
        const Converted fitted = Convert(dir / name, dir / "out.bmp", 300, 200);
        ASSERT_EQ(fitted.saveResult, 0);
        EXPECT_GE(Psnr(fitted.picture, MakeSmooth(300, 200)), 35.0);
        const Converted same = Convert(dir / name, dir / "out.bmp");
        EXPECT_EQ(MaxDifference(same.picture, smooth), 0);
    }
    const Converted enlarged = Convert(dir / "big.tga", dir / "out.bmp", 900, 600);
    ASSERT_EQ(enlarged.saveResult, 0);
    EXPECT_GE(Psnr(enlarged.picture, MakeSmooth(900, 600)), 35.0);
    Bytes cut = ReadFile(dir / "big.tga");
    cut.resize(cut.size() * 2 / 3);
    WriteFile(dir / "cut.tga", cut);
    ExpectCleanFailure(dir / "cut.tga", dir, 300, 200);
    ASSERT_TOOL_MADE(
        fixtures::Run("gm convert " + Quote(dir / "big.tga") + " -quality 95 " + Quote(dir / "big.jpg")));
    const Converted jpeg = Convert(dir / "big.jpg", dir / "out.bmp", 270, 180);
    ASSERT_EQ(jpeg.saveResult, 0);
    EXPECT_GE(Psnr(jpeg.picture, MakeSmooth(270, 180)), 35.0);
    Bytes jcut = ReadFile(dir / "big.jpg");
    jcut.resize(jcut.size() / 2);
    WriteFile(dir / "cut.jpg", jcut);
    ExpectCleanFailure(dir / "cut.jpg", dir, 270, 180);
}

// A progressive JPEG keeps all its coefficients while it decodes: a 12-megapixel one at full colour
// resolution needs 72 MB of them, more than the decoder's working memory, and still decodes (the memory
// allowed follows from the picture's own size), fitted and as a part.
TEST(Streaming, ProgressiveJpegWithMoreCoefficientsThanWorkingMemory) {
    TempDir dir;
    ASSERT_TOOL_MADE(
        fixtures::Run("gm convert -size 4000x3000 gradient:red-blue -quality 90 -sampling-factor 1x1 "
                      "-interlace Line " +
                      Quote(dir / "p.jpg")));
    const Converted fitted = Convert(dir / "p.jpg", dir / "out.bmp", 400, 300);
    EXPECT_EQ(fitted.saveResult, 0);
    EXPECT_EQ(fitted.picture.width, 400);
    void* image = InitImageObject(Utf8(dir / "p.jpg").c_str(), nullptr, -1, -1);
    EXPECT_EQ(Crop(image, 1000, 1000, 640, 480), 0);
    EXPECT_EQ(Save(image, Utf8(dir / "part.bmp").c_str(), -1), 0);
    DeleteImageObject(image);
}

}  // namespace
}  // namespace fixtures
