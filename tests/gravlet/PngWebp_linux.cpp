// PNG through libpng and WebP through libwebp (the Linux codecs): the variants, the alpha laid over
// black, WebP's scaled decode, and bad input failing cleanly. PNG fixtures come from gm, WebP fixtures
// from libwebp's own encoder.
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstring>

#include "Convert.h"

namespace fixtures {
namespace {

// Four quadrants: opaque red, half-transparent green, fully transparent blue, opaque white.
Bytes QuadrantsBgra(int w, int h) {
    Bytes bgra(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * w + x) * 4];
            // The row adds 2 and the column adds 1: at 64 x 48, the pixel (40, 10) falls into
            // quadrant 1 and (10, 30) into quadrant 2.
            const int q = (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
            const std::uint8_t px[4][4] = {
                {0, 0, 255, 255}, {0, 255, 0, 128}, {255, 0, 0, 0}, {255, 255, 255, 255}};
            // The bytes are in the order blue, green, red, alpha, so {0, 0, 255, 255} is opaque
            // red.
            std::memcpy(p, px[q], 4);
        }
    }
    return bgra;
}

Bytes EncodeWebp(int w, int h, bool lossless, float quality = 90) {
    const Bytes bgra = QuadrantsBgra(w, h);
    std::uint8_t* out = nullptr;
    // The stride is w * 4 because the rows have no padding. libwebp allocates the output itself
    // and returns 0 on failure, which leaves the result empty.
    const std::size_t size = lossless ? WebPEncodeLosslessBGRA(bgra.data(), w, h, w * 4, &out)
                                      : WebPEncodeBGRA(bgra.data(), w, h, w * 4, quality, &out);
    // The bytes must be copied before WebPFree releases libwebp's buffer.
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// The limit holds for each channel by itself, not for their sum. The 8-bit values are promoted to
// int, so a negative difference does not wrap.
bool Near(const Rgb& got, Rgb want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

void ExpectQuadrants(const Picture& p, int tolerance) {
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_GT(p.width, 3);
    const int w = p.width;
    const int h = p.height;
    // The samples are taken at the centres of the quadrants, away from the borders where lossy
    // coding and scaling mix neighbouring colours.
    EXPECT_TRUE(Near(p.At(w / 4, h / 4), {255, 0, 0}, tolerance));
    EXPECT_TRUE(Near(p.At(3 * w / 4, h / 4), {0, 128, 0}, tolerance + 1));  // half of green over black
    EXPECT_TRUE(Near(p.At(w / 4, 3 * h / 4), {0, 0, 0}, tolerance));        // transparent: black
    EXPECT_TRUE(Near(p.At(3 * w / 4, 3 * h / 4), {255, 255, 255}, tolerance));
}

// A failed conversion must do both: report an error and leave no output file behind.
void ExpectCleanFailure(const std::filesystem::path& source, const TempDir& dir, int w = 0, int h = 0) {
    const Converted out = Convert(source, dir / "out.bmp", w, h);
    EXPECT_NE(out.saveResult, 0);
    EXPECT_FALSE(out.written);
}

TEST(Webp, LosslessAndLossyWithAlphaOverBlack) {
    TempDir dir;
    WriteFile(dir / "lossless.webp", EncodeWebp(64, 48, true));
    WriteFile(dir / "lossy.webp", EncodeWebp(64, 48, false));
    // The lossless file must match exactly, apart from the one step ExpectQuadrants grants the
    // blended green; the lossy one may be off by 24 per channel.
    for (const auto& [name, tolerance] : {std::pair{"lossless.webp", 0}, std::pair{"lossy.webp", 24}}) {
        SCOPED_TRACE(name);
        const Converted c = Convert(dir / name, dir / "out.bmp");
        ASSERT_EQ(c.saveResult, 0) << c.error;
        EXPECT_EQ(c.width, 64);
        EXPECT_EQ(c.height, 48);
        ExpectQuadrants(c.picture, tolerance);
    }
}

TEST(Webp, FittedPictureIsDecodedScaledAndStillRight) {
    TempDir dir;
    WriteFile(dir / "big.webp", EncodeWebp(1600, 1200, true));
    const Converted c = Convert(dir / "big.webp", dir / "out.bmp", 400, 300);
    ASSERT_EQ(c.saveResult, 0) << c.error;
    EXPECT_EQ(c.picture.width, 400);
    EXPECT_EQ(c.picture.height, 300);
    // The source is lossless, so the tolerance of 3 only has to cover scaling each side down to a
    // quarter.
    ExpectQuadrants(c.picture, 3);
}

TEST(Png, VariantsAndAlphaOverBlack) {
    TempDir dir;
    const Picture rgb = MakeTrueColour(40, 30);
    WriteFile(dir / "src.ppm", EncodePpm(rgb));
    WriteFile(dir / "src16.ppm", EncodePpm(rgb, true));
    const struct {
        const char* name;
        const char* options;
        const char* source;
    } cases[] = {
        {"rgb8.png", "", "src.ppm"},
        {"rgb16.png", "-depth 16", "src16.ppm"},
        {"palette.png", "-colors 256", "src.ppm"},
        {"interlaced.png", "-interlace Line", "src.ppm"},  // left to GraphicsMagick, same result
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TOOL_MADE(fixtures::Run(std::string("gm convert ") + c.options + " " + Quote(dir / c.source) +
                                       " " + Quote(dir / c.name)));
        const Converted out = Convert(dir / c.name, dir / "out.bmp");
        ASSERT_EQ(out.saveResult, 0) << out.error;
        ASSERT_EQ(out.picture.width, 40);
        // The 40 x 30 picture has 1200 pixels and may hold more colours than a palette of 256, so
        // this variant alone may differ.
        const bool palette = std::strcmp(c.name, "palette.png") == 0;
        // Steps of 7 and 9 give five rows and five columns, 25 samples spread over the picture.
        for (int y = 0; y < 30; y += 7) {
            for (int x = 0; x < 40; x += 9) {
                EXPECT_TRUE(Near(out.picture.At(x, y), rgb.At(x, y), palette ? 24 : 0)) << x << "," << y;
            }
        }
    }
    // Colour and grey with alpha, drawn half transparent: half the colour over black.
    const struct {
        const char* name;
        const char* options;
        // An alpha of 0x80 is 128, so a full channel over black becomes 255 * 128 / 255 = 128.
        Rgb want;
    } alpha[] = {
        {"rgba.png", "-fill '#0000ff80' -draw 'rectangle 0,0,7,7'", {0, 0, 128}},
        {"greyalpha.png",
         "-fill '#ffffff80' -draw 'rectangle 0,0,7,7' -type GrayscaleMatte",
         {128, 128, 128}},
        {"clear.png", "", {0, 0, 0}},
    };
    for (const auto& c : alpha) {
        SCOPED_TRACE(c.name);
        // The canvas starts fully transparent, so clear.png, on which nothing is drawn, must come
        // out black.
        ASSERT_TOOL_MADE(fixtures::Run(std::string("gm convert -size 8x8 xc:none ") + c.options + " " +
                                       Quote(dir / c.name)));
        const Converted out = Convert(dir / c.name, dir / "out.bmp");
        ASSERT_EQ(out.saveResult, 0) << out.error;
        EXPECT_TRUE(Near(out.picture.At(4, 4), c.want, 2))
            << int(out.picture.At(4, 4).r) << " " << int(out.picture.At(4, 4).g) << " "
            << int(out.picture.At(4, 4).b);
    }
}

TEST(PngWebpBadInput, CutDamagedAndHugeFailCleanly) {
    TempDir dir;
    std::vector<std::pair<std::string, Bytes>> files = {{"a.webp", EncodeWebp(64, 48, true)},
                                                        {"b.webp", EncodeWebp(64, 48, false)}};
    WriteFile(dir / "src.ppm", EncodePpm(MakeTrueColour(64, 48)));
    // The PNG joins the list only if the tool could make it; the WebP files are tested in either
    // case.
    if (fixtures::Run("gm convert " + Quote(dir / "src.ppm") + " " + Quote(dir / "c.png"))) {
        files.emplace_back("c.png", ReadFile(dir / "c.png"));
    }
    for (const auto& [name, bytes] : files) {
        for (double keep : {0.6, 0.3}) {
            SCOPED_TRACE(name + " cut to " + std::to_string(keep));
            WriteFile(dir / name,
                      Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * keep)));
            ExpectCleanFailure(dir / name, dir);
            // Repeated with a target size, because a fitted picture may be decoded in another way
            // and must fail just as cleanly.
            ExpectCleanFailure(dir / name, dir, 32, 24);
        }
        SCOPED_TRACE(name + " with its middle overwritten");
        Bytes damaged = bytes;
        // Overwrites the middle third and keeps the length, so the headers at the start survive
        // and the damage lies in the data. The pattern depends only on the index, so each run
        // damages a file in the same way.
        for (std::size_t i = damaged.size() / 3; i < damaged.size() * 2 / 3; ++i) {
            damaged[i] = static_cast<std::uint8_t>(i * 151);
        }
        WriteFile(dir / name, damaged);
        ExpectCleanFailure(dir / name, dir);
    }
    // Headers only: a RIFF that says WEBP and nothing more, and a PNG whose IHDR claims 60000 x 60000.
    Bytes riff = {'R', 'I', 'F', 'F', 200, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 5, 0, 0, 0, 0x2f};
    // Together with the 21 bytes above this makes 85, while the RIFF header announces 200.
    riff.resize(riff.size() + 64, 0xff);
    WriteFile(dir / "header.webp", riff);
    ExpectCleanFailure(dir / "header.webp", dir);
    Bytes png = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                 'R',  0,   0,   0xea, 0x60, 0,    0,    0xea, 0x60, 8, 2, 0,  0,   0};
    png.insert(png.end(), {0, 0, 0, 0});  // a CRC that does not match
    // Zeros follow the header, so there is no image data behind the 3.6 billion pixels it claims
    // (0xea60 is 60000).
    png.resize(png.size() + 4096, 0);
    WriteFile(dir / "huge.png", png);
    ExpectCleanFailure(dir / "huge.png", dir);
    ExpectCleanFailure(dir / "huge.png", dir, 1920, 1080);
}

}  // namespace
}  // namespace fixtures
