#include "engine/BlurredBars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PreparePicture.h"
#include "ports/Layout.h"
#include "tests/engine/EngineFakes.h"
#include "tests/fakes/BmpFixture.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using fixtures::Rgb;

// A 24-bit bitmap read back: its size and pixels, top row first.
struct Read {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Read ReadBmp(const fs::path& path) {
    const std::string f = testing::ReadFile(path);
    Read r;
    const auto u32 = [&f](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(f[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(f[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(f[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(f[at + 3])) << 24;
    };
    r.width = static_cast<int>(u32(18));
    const auto rawHeight = static_cast<std::int32_t>(u32(22));
    r.height = rawHeight < 0 ? -rawHeight : rawHeight;
    const std::size_t stride = static_cast<std::size_t>((r.width * 3 + 3) / 4 * 4);
    for (int y = 0; y < r.height; ++y) {
        const int fileRow = rawHeight > 0 ? r.height - 1 - y : y;
        for (int x = 0; x < r.width; ++x) {
            const std::size_t at =
                u32(10) + static_cast<std::size_t>(fileRow) * stride + static_cast<std::size_t>(x) * 3;
            r.pixels.push_back({static_cast<std::uint8_t>(f[at + 2]), static_cast<std::uint8_t>(f[at + 1]),
                                static_cast<std::uint8_t>(f[at])});
        }
    }
    return r;
}

// The two halves of a picture: blue on the left, yellow on the right.
Rgb Halves(int x, int width) {
    return x < width / 2 ? Rgb{0, 0, 255} : Rgb{255, 255, 0};
}

struct BarsRow {
    const char* name;
    int width, height;  // the fitted picture
    Size area;
    bool bottomUp;
};

// The picture keeps its pixels, centred as a desktop centres it; around it the bars are its own colours,
// blurred and darkened: the side of the blue half bluish, the yellow half's yellowish, none black, none
// as bright as the picture.
TEST(BlurredBars, ThePictureCentredOnADarkenedBlurredCopyOfItself) {
    const BarsRow rows[] = {
        {"bars above and below", 64, 30, {64, 48}, true},
        {"bars at the sides, top-down rows", 27, 48, {64, 48}, false},
        {"odd sizes", 63, 21, {64, 49}, true},
    };
    for (const BarsRow& row : rows) {
        SCOPED_TRACE(row.name);
        testing::TempDir tmp;
        const auto picture = [&row](int x, int) { return Halves(x, row.width); };
        testing::WriteBytes(tmp.path() / "fit.bmp",
                            fixtures::MakeBmp(row.width, row.height, picture, row.bottomUp));
        std::string error;
        ASSERT_TRUE(WriteBlurredBars((tmp.path() / "fit.bmp").string(), row.area,
                                     (tmp.path() / "out.bmp").string(), error))
            << error;
        const Read out = ReadBmp(tmp.path() / "out.bmp");
        ASSERT_EQ(out.width, row.area.width);
        ASSERT_EQ(out.height, row.area.height);
        const int left = (row.area.width - row.width) / 2;
        const int top = (row.area.height - row.height) / 2;
        int wrong = 0;
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                const Rgb p = out.At(x, y);
                const bool inside = x >= left && x < left + row.width && y >= top && y < top + row.height;
                if (inside) {
                    wrong += p == Halves(x - left, row.width) ? 0 : 1;
                    continue;
                }
                const bool dark = p.r < 160 && p.g < 160 && p.b < 160 && p.r + p.g + p.b > 60;
                const bool leftSide = x < out.width / 2 - 12;
                const bool rightSide = x >= out.width / 2 + 12;
                const bool hue = leftSide ? p.b > p.r : (rightSide ? p.r > p.b : true);
                if (!(dark && hue) && ++wrong < 4) {
                    ADD_FAILURE() << "bar pixel " << x << "," << y << " is " << int{p.r} << " " << int{p.g}
                                  << " " << int{p.b};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_FALSE(fs::exists(tmp.path() / "out.bmp.blur"));
    }
}

// A picture that covers the area has no bars: its file stays as it is. A tiny one still gets bars of its
// colour. What cannot be read, or an area of nothing, fails and leaves the output alone.
TEST(BlurredBars, NoBarsTinyPicturesAndFailures) {
    testing::TempDir tmp;
    const fs::path fit = tmp.path() / "fit.bmp";
    const fs::path out = tmp.path() / "out.bmp";
    testing::WriteBytes(fit, fixtures::MakeBmp(64, 48, fixtures::Pattern));
    const std::string before = testing::ReadFile(fit);
    std::string error;
    EXPECT_TRUE(WriteBlurredBars(fit.string(), {64, 48}, fit.string(), error));
    EXPECT_EQ(testing::ReadFile(fit), before);

    testing::WriteBytes(fit, fixtures::MakeBmp(1, 1, [](int, int) { return Rgb{0, 200, 0}; }));
    ASSERT_TRUE(WriteBlurredBars(fit.string(), {40, 30}, out.string(), error)) << error;
    const Read tiny = ReadBmp(out);
    EXPECT_EQ(tiny.At(19, 14), (Rgb{0, 200, 0}));
    EXPECT_EQ(tiny.At(0, 0), (Rgb{0, 117, 0}));  // 200 * 150 / 256

    testing::WriteFile(out, "kept");
    testing::WriteFile(fit, "BM not a bitmap");
    EXPECT_FALSE(WriteBlurredBars(fit.string(), {40, 30}, out.string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(WriteBlurredBars((tmp.path() / "gone.bmp").string(), {40, 30}, out.string(), error));
    EXPECT_FALSE(WriteBlurredBars(fit.string(), {0, 30}, out.string(), error));
    EXPECT_EQ(testing::ReadFile(out), "kept");
}

// An image library that saves a bitmap of the size asked (the halves pattern), as the real one does.
class SavingImages : public ImageLibrary {
  public:
    int width = 0;
    int height = 0;
    ImageObject InitImageObject(const char*, void*, int, int) override { return this; }
    int ChangeImageFormat(ImageObject, int) override { return 0; }
    int GetWidth(ImageObject) override { return width; }
    int GetHeight(ImageObject) override { return height; }
    int Stretch(ImageObject, int w, int h) override {
        width = w;
        height = h;
        return 0;
    }
    int Crop(ImageObject, int, int, int, int) override { return 0; }
    int Save(ImageObject, const char* path, int) override {
        const int w = width;
        testing::WriteBytes(path, fixtures::MakeBmp(width, height, [w](int x, int) { return Halves(x, w); }));
        return 0;
    }
    void DeleteImageObject(ImageObject) override {}
};

// With the option, the two fitting layouts (and a monitor's own fit) write a bitmap of the whole screen
// (or monitor); without it, or with another layout, the fitted size as ever.
TEST(BlurredBars, PreparePictureFillsTheScreenForTheFittingLayoutsOnly) {
    struct Row {
        std::int32_t layout;
        std::int32_t bars;
        Size fit;
        int width, height;
    };
    const Row rows[] = {
        {LayoutFitDesktop, 1, {}, 1024, 768},
        {LayoutCenterWorkArea, 1, {}, 1024, 768},
        {LayoutFitDesktop, 1, {600, 800}, 600, 800},
        {LayoutFitDesktop, 0, {}, 1024, 512},
        {LayoutFill, 1, {}, 1024, 768},
        {LayoutCenter, 1, {}, 200, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "layout " << row.layout << " bars " << row.bars);
        testing::TempDir tmp;
        SavingImages images;
        images.width = 200;
        images.height = 100;
        testing::FakeDesktop desktop;
        SharedSettings settings;
        settings.SetLayout(row.layout);
        settings.SetBlurredBars(row.bars);
        const std::string output = (tmp.path() / "out.bmp").string();
        ASSERT_EQ(PreparePicture(images, desktop, settings, "/PICS/A.JPG", output, row.fit), output);
        const Read out = ReadBmp(output);
        EXPECT_EQ(out.width, row.width);
        EXPECT_EQ(out.height, row.height);
    }
}

}  // namespace
}  // namespace murello
