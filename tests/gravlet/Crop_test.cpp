// A part of a picture kept by Crop: decoded alone, it must hold exactly the pixels that part has in the
// whole picture's decode, in every format and orientation, also where the codec cuts its work to iMCU
// columns and skips rows; bad requests change nothing; pictures past the bitmap budget show their part.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Convert.h"

namespace fixtures {
namespace {

// An odd size over many JPEG iMCUs (16 x 16 at 4:2:0) that ends inside one.
constexpr int kW = 203;
constexpr int kH = 141;

struct Part {
    int left, top, width, height;
};

Picture Cut(const Picture& p, const Part& part) {
    Picture out;
    out.width = part.width;
    out.height = part.height;
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            out.pixels.push_back(p.At(part.left + x, part.top + y));
        }
    }
    return out;
}

// Save's result after Crop (and Stretch, when asked); the picture read back, empty when none was written.
struct Cropped {
    int cropResult = -1;
    int saveResult = -1;
    Picture picture;
};

Cropped ConvertPart(const std::filesystem::path& source, const std::filesystem::path& output,
                    const Part& part, int stretchWidth = 0, int stretchHeight = 0) {
    std::filesystem::remove(output);
    Cropped c;
    void* image = InitImageObject(Utf8(source).c_str(), nullptr, -1, -1);
    ChangeImageFormat(image, 24);
    c.cropResult = Crop(image, part.left, part.top, part.width, part.height);
    if (stretchWidth > 0) {
        Stretch(image, stretchWidth, stretchHeight);
    }
    c.saveResult = Save(image, Utf8(output).c_str(), -1);
    DeleteImageObject(image);
    std::string error;
    if (std::filesystem::exists(output)) {
        c.picture = ReadOutputBmp(output, &error);
    }
    return c;
}

bool Encode(const TempDir& dir, const Picture& picture, const std::string& command, const std::string& file) {
    WriteFile(dir / (file + ".ppm"), EncodePpm(picture));
    return Run(command + " " + Quote(dir / (file + ".ppm")) + " " + Quote(dir / file));
}

// Windows at the corners, across iMCU boundaries, one pixel, whole rows and whole columns, the middle.
const Part kParts[] = {
    {0, 0, 64, 48},         {kW - 37, kH - 29, 37, 29},
    {16, 16, 1, 1},         {15, 17, 34, 33},
    {0, 60, kW, 20},        {100, 0, 3, kH},
    {1, 1, kW - 2, kH - 2}, {(kW - 81) / 2, (kH - 61) / 2, 81, 61},
};

struct FormatCase {
    const char* name;
    const char* file;
    std::function<bool(const TempDir&, const Picture&, const std::string&)> make;
};

std::vector<FormatCase> Formats() {
    const auto tool = [](std::string command) {
        return [command](const TempDir& d, const Picture& p, const std::string& f) {
            return Encode(d, p, command, f);
        };
    };
    const auto bytes = [](std::function<Bytes(const Picture&)> encode) {
        return [encode](const TempDir& d, const Picture& p, const std::string& f) {
            WriteFile(d / f, encode(p));
            return true;
        };
    };
    const Indexed none;
    return {
        {"jpeg_420", "a.jpg", tool("gm convert -quality 90 -sampling-factor 2x2")},
        {"jpeg_422", "b.jpg", tool("gm convert -quality 90 -sampling-factor 2x1")},
        {"jpeg_444_progressive", "c.jpg",
         tool("gm convert -quality 90 -sampling-factor 1x1 -interlace Line")},
        {"jpeg_420_progressive", "d.jpg",
         tool("gm convert -quality 90 -sampling-factor 2x2 -interlace Line")},
        {"jpeg_grey", "e.jpg", tool("gm convert -quality 90 -type Grayscale")},
        {"tiff_lzw_strips", "f.tif", tool("gm convert -compress LZW -define tiff:rows-per-strip=7")},
        {"tiff_tiled", "g.tif",
         tool("/usr/bin/convert-im6.q16 -compress LZW -define tiff:tile-geometry=32x32")},
        {"png", "h.png", tool("gm convert")},
        {"gif", "i.gif", tool("gm convert")},
        {"bmp_bottom_up", "j.bmp", bytes([none](const Picture& p) { return EncodeBmp(none, p, {}); })},
        {"tga_rle_bottom_up", "k.tga", bytes([none](const Picture& p) {
             return EncodeTga(none, p, {10, 24});
         })},
        {"tga_top_down", "l.tga", bytes([none](const Picture& p) {
             return EncodeTga(none, p, {2, 24, true});
         })},
        {"pcx", "m.pcx", bytes([none](const Picture& p) { return EncodePcx(none, p, 24); })},
    };
}

// The width of a picture w x h as stored once turned by orientation (5 to 8 swap the axes).
int ShownWidth(int orientation, int w, int h) {
    return orientation >= 5 ? h : w;
}

TEST(Crop, APartHoldsThePixelsOfTheWholeDecode) {
    TempDir dir;
    const Picture smooth = MakeSmooth(kW, kH);
    for (const FormatCase& format : Formats()) {
        SCOPED_TRACE(format.name);
        const Picture source =
            std::string(format.name) == "gif" ? MakeIndexed(kW, kH, 200).ToPicture() : smooth;
        const bool made = format.make(dir, source, format.file);
        if (!made && !ToolsAvailable()) {
            continue;  // the cross check cuts the tools' samples with both libraries instead
        }
        ASSERT_TRUE(made);
        const Converted whole = Convert(dir / format.file, dir / "whole.bmp");
        ASSERT_EQ(whole.saveResult, 0);
        ASSERT_EQ(whole.picture.width, kW);
        for (const Part& part : kParts) {
            SCOPED_TRACE(testing::Message()
                         << part.left << "," << part.top << " " << part.width << "x" << part.height);
            const Cropped c = ConvertPart(dir / format.file, dir / "part.bmp", part);
            ASSERT_EQ(c.cropResult, 0);
            ASSERT_EQ(c.saveResult, 0);
            ASSERT_EQ(c.picture.width, part.width);
            ASSERT_EQ(c.picture.height, part.height);
            EXPECT_EQ(MaxDifference(c.picture, Cut(whole.picture, part)), 0);
        }
    }
}

// The part is taken of the picture as shown: the stored window behind it is found for every EXIF
// orientation.
TEST(Crop, PartsOfTurnedPictures) {
    TempDir dir;
    ASSERT_TOOL_MADE(Encode(dir, MakeSmooth(kW, kH), "gm convert -quality 90", "plain.jpg"));
    const Part parts[] = {{3, 5, 40, 70}, {20, 30, 1, 1}, {0, 0, kH, 10}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        WriteFile(dir / "turned.jpg", WithExifOrientation(ReadFile(dir / "plain.jpg"), orientation));
        const Converted whole = Convert(dir / "turned.jpg", dir / "whole.bmp");
        ASSERT_EQ(whole.saveResult, 0);
        for (const Part& part : parts) {
            const Cropped c = ConvertPart(dir / "turned.jpg", dir / "part.bmp", part);
            ASSERT_EQ(c.saveResult, 0);
            EXPECT_EQ(MaxDifference(c.picture, Cut(whole.picture, part)), 0);
        }
    }
}

// A request that is not a part of the picture is refused and changes nothing: the whole picture is
// saved. The whole picture as a part is the same as none; Stretch then resamples the part.
TEST(Crop, RequestsOutsideThePictureChangeNothing) {
    TempDir dir;
    WriteFile(dir / "a.bmp", EncodeBmp({}, MakeTrueColour(40, 30), {}));
    const Picture whole = Convert(dir / "a.bmp", dir / "whole.bmp").picture;
    const Part bad[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {31, 0, 10, 10}, {0, 21, 10, 10},
                        {0, 0, 0, 10},   {0, 0, 10, 0},   {0, 0, 41, 30},  {0, 0, 40, 31}};
    for (const Part& part : bad) {
        SCOPED_TRACE(testing::Message()
                     << part.left << "," << part.top << " " << part.width << "x" << part.height);
        const Cropped c = ConvertPart(dir / "a.bmp", dir / "out.bmp", part);
        EXPECT_EQ(c.cropResult, 1);
        ASSERT_EQ(c.saveResult, 0);
        EXPECT_EQ(MaxDifference(c.picture, whole), 0);
    }
    const Cropped all = ConvertPart(dir / "a.bmp", dir / "out.bmp", {0, 0, 40, 30});
    EXPECT_EQ(all.cropResult, 0);
    EXPECT_EQ(MaxDifference(all.picture, whole), 0);
    const Cropped stretched = ConvertPart(dir / "a.bmp", dir / "out.bmp", {10, 5, 20, 10}, 7, 3);
    EXPECT_EQ(stretched.picture.width, 7);
    EXPECT_EQ(stretched.picture.height, 3);
    EXPECT_EQ(Crop(nullptr, 0, 0, 1, 1), 1);
}

// Only the part's rows need to be whole: damage below a tiled picture's top part does not stop it being
// shown, while damage inside the part still fails the picture and writes nothing.
TEST(Crop, DamageOutsideThePartIsNotRead) {
    TempDir dir;
    ASSERT_TOOL_MADE(Encode(dir, MakeSmooth(64, 400), "gm convert -quality 90", "tall.jpg"));
    const Picture whole = Convert(dir / "tall.jpg", dir / "whole.bmp").picture;
    Bytes cut = ReadFile(dir / "tall.jpg");
    cut.resize(cut.size() / 2);
    WriteFile(dir / "cut.jpg", cut);
    const Cropped top = ConvertPart(dir / "cut.jpg", dir / "top.bmp", {0, 0, 64, 64});
    ASSERT_EQ(top.saveResult, 0);
    EXPECT_EQ(MaxDifference(top.picture, Cut(whole, {0, 0, 64, 64})), 0);
    const Cropped bottom = ConvertPart(dir / "cut.jpg", dir / "bottom.bmp", {0, 300, 64, 64});
    EXPECT_EQ(bottom.saveResult, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "bottom.bmp"));
}

// A part stretched smaller (a filled picture) is decoded at the smallest scale that covers the size
// asked, as the whole picture is: aligned to that scale it shows what the whole picture scaled down shows
// there, in every orientation; off the scale's grid, within a pixel's shift of it.
TEST(Crop, APartScaledDownIsDecodedSmall) {
    TempDir dir;
    constexpr int w = 800;
    constexpr int h = 560;
    const char* commands[] = {"gm convert -quality 90 -sampling-factor 2x2",
                              "gm convert -quality 90 -sampling-factor 1x1 -interlace Line"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        ASSERT_TOOL_MADE(Encode(dir, MakeSmooth(w, h), command, "big.jpg"));
        const Converted whole = Convert(dir / "big.jpg", dir / "whole.bmp", w / 4, h / 4);
        ASSERT_EQ(whole.saveResult, 0);
        const Cropped aligned = ConvertPart(dir / "big.jpg", dir / "part.bmp", {200, 120, 400, 320}, 100, 80);
        ASSERT_EQ(aligned.saveResult, 0);
        EXPECT_LE(MaxDifference(aligned.picture, Cut(whole.picture, {50, 30, 100, 80})), 1);
        const Cropped odd = ConvertPart(dir / "big.jpg", dir / "part.bmp", {203, 121, 401, 317}, 97, 77);
        ASSERT_EQ(odd.saveResult, 0);
        ASSERT_EQ(odd.picture.width, 97);
        ASSERT_EQ(odd.picture.height, 77);
        EXPECT_LE(MaxDifference(odd.picture, Cut(whole.picture, {51, 31, 97, 77})), 12);
    }
    // Turned: the part of the picture as shown, scaled in the stored axes.
    ASSERT_TOOL_MADE(Encode(dir, MakeSmooth(w, h), "gm convert -quality 90", "plain.jpg"));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        WriteFile(dir / "turned.jpg", WithExifOrientation(ReadFile(dir / "plain.jpg"), orientation));
        const Converted whole = Convert(dir / "turned.jpg", dir / "whole.bmp",
                                        ShownWidth(orientation, w, h) / 4, ShownWidth(orientation, h, w) / 4);
        ASSERT_EQ(whole.saveResult, 0);
        const Cropped part = ConvertPart(dir / "turned.jpg", dir / "part.bmp", {80, 40, 160, 120}, 40, 30);
        ASSERT_EQ(part.saveResult, 0);
        EXPECT_LE(MaxDifference(part.picture, Cut(whole.picture, {20, 10, 40, 30})), 1);
    }
}

// A run-length Targa over the bitmap budget (8200 x 8000): the whole picture cannot be made, its middle
// screen-sized part can, with the right pixels (each 128-pixel run has its own colour).
TEST(Crop, APictureOverTheBitmapBudgetShowsItsPart) {
    constexpr int w = 8200;
    constexpr int h = 8000;
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, w & 0xFF, w >> 8, h & 0xFF, h >> 8, 24, 0x20};
    const auto colour = [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8),
                   static_cast<std::uint8_t>(x / 128 * 3)};
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; x += 128) {
            const int run = std::min(128, w - x);
            const Rgb c = colour(x, y);
            tga.insert(tga.end(), {static_cast<std::uint8_t>(0x80 | (run - 1)), c.b, c.g, c.r});
        }
    }
    TempDir dir;
    WriteFile(dir / "huge.tga", tga);
    EXPECT_EQ(Convert(dir / "huge.tga", dir / "whole.bmp").saveResult, 1);
    const Part part{(w - 1921) / 2, (h - 1081) / 2, 1921, 1081};
    const Cropped c = ConvertPart(dir / "huge.tga", dir / "part.bmp", part);
    ASSERT_EQ(c.saveResult, 0);
    ASSERT_EQ(c.picture.width, part.width);
    ASSERT_EQ(c.picture.height, part.height);
    int wrong = 0;
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            wrong += c.picture.At(x, y) == colour(part.left + x, part.top + y) ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace fixtures
