// The streamed TIFF and GIF readers: every layout they take compared exactly with its pattern (the
// frame's own rectangle against the logical screen, interlaced passes at every small height, colour
// tables, transparency; TIFF sample depths, polarities, palettes, alpha and tiles), and broken input
// (indices past the table, bad LZW codes, short strips, huge headers, files cut at any point).
#include <gtest/gtest.h>

#include "Convert.h"

namespace fixtures {
namespace {

void ExpectCleanFailure(const std::filesystem::path& source, const TempDir& dir, int w = 0, int h = 0) {
    std::filesystem::remove(dir / "failed.bmp");
    const Converted out = Convert(source, dir / "failed.bmp", w, h);
    EXPECT_NE(out.saveResult, 0);
    EXPECT_FALSE(out.written);
}

void ExpectPicture(const std::filesystem::path& source, const TempDir& dir, const Picture& expected) {
    const Converted out = Convert(source, dir / "out.bmp");
    ASSERT_EQ(out.saveResult, 0);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.width, expected.width);
    EXPECT_EQ(out.height, expected.height);
    EXPECT_EQ(MaxDifference(out.picture, expected), 0);
}

GifFrameOptions Frame(const Indexed& idx, int left = 0, int top = 0) {
    return GifFrameOptions{left, top, idx.width, idx.height, idx.index, {}, false, -1, {}};
}

// The picture is the first frame's own rectangle, wherever it lies on the logical screen and whatever
// follows it; a frame's own colour table wins over the global one.
TEST(Gif, FrameRectangleAndColourTables) {
    TempDir dir;
    const Indexed idx = MakeIndexed(13, 9, 40);
    const Indexed other = MakeIndexed(6, 5, 40);
    Indexed local = idx;
    for (Rgb& c : local.palette) {
        c = {static_cast<std::uint8_t>(255 - c.r), c.b, c.g};
    }
    GifFrameOptions withLocal = Frame(idx);
    withLocal.localPalette = local.palette;
    const struct {
        const char* name;
        Bytes bytes;
        Picture expected;
    } cases[] = {
        {"inside_screen.gif", EncodeGif(40, 30, idx.palette, {Frame(idx, 5, 4)}), idx.ToPicture()},
        {"past_screen.gif", EncodeGif(4, 4, idx.palette, {Frame(idx, 2, 2)}), idx.ToPicture()},
        {"two_frames.gif", EncodeGif(13, 9, idx.palette, {Frame(idx), Frame(other, 1, 1)}), idx.ToPicture()},
        {"local_table.gif", EncodeGif(13, 9, idx.palette, {withLocal}), local.ToPicture()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        ExpectPicture(dir / c.name, dir, c.expected);
    }
}

// Interlaced rows come in four passes; every height up to two full groups of eight puts each row in
// its place, also when fitted (the resampler must get them in order).
TEST(Gif, InterlacedRowsAtEveryHeight) {
    TempDir dir;
    for (int h = 1; h <= 17; ++h) {
        SCOPED_TRACE(h);
        const Indexed idx = MakeIndexed(7, h, 200);
        GifFrameOptions f = Frame(idx);
        f.interlaced = true;
        WriteFile(dir / "i.gif", EncodeGif(7, h, idx.palette, {f}));
        ExpectPicture(dir / "i.gif", dir, idx.ToPicture());
    }
    const Picture smooth = MakeSmooth(120, 90);
    Indexed grey{120, 90, {}, {}};
    for (int i = 0; i < 256; ++i) {
        grey.palette.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
    }
    for (const Rgb& c : smooth.pixels) {
        grey.index.push_back(c.r);
    }
    GifFrameOptions f = Frame(grey);
    f.interlaced = true;
    WriteFile(dir / "big.gif", EncodeGif(120, 90, grey.palette, {f}));
    f.interlaced = false;
    WriteFile(dir / "plain.gif", EncodeGif(120, 90, grey.palette, {f}));
    const Converted interlaced = Convert(dir / "big.gif", dir / "a.bmp", 50, 37);
    const Converted plain = Convert(dir / "plain.gif", dir / "b.bmp", 50, 37);
    ASSERT_EQ(interlaced.saveResult, 0);
    EXPECT_EQ(MaxDifference(interlaced.picture, plain.picture), 0);
}

// The transparent index of the graphic control block is flattened onto black; the other colours stay.
TEST(Gif, TransparentIndexOntoBlack) {
    TempDir dir;
    const Indexed idx = MakeIndexed(13, 9, 16);
    GifFrameOptions f = Frame(idx);
    f.transparent = 3;
    Picture expected = idx.ToPicture();
    for (std::size_t i = 0; i < idx.index.size(); ++i) {
        if (idx.index[i] == 3) {
            expected.pixels[i] = {0, 0, 0};
        }
    }
    WriteFile(dir / "t.gif", EncodeGif(13, 9, idx.palette, {f}));
    ExpectPicture(dir / "t.gif", dir, expected);
}

TEST(Gif, BrokenStreamsFailCleanly) {
    TempDir dir;
    const Indexed idx = MakeIndexed(13, 9, 16);
    GifFrameOptions pastTable = Frame(idx);
    pastTable.index[20] = 17;  // the table holds 16
    GifFrameOptions badCode = Frame(idx);
    badCode.codes = {256, 1, 2, 400, 3, 257};  // 400: no such entry yet
    GifFrameOptions early = Frame(idx);
    early.codes = {256, 1, 2, 3, 257};  // ends after 3 of 117 pixels
    GifFrameOptions noEnd = Frame(idx);
    noEnd.codes = {256, 1, 2, 3};
    const std::pair<const char*, Bytes> files[] = {
        {"past_table.gif", EncodeGif(13, 9, idx.palette, {pastTable})},
        {"bad_code.gif", EncodeGif(13, 9, idx.palette, {badCode})},
        {"early_end.gif", EncodeGif(13, 9, idx.palette, {early})},
        {"no_end.gif", EncodeGif(13, 9, idx.palette, {noEnd})},
        {"no_frame.gif", EncodeGif(13, 9, idx.palette, {})},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, bytes);
        ExpectCleanFailure(dir / name, dir);
        ExpectCleanFailure(dir / name, dir, 7, 5);
    }
}

// Cut at any point (header, table, descriptor, in every pass of an interlaced frame), a GIF fails.
TEST(Gif, CutAnywhereFails) {
    TempDir dir;
    const Indexed idx = MakeIndexed(60, 41, 200);
    GifFrameOptions f = Frame(idx);
    f.interlaced = true;
    const Bytes whole = EncodeGif(60, 41, idx.palette, {f});
    for (std::size_t keep = 10; keep + 1 < whole.size(); keep += whole.size() / 23) {
        SCOPED_TRACE(keep);
        WriteFile(dir / "cut.gif", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        ExpectCleanFailure(dir / "cut.gif", dir);
    }
}

// A frame claiming more than the budget inside a small screen is refused at once; one within it fails
// on its missing data without holding the rows it promises, also interlaced.
TEST(Gif, HugeFrameInSmallScreen) {
    TempDir dir;
    const Indexed idx = MakeIndexed(2, 2, 4);
    GifFrameOptions f{0, 0, 30000, 30000, {}, {}, false, -1, {256, 1, 2, 257}};
    WriteFile(dir / "huge.gif", EncodeGif(2, 2, idx.palette, {f}));
    void* image = InitImageObject(Utf8(dir / "huge.gif").c_str(), nullptr, -1, -1);
    EXPECT_EQ(image, nullptr);
    DeleteImageObject(image);
    f.width = f.height = 15000;
    for (bool interlaced : {false, true}) {
        f.interlaced = interlaced;
        WriteFile(dir / "big.gif", EncodeGif(2, 2, idx.palette, {f}));
        ExpectCleanFailure(dir / "big.gif", dir);
        ExpectCleanFailure(dir / "big.gif", dir, 1920, 1080);
    }
}

// Encodes `picture` with a tool from a PPM (or a PAM with `alpha`) written here.
bool Encode(const TempDir& dir, const Picture& picture, const std::string& tool, const std::string& options,
            const std::string& file, bool sixteen = false, const std::vector<std::uint8_t>* alpha = nullptr) {
    const auto source = dir / (alpha != nullptr ? "src.pam" : "src.ppm");
    WriteFile(source, alpha != nullptr ? EncodePam(picture, *alpha) : EncodePpm(picture, sixteen));
    return Run(tool + " " + Quote(source) + " " + options + " " + Quote(dir / file));
}

Picture GreyLevels(int w, int h, int levels) {
    Picture p = MakeTrueColour(w, h);
    for (Rgb& c : p.pixels) {
        const auto v = static_cast<std::uint8_t>((c.r + c.g) % levels * (255 / (levels - 1)));
        c = {v, v, v};
    }
    return p;
}

// Sample depths, polarities, palettes, alpha and tiles through the streamed reader, each exact.
TEST(Tiff, VariantsOfTheStreamedReader) {
    TempDir dir;
    const std::string im = "/usr/bin/convert-im6.q16";
    const Picture rgb = MakeTrueColour(37, 23);
    const Picture grey = GreyLevels(37, 23, 256);
    const Picture grey16 = GreyLevels(37, 23, 16);
    const Indexed i16 = MakeIndexed(37, 23, 16);
    const Indexed i200 = MakeIndexed(37, 23, 200);
    const Indexed i2 = MakeIndexed(37, 23, 2);
    std::vector<std::uint8_t> alpha(rgb.pixels.size());
    Picture flattened = rgb;
    Picture greyFlattened = grey;
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        alpha[i] = static_cast<std::uint8_t>(i * 37 % 256);
        for (Picture* p : {&flattened, &greyFlattened}) {
            Rgb& c = p->pixels[i];
            auto over = [a = alpha[i]](std::uint8_t v) {
                return static_cast<std::uint8_t>((v * a + 127) / 255);
            };
            c = {over(c.r), over(c.g), over(c.b)};
        }
    }
    const struct {
        const char* name;
        Picture source;
        std::string tool;
        std::string options;
        bool sixteen;
        const std::vector<std::uint8_t>* alpha;
        Picture expected;
    } cases[] = {
        {"grey8", grey, "gm convert", "-type Grayscale -compress LZW", false, nullptr, grey},
        {"grey16", grey, im, "-type Grayscale -depth 16 -compress Zip", true, nullptr, grey},
        {"grey4", grey16, im, "-type Grayscale -depth 4", false, nullptr, grey16},
        {"bilevel", i2.ToPicture(), "gm convert", "-monochrome -compress None", false, nullptr,
         i2.ToPicture()},
        {"bilevel_fax", i2.ToPicture(), "gm convert", "-monochrome -compress Group4", false, nullptr,
         i2.ToPicture()},
        {"palette4", i16.ToPicture(), "gm convert", "-type Palette -compress LZW", false, nullptr,
         i16.ToPicture()},
        {"palette8", i200.ToPicture(), "gm convert", "-type Palette -compress RLE", false, nullptr,
         i200.ToPicture()},
        {"rgb_alpha", rgb, im, "-compress LZW", false, &alpha, flattened},
        {"rgb16_alpha", rgb, im, "-depth 16 -compress Zip", false, &alpha, flattened},
        {"grey_alpha", grey, im, "-type GrayscaleAlpha -compress LZW", false, &alpha, greyFlattened},
        {"tiled16", rgb, im, "-depth 16 -compress Zip -define tiff:tile-geometry=16x16", true, nullptr, rgb},
        {"tiled_grey", grey, im, "-type Grayscale -define tiff:tile-geometry=32x16", false, nullptr, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".tif";
        ASSERT_TOOL_MADE(Encode(dir, c.source, c.tool, c.options, file, c.sixteen, c.alpha));
        ExpectPicture(dir / file, dir, c.expected);
    }
    // Written here, byte by byte: an uncompressed strip of B, G, R turned to R, G, B.
    Bytes strip;
    for (const Rgb& px : rgb.pixels) {
        strip.insert(strip.end(), {px.r, px.g, px.b});
    }
    WriteFile(dir / "own.tif", EncodeTiff({.width = 37, .height = 23}, strip));
    ExpectPicture(dir / "own.tif", dir, rgb);
    // White is zero (the tools disagree on what they write for it, so made here), at 8 and 16 bits.
    Bytes white8;
    Bytes white16;
    for (const Rgb& px : grey.pixels) {
        const auto v = static_cast<std::uint8_t>(255 - px.r);
        white8.push_back(v);
        white16.insert(white16.end(), {v, v});  // v * 257, either byte order
    }
    WriteFile(dir / "white8.tif",
              EncodeTiff({.width = 37, .height = 23, .samples = 1, .photometric = 0}, white8));
    ExpectPicture(dir / "white8.tif", dir, grey);
    WriteFile(dir / "white16.tif",
              EncodeTiff({.width = 37, .height = 23, .bits = 16, .samples = 1, .photometric = 0}, white16));
    ExpectPicture(dir / "white16.tif", dir, grey);
    // A strip too big to hold whole is read by scanlines.
    const Picture wide = MakeSmooth(1500, 1000);
    ASSERT_TOOL_MADE(
        Encode(dir, wide, "gm convert", "-compress LZW -define tiff:rows-per-strip=1000", "strip.tif"));
    ExpectPicture(dir / "strip.tif", dir, wide);
    // PackBits: a run may go on into the next row; one past the strip's end fills the strip.
    for (const Bytes& packed : {Bytes{0xE9, 9}, Bytes{0x81, 9}}) {
        WriteFile(dir / "runs.tif", EncodeTiff({.width = 4, .height = 2, .compression = 32773}, packed));
        ExpectPicture(dir / "runs.tif", dir, Picture{4, 2, std::vector<Rgb>(8, Rgb{9, 9, 9})});
    }
}

// MSB-first 9-bit codes, as TIFF's LZW packs them.
Bytes TiffLzw(const std::vector<unsigned>& codes) {
    Bytes out;
    std::uint32_t acc = 0;
    int filled = 0;
    for (unsigned code : codes) {
        acc = (acc << 9) | code;
        filled += 9;
        while (filled >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc >> (filled - 8)));
            filled -= 8;
        }
    }
    if (filled > 0) {
        out.push_back(static_cast<std::uint8_t>(acc << (8 - filled)));
    }
    return out;
}

TEST(Tiff, BrokenStripsFailCleanly) {
    TempDir dir;
    const TiffOptions lzw{.width = 4, .height = 2, .compression = 5};
    const std::pair<const char*, Bytes> files[] = {
        // A code past the table's next entry, and a stream that ends before the strip is full.
        {"bad_code.tif", EncodeTiff(lzw, TiffLzw({256, 1, 2, 300, 4, 257}))},
        {"short_code_stream.tif", EncodeTiff(lzw, TiffLzw({256, 1, 2, 257}))},
        // An uncompressed strip that claims more bytes than the file holds.
        {"short_strip.tif", EncodeTiff({.width = 4, .height = 20, .stripBytes = 240}, Bytes(10, 7))},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, bytes);
        ExpectCleanFailure(dir / name, dir);
        ExpectCleanFailure(dir / name, dir, 3, 1);
    }
}

// Over the budget: refused from the header. Within it: fails on the missing data, also fitted, and
// without allocating what the header promises.
TEST(Tiff, HugeHeaders) {
    TempDir dir;
    WriteFile(dir / "huge.tif", EncodeTiff({.width = 60000, .height = 60000}, Bytes(4096, 1)));
    void* image = InitImageObject(Utf8(dir / "huge.tif").c_str(), nullptr, -1, -1);
    EXPECT_EQ(image, nullptr);
    DeleteImageObject(image);
    for (int compression : {1, 5, 8}) {
        SCOPED_TRACE(compression);
        WriteFile(dir / "big.tif",
                  EncodeTiff({.width = 15000, .height = 12000, .compression = compression}, Bytes(4096, 1)));
        ExpectCleanFailure(dir / "big.tif", dir);
        ExpectCleanFailure(dir / "big.tif", dir, 1920, 1536);
    }
}

// Many strips, decoded on two threads (odd strips on a helper): in order, and a cut or a broken code in
// any strip, whichever thread has it, fails.
TEST(Tiff, ManyStrips) {
    TempDir dir;
    const Picture smooth = MakeSmooth(300, 200);
    std::vector<Bytes> strips;
    for (int top = 0; top < 200; top += 7) {
        Bytes strip;
        for (int y = top; y < std::min(top + 7, 200); ++y) {
            for (int x = 0; x < 300; ++x) {
                const Rgb& c = smooth.At(x, y);
                strip.insert(strip.end(), {c.r, c.g, c.b});
            }
        }
        strips.push_back(strip);
    }
    const TiffOptions o{.width = 300, .height = 200, .rowsPerStrip = 7};
    const Bytes whole = EncodeTiff(o, strips);
    WriteFile(dir / "strips.tif", whole);
    ExpectPicture(dir / "strips.tif", dir, smooth);
    const Converted fitted = Convert(dir / "strips.tif", dir / "out.bmp", 150, 100);
    ASSERT_EQ(fitted.saveResult, 0);
    EXPECT_GE(Psnr(fitted.picture, MakeSmooth(150, 100)), 35.0);
    for (double keep : {0.97, 0.8, 0.55, 0.3, 0.1}) {
        SCOPED_TRACE(keep);
        WriteFile(dir / "cut.tif",
                  Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * keep)));
        ExpectCleanFailure(dir / "cut.tif", dir);
        ExpectCleanFailure(dir / "cut.tif", dir, 150, 100);
    }
    // LZW strips, one of them (even or odd) a bad code.
    const TiffOptions lzw{.width = 4, .height = 12, .compression = 5, .rowsPerStrip = 1};
    for (std::size_t broken : {std::size_t{4}, std::size_t{7}}) {
        SCOPED_TRACE(broken);
        std::vector<Bytes> codes(12, TiffLzw({256, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 257}));
        codes[broken] = TiffLzw({256, 1, 300, 257});
        WriteFile(dir / "lzw.tif", EncodeTiff(lzw, codes));
        ExpectCleanFailure(dir / "lzw.tif", dir);
    }
    std::vector<Bytes> good(12, TiffLzw({256, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 257}));
    WriteFile(dir / "lzw.tif", EncodeTiff(lzw, good));
    Picture expected{4, 12, {}};
    for (int i = 0; i < 48; ++i) {
        const auto v = static_cast<std::uint8_t>(i % 4 * 3 + 1);
        expected.pixels.push_back({v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2)});
    }
    ExpectPicture(dir / "lzw.tif", dir, expected);
}

// The layouts the truncation test of every format does not reach: tiles, 16 bits, Deflate, palette
// (the colour map at the end, where a cut leaves the strips whole but the colours lost).
TEST(Tiff, CutAnywhereFails) {
    TempDir dir;
    const std::string im = "/usr/bin/convert-im6.q16";
    const Picture rgb = MakeTrueColour(64, 48);
    const struct {
        const char* name;
        std::string tool;
        std::string options;
    } files[] = {
        {"tiled.tif", im, "-compress LZW -define tiff:tile-geometry=16x16"},
        {"deep.tif", "gm convert", "-depth 16 -compress None"},
        {"zip.tif", "gm convert", "-compress Zip"},
        {"palette.tif", "gm convert", "-colors 100 -type Palette -compress LZW"},
    };
    for (const auto& f : files) {
        ASSERT_TOOL_MADE(Encode(dir, rgb, f.tool, f.options, f.name, true));
        const Bytes whole = ReadFile(dir / f.name);
        for (double keep : {0.9, 0.6, 0.3, 0.05}) {
            SCOPED_TRACE(std::string(f.name) + " cut to " + std::to_string(keep));
            WriteFile(dir / "cut.tif",
                      Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * keep)));
            ExpectCleanFailure(dir / "cut.tif", dir);
        }
    }
}

}  // namespace
}  // namespace fixtures
