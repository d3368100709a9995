// Every variant of the six formats, converted to a bitmap and compared with the pattern it was made
// from: exactly for lossless formats, by PSNR for JPEG.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Convert.h"

namespace fixtures {
namespace {

// Checks the converter against pictures whose right answer is known beforehand. Two builder
// functions turn generated patterns into lists of cases, each holding a function that makes the
// fixture file and the picture expected back. The parameterised test makes that file in a fresh
// temporary folder, converts it to a bitmap and compares the two pictures, by largest channel
// difference or by PSNR. Fixtures come either from in-memory encoders or from command-line tools,
// and the orientation tests at the end call the same tool helper directly.
constexpr int kW = 37;  // odd, so rows need padding in every bit depth
constexpr int kH = 23;

struct Case {
    std::string name;
    std::string file;  // name of the fixture in the temp folder
    // Runs inside the test, long after the case list was built, so it must own everything it uses.
    // False means the fixture could not be made.
    std::function<bool(const TempDir&, const std::string&)> make;
    Picture expected;
    // Ignored as soon as `minPsnr` is above zero.
    int tolerance = 0;     // largest channel difference allowed
    double minPsnr = 0.0;  // or, for lossy codecs, the PSNR required
};

// Always returns true, so that fixtures made from bytes have the same signature as those made by a
// tool, which can fail.
bool Write(const TempDir& dir, const std::string& file, const Bytes& bytes) {
    WriteFile(dir / file, bytes);
    return true;
}

// Encodes `picture` with a command-line tool: the tool reads a PPM written here.
std::function<bool(const TempDir&, const std::string&)> Tool(Picture picture, std::string tool,
                                                             std::string options, bool sixteen = false,
                                                             std::vector<Picture> extraFrames = {}) {
    // Captures by copy because the returned function outlives this call: the parameters are gone
    // by the time a test runs it.
    return [=](const TempDir& dir, const std::string& file) {
        // The fixture's full name goes into the input's name, so inputs do not collide: c.gif is
        // made from c.gif.ppm, and its second frame from c.gif0.ppm.
        const auto ppm = dir / (file + ".ppm");
        WriteFile(ppm, EncodePpm(picture, sixteen));
        std::string inputs = Quote(ppm);
        for (std::size_t i = 0; i < extraFrames.size(); ++i) {
            const auto extra = dir / (file + std::to_string(i) + ".ppm");
            // `sixteen` applies to the first picture only; extra frames are written at the
            // encoder's default depth.
            WriteFile(extra, EncodePpm(extraFrames[i]));
            inputs.append(" ").append(Quote(extra));
        }
        // A bar in `options` splits it: what stands before goes ahead of the input files, what
        // stands after goes behind them, for tools where an operation must follow the image it
        // acts on. "|-colorspace CMYK" gives tool, input, -colorspace CMYK, output. Without a bar
        // everything goes in front, and the second substr starts at the string's end and yields
        // nothing.
        return Run(
            tool + " " + options.substr(0, options.find('|')) + " " + inputs + " " +
            options.substr(options.find('|') == std::string::npos ? options.size() : options.find('|') + 1) +
            " " + Quote(dir / file));
    };
}

Picture Grey(const Picture& p) {
    Picture g = p;
    for (Rgb& c : g.pixels) {
        // The weights add up to 10, so white stays 255 and a pixel that is already grey keeps its
        // value; {100, 50, 200} gives 950 / 10 = 95. The result is both encoded and expected, so
        // the weights need not match any standard luma formula.
        const auto v = static_cast<std::uint8_t>((c.r * 3 + c.g * 5 + c.b * 2) / 10);
        c = {v, v, v};
    }
    return g;
}

std::vector<Case> BmpCases() {
    const Indexed i2 = MakeIndexed(kW, kH, 2);
    const Indexed i16 = MakeIndexed(kW, kH, 16);
    const Indexed i256 = MakeIndexed(kW, kH, 200);
    const Picture rgb = MakeTrueColour(kW, kH);
    std::vector<Case> cases;
    // Palette cases pass an empty `pic`, true-colour cases an empty `idx`; the bit depth in `o`
    // has to fit the one that is filled.
    auto add = [&](std::string name, const Indexed& idx, const Picture& pic, BmpOptions o, Picture expected,
                   int tolerance = 0) {
        // The inner lambda copies `idx`, `pic` and `o`, although the first two are references
        // here, so it stays valid after the temporaries and this function's locals are gone.
        cases.push_back(
            {name, name + ".bmp",
             [=](const TempDir& d, const std::string& f) { return Write(d, f, EncodeBmp(idx, pic, o)); },
             expected, tolerance, 0.0});
    };
    add("bmp_1bit", i2, {}, {.bits = 1}, i2.ToPicture());
    add("bmp_4bit", i16, {}, {.bits = 4}, i16.ToPicture());
    add("bmp_8bit", i256, {}, {.bits = 8}, i256.ToPicture());
    add("bmp_8bit_topdown", i256, {}, {.bits = 8, .topDown = true}, i256.ToPicture());
    add("bmp_rle8_strict", i256, {}, {.bits = 8, .compression = BmpCompression::Rle8}, i256.ToPicture());
    // Same pixels as the strict case; only the `rleLastEol` setting differs, and both streams must
    // decode alike.
    add("bmp_rle8_common", i256, {}, {.bits = 8, .compression = BmpCompression::Rle8, .rleLastEol = false},
        i256.ToPicture());
    add("bmp_rle4_strict", i16, {}, {.bits = 4, .compression = BmpCompression::Rle4}, i16.ToPicture());
    add("bmp_rle4_common", i16, {}, {.bits = 4, .compression = BmpCompression::Rle4, .rleLastEol = false},
        i16.ToPicture());
    // The expected picture has already lost the bits the file cannot hold. The tolerance of 1
    // allows for different ways of widening 5 bits to 8: the value 3 becomes 24 by repeating its
    // bits, but 25 by rounding 3 * 255 / 31.
    add("bmp_16bit_555", {}, rgb, {.bits = 16}, Quantise(rgb, 5, 5, 5), 1);
    // The masks give red the top 5 bits, green the middle 6 and blue the low 5, hence the 5, 6, 5
    // quantising.
    add("bmp_16bit_565_bitfields", {}, rgb,
        {.bits = 16, .compression = BmpCompression::Bitfields, .masks = {0xF800, 0x07E0, 0x001F, 0}},
        Quantise(rgb, 5, 6, 5), 1);
    add("bmp_24bit", {}, rgb, {.bits = 24}, rgb);
    add("bmp_24bit_topdown", {}, rgb, {.bits = 24, .topDown = true}, rgb);
    add("bmp_32bit", {}, rgb, {.bits = 32}, rgb);
    add("bmp_32bit_bitfields_v4", {}, rgb,
        {.bits = 32,
         .compression = BmpCompression::Bitfields,
         .headerSize = 108,
         .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
        rgb);
    add("bmp_32bit_bitfields_v5_alpha", {}, rgb,
        {.bits = 32,
         .compression = BmpCompression::Bitfields,
         .headerSize = 124,
         .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        rgb);
    add("bmp_16bit_bitfields_v5", {}, rgb,
        {.bits = 16,
         .compression = BmpCompression::Bitfields,
         .headerSize = 124,
         .masks = {0xF800, 0x07E0, 0x001F, 0}},
        Quantise(rgb, 5, 6, 5), 1);
    add("bmp_8bit_v5", i256, {}, {.bits = 8, .headerSize = 124}, i256.ToPicture());
    // The 12-byte OS/2 header goes with palette entries of 3 bytes instead of 4, so a reader that
    // assumes 4 gets the colours wrong.
    add("bmp_os2_8bit", i256, {}, {.bits = 8, .headerSize = 12}, i256.ToPicture());
    add("bmp_os2_24bit", {}, rgb, {.bits = 24, .headerSize = 12}, rgb);
    return cases;
}

std::vector<Case> OtherCases() {
    const Indexed i2 = MakeIndexed(kW, kH, 2);
    const Indexed i16 = MakeIndexed(kW, kH, 16);
    const Indexed i256 = MakeIndexed(kW, kH, 200);
    const Picture rgb = MakeTrueColour(kW, kH);
    const Picture palettePic = i256.ToPicture();
    // Every case judged by PSNR uses this picture or its grey version; the exact comparisons use
    // the small patterns.
    const Picture smooth = MakeSmooth(160, 120);
    std::vector<Case> cases;
    // The bytes are encoded while the list is being built; the returned function only keeps a copy
    // and writes it out.
    auto bytes = [](Bytes b) {
        return [b](const TempDir& d, const std::string& f) { return Write(d, f, b); };
    };
    // PCX
    cases.push_back({"pcx_1bit", "a.pcx", bytes(EncodePcx(i2, {}, 1)), i2.ToPicture()});
    cases.push_back({"pcx_4bit_planes", "b.pcx", bytes(EncodePcx(i16, {}, 4)), i16.ToPicture()});
    cases.push_back({"pcx_8bit", "c.pcx", bytes(EncodePcx(i256, {}, 8)), i256.ToPicture()});
    cases.push_back({"pcx_24bit_planar", "d.pcx", bytes(EncodePcx({}, rgb, 24)), rgb});
    // Targa
    const Picture grey = Grey(rgb);
    struct T {
        const char* name;
        TgaOptions o;
        Picture expected;
        int tolerance;
    };
    // The options are image type, bits per pixel and whether rows run from the top. Types 9, 10
    // and 11 are the run-length forms of 1, 2 and 3.
    const T tgas[] = {
        {"tga_type1", {1, 8, false}, palettePic, 0},
        {"tga_type1_topdown", {1, 8, true}, palettePic, 0},
        {"tga_type2_24", {2, 24, false}, rgb, 0},
        {"tga_type2_24_topdown", {2, 24, true}, rgb, 0},
        {"tga_type2_32", {2, 32, false}, rgb, 0},
        {"tga_type2_15", {2, 15, false}, Quantise(rgb, 5, 5, 5), 1},
        {"tga_type2_16", {2, 16, true}, Quantise(rgb, 5, 5, 5), 1},
        {"tga_type3", {3, 8, false}, grey, 0},
        {"tga_type9", {9, 8, false}, palettePic, 0},
        {"tga_type10_24", {10, 24, false}, rgb, 0},
        {"tga_type10_32_topdown", {10, 32, true}, rgb, 0},
        {"tga_type10_16", {10, 16, false}, Quantise(rgb, 5, 5, 5), 1},
        {"tga_type11", {11, 8, true}, grey, 0},
    };
    for (const T& t : tgas) {
        // The grey types must be fed the grey picture, since that is what they expect back; the
        // colour-mapped types take their pixels from `i256`.
        const bool isGrey = t.o.type == 3 || t.o.type == 11;
        cases.push_back({t.name, std::string(t.name) + ".tga",
                         bytes(EncodeTga(i256, isGrey ? grey : rgb, t.o)), t.expected, t.tolerance});
    }
    // Alpha is flattened onto black: a 32-bit Targa with opaque, clear and half-clear pixels.
    {
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(kW) * kH, 255);
        Picture expected = rgb;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // Clears the pixels on every third diagonal, such as (0, 0), (3, 0) and (2, 1),
                // and expects black there; the others keep alpha 255 and their colour.
                if ((x + y) % 3 == 0) {
                    alpha[static_cast<std::size_t>(y) * kW + x] = 0;
                    expected.At(x, y) = {0, 0, 0};
                }
            }
        }
        cases.push_back({"tga_alpha_onto_black", "alpha.tga",
                         bytes(EncodeTga(i256, rgb, {2, 32, false}, &alpha)), expected, 0});
    }
    // GIF (palettes of at most 256 colours round-trip exactly through the encoder)
    cases.push_back({"gif", "a.gif", Tool(palettePic, "gm convert", ""), palettePic});
    cases.push_back(
        {"gif_interlaced", "b.gif", Tool(palettePic, "gm convert", "-interlace Line"), palettePic});
    cases.push_back(
        {"gif_animation_first_frame", "c.gif",
         Tool(palettePic, "gm convert", "-delay 10", false, {MakeIndexed(kW, kH, 16).ToPicture()}),
         palettePic});
    {
        Picture expected = palettePic;
        // The top-left pixel's colour is made transparent. The loop matches by colour, not by
        // palette index, because the tool's option also works on colours.
        const Rgb clear = i256.palette[i256.At(0, 0)];
        for (Rgb& c : expected.pixels) {
            if (c == clear) {
                c = {0, 0, 0};
            }
        }
        char colour[16];
        // Seven characters and the terminator, well within the buffer: {200, 10, 20} becomes
        // #c80a14.
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", clear.r, clear.g, clear.b);
        // The single quotes stop a shell from taking the # as the start of a comment.
        cases.push_back({"gif_transparency", "d.gif",
                         Tool(palettePic, "gm convert", std::string("|-transparent '") + colour + "'"),
                         expected});
    }
    // TIFF
    cases.push_back({"tiff_none", "a.tif", Tool(rgb, "gm convert", "-compress None"), rgb});
    cases.push_back({"tiff_lzw", "b.tif", Tool(rgb, "gm convert", "-compress LZW"), rgb});
    cases.push_back({"tiff_deflate", "c.tif", Tool(rgb, "gm convert", "-compress Zip"), rgb});
    cases.push_back({"tiff_packbits", "d.tif", Tool(rgb, "gm convert", "-compress RLE"), rgb});
    cases.push_back({"tiff_16bit", "e.tif", Tool(rgb, "gm convert", "-depth 16 -compress LZW", true), rgb});
    // With 16 x 16 tiles a 37 x 23 picture needs 3 x 2 of them, and the last column holds only 5
    // pixels of picture and the last row 7, so edge tiles must be clipped.
    cases.push_back({"tiff_tiled", "f.tif",
                     Tool(rgb, "/usr/bin/convert-im6.q16", "|-compress LZW -define tiff:tile-geometry=16x16"),
                     rgb});
    // Both pages have the same size, so only the pixels show which one was read.
    cases.push_back({"tiff_multipage_first", "g.tif",
                     Tool(rgb, "gm convert", "-compress LZW", false, {MakeSmooth(kW, kH)}), rgb});
    cases.push_back(
        {"tiff_jpeg", "h.tif", Tool(smooth, "gm convert", "-compress JPEG -quality 95"), smooth, 0, 35.0});
    // Through libtiff's RGBA interface: separate planes, CMYK (ImageMagick separates the colours); and a
    // big-endian 16-bit one through the streamed reader.
    cases.push_back({"tiff_planar", "i.tif", Tool(rgb, "gm convert", "-interlace Plane -compress LZW"), rgb});
    // The tolerance of 2 covers rounding on the way to CMYK and back.
    cases.push_back({"tiff_cmyk", "j.tif",
                     Tool(rgb, "/usr/bin/convert-im6.q16", "|-colorspace CMYK -compress LZW"), rgb, 2});
    cases.push_back({"tiff_16bit_msb", "k.tif",
                     Tool(rgb, "gm convert", "-depth 16 -endian MSB -compress LZW", true), rgb});
    // JPEG
    cases.push_back({"jpeg_baseline", "a.jpg", Tool(smooth, "gm convert", "-quality 95"), smooth, 0, 38.0});
    // 38 dB corresponds to a root-mean-square error of about 3.2 levels out of 255; the 32 dB
    // asked of the CMYK cases to about 6.4.
    cases.push_back({"jpeg_progressive", "b.jpg", Tool(smooth, "gm convert", "-quality 95 -interlace Line"),
                     smooth, 0, 38.0});
    cases.push_back({"jpeg_greyscale", "c.jpg",
                     Tool(Grey(smooth), "gm convert", "-quality 95 -type Grayscale"), Grey(smooth), 0, 38.0});
    // Plain CMYK (Adobe transform 0): ImageMagick separates the colours (gm's own separation is lossy),
    // gm writes the JPEG without turning it into YCCK.
    cases.push_back({"jpeg_cmyk", "d.jpg",
                     [smooth](const TempDir& d, const std::string& f) {
                         // Two steps through an intermediate cmyk.tif in the same folder; the
                         // second command is skipped if the first fails.
                         return Tool(smooth, "/usr/bin/convert-im6.q16", "|-colorspace CMYK")(d,
                                                                                              "cmyk.tif") &&
                                Run("gm convert " + Quote(d / "cmyk.tif") + " -quality 95 " + Quote(d / f));
                     },
                     smooth, 0, 32.0});
    cases.push_back({"jpeg_ycck", "e.jpg",
                     Tool(smooth, "/usr/bin/convert-im6.q16", "|-colorspace CMYK -quality 95"), smooth, 0,
                     32.0});
    // The content decides: a PNG named .jpg is read.
    cases.push_back({"png_named_jpg", "png.jpg",
                     [rgb](const TempDir& d, const std::string& f) {
                         // The tool picks its output format from the extension, so the file has to
                         // be written as .png first and renamed afterwards.
                         return Tool(rgb, "gm convert", "")(d, "real.png") &&
                                Run("mv " + Quote(d / "real.png") + " " + Quote(d / f));
                     },
                     rgb});
    return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints the name in messages instead of
// dumping the object's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class FormatsTest : public testing::TestWithParam<Case> {};

TEST_P(FormatsTest, ConvertsToThePattern) {
    const Case& c = GetParam();
    // A new folder for each case, so out.bmp can never be left over from an earlier one.
    TempDir dir;
    ASSERT_TOOL_MADE(c.make(dir, c.file));
    const Converted out = Convert(dir / c.file, dir / "out.bmp");
    ASSERT_TRUE(out.opened);
    EXPECT_EQ(out.width, c.expected.width);
    EXPECT_EQ(out.height, c.expected.height);
    EXPECT_EQ(out.saveResult, 0);
    ASSERT_TRUE(out.written);
    ASSERT_EQ(out.error, "");
    // Sizes are asserted on the picture read back too, so the pixel comparison below only sees
    // pictures of equal size.
    ASSERT_EQ(out.picture.width, c.expected.width);
    ASSERT_EQ(out.picture.height, c.expected.height);
    if (c.minPsnr > 0) {
        EXPECT_GE(Psnr(out.picture, c.expected), c.minPsnr);
    } else {
        EXPECT_LE(MaxDifference(out.picture, c.expected), c.tolerance);
    }
}

// GoogleTest accepts only letters, digits and underscores here, and names must be unique within a
// suite. A full name reads Bmp/FormatsTest.ConvertsToThePattern/bmp_1bit.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The list is built when the tests are registered, before the first one runs, which is why the
// cases postpone making their files.
INSTANTIATE_TEST_SUITE_P(Bmp, FormatsTest, testing::ValuesIn(BmpCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Others, FormatsTest, testing::ValuesIn(OtherCases()), CaseName);

// EXIF orientation is applied at load: sizes are reported as shown and the pixels come out upright.
TEST(Orientation, JpegExifOrientationIsApplied) {
    TempDir dir;
    const Picture shown = MakeSmooth(96, 64);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // Orientations 5 to 8 swap the axes, so for them the 96 x 64 picture is stored as 64 x 96,
        // while the sizes checked below stay the same.
        const Picture stored = StoredFor(shown, orientation);
        const auto plain = dir / "plain.jpg";
        ASSERT_TOOL_MADE(Tool(stored, "gm convert", "-quality 95")(dir, "plain.jpg"));
        WriteFile(dir / "exif.jpg", WithExifOrientation(ReadFile(plain), orientation));
        const Converted out = Convert(dir / "exif.jpg", dir / "out.bmp");
        EXPECT_EQ(out.width, 96);
        EXPECT_EQ(out.height, 64);
        ASSERT_EQ(out.error, "");
        EXPECT_GE(Psnr(out.picture, shown), 38.0);
        // Fitted and decoded small, still upright.
        const Converted small = Convert(dir / "exif.jpg", dir / "small.bmp", 48, 32);
        // The reference is the pattern drawn at 48 x 32, not a reduced copy of `shown`, so scaling
        // differences add to the JPEG loss and the limit is lower.
        EXPECT_GE(Psnr(small.picture, MakeSmooth(48, 32)), 30.0);
    }
}

TEST(Orientation, TiffOrientationTagIsApplied) {
    TempDir dir;
    const Picture shown = MakeTrueColour(kW, kH);
    // Orientation 6 is what TIFF calls RightTop. The option only sets the tag and leaves the
    // pixels alone, so they are turned beforehand by `StoredFor`.
    ASSERT_TOOL_MADE(Tool(StoredFor(shown, 6), "/usr/bin/convert-im6.q16", "|-orient RightTop -compress LZW")(
        dir, "r.tif"));
    const Converted out = Convert(dir / "r.tif", dir / "out.bmp");
    // If the tag were ignored, the size would come out as 23 x 37.
    EXPECT_EQ(out.width, kW);
    EXPECT_EQ(out.height, kH);
    // LZW loses nothing and turning only moves pixels, so the match must be exact.
    EXPECT_EQ(MaxDifference(out.picture, shown), 0);
}

}  // namespace
}  // namespace fixtures
