#include "engine/PreparePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ports/Layout.h"

namespace murello {
namespace {

// Records every call in order; can be told to report a size, to throw at one named call and to fail
// (give 1, as the library does) at another.
class RecordingImages : public ImageLibrary {
  public:
    int width = 0;
    int height = 0;
    std::string throwAt;
    std::string failAt;
    ImageObject handle = reinterpret_cast<ImageObject>(static_cast<std::uintptr_t>(0x1234));
    std::vector<std::string> calls;
    std::vector<ImageObject> deleted;
    int stretchWidth = -1;
    int stretchHeight = -1;
    std::vector<int> crop;  // left, top, width, height of the last Crop
    std::string initPath;
    std::string savePath;

    ImageObject InitImageObject(const char* path, void* hdc, int a, int b) override {
        Record("Init");
        initPath = path;
        EXPECT_EQ(hdc, nullptr);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
        return handle;
    }
    int ChangeImageFormat(ImageObject image, int bitsPerPixel) override {
        EXPECT_EQ(image, handle);
        Record("ChangeImageFormat" + std::to_string(bitsPerPixel));
        return Result("ChangeImageFormat");
    }
    int GetWidth(ImageObject image) override {
        EXPECT_EQ(image, handle);
        Record("GetWidth");
        return width;
    }
    int GetHeight(ImageObject image) override {
        EXPECT_EQ(image, handle);
        Record("GetHeight");
        return height;
    }
    int Stretch(ImageObject image, int w, int h) override {
        EXPECT_EQ(image, handle);
        Record("Stretch");
        stretchWidth = w;
        stretchHeight = h;
        return 0;
    }
    int Crop(ImageObject image, int left, int top, int w, int h) override {
        EXPECT_EQ(image, handle);
        Record("Crop");
        crop = {left, top, w, h};
        return 0;
    }
    int Save(ImageObject image, const char* path, int format) override {
        EXPECT_EQ(image, handle);
        EXPECT_EQ(format, -1);
        Record("Save");
        savePath = path;
        return Result("Save");
    }
    void DeleteImageObject(ImageObject image) override {
        deleted.push_back(image);
        Record("Delete");
    }

  private:
    int Result(const std::string& call) const { return call == failAt ? 1 : 0; }
    void Record(const std::string& call) {
        calls.push_back(call);
        if (call == throwAt) {
            throw std::runtime_error("library failure");
        }
    }
};

class FakeDesktop : public DesktopWallpaper {
  public:
    Rect work;
    Size screen;
    std::vector<Rect> monitors;
    bool fromCorner = false;
    int geometryQueries = 0;
    std::unique_ptr<RegistryKey> OpenDesktopKey() override { return nullptr; }
    bool SetDeskWallpaper(std::int32_t, const std::string&) override { return false; }
    Rect WorkArea() override {
        ++geometryQueries;
        return work;
    }
    Size ScreenSize() override {
        ++geometryQueries;
        return screen;
    }
    std::vector<Rect> Monitors() override {
        ++geometryQueries;
        return monitors;
    }
    bool CentresFromCorner() override { return fromCorner; }
};

class PreparePictureTest : public testing::Test {
  protected:
    RecordingImages images;
    FakeDesktop desktop;
    SharedSettings settings;
    const std::string source = "/PICTURES/HOLIDAY.JPG";
    const std::string output = "/wallpaper/HOLIDAY.bmp";

    std::optional<std::string> Run(std::int32_t layout, Size screen, Rect work, int w, int h) {
        settings.SetLayout(layout);
        desktop.screen = screen;
        desktop.work = work;
        images.width = w;
        images.height = h;
        return PreparePicture(images, desktop, settings, source, output);
    }
};

struct WorkedRow {
    std::int32_t layout;
    Size screen;
    Rect work;
    int pictureWidth;
    int pictureHeight;
    int expectedWidth;
    int expectedHeight;
};

// The worked values of the fit, row by row, plus the tiny picture and the exact-box case.
TEST_F(PreparePictureTest, FitsToTheWorkedValues) {
    const Rect any{0, 0, 0, 0};
    const WorkedRow rows[] = {
        {2, {1024, 768}, any, 640, 480, 1024, 768},
        {2, {800, 600}, any, 1000, 500, 800, 400},
        {2, {800, 600}, any, 480, 640, 449, 599},
        {3, {800, 600}, {0, 0, 800, 572}, 1000, 500, 792, 396},
        {3, {800, 600}, {0, 0, 800, 572}, 640, 480, 717, 537},
        {3, {1024, 768}, {0, 0, 1024, 740}, 1024, 768, 940, 705},
        {3, {1024, 768}, {60, 0, 1024, 768}, 894, 761, 894, 761},
        {2, {800, 600}, any, 1, 1, 599, 599},
        {2, {800, 600}, any, 800, 600, 800, 600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "layout " << row.layout << ", " << row.pictureWidth << "x" << row.pictureHeight
                     << " on " << row.screen.width << "x" << row.screen.height);
        images = RecordingImages{};
        const auto result = Run(row.layout, row.screen, row.work, row.pictureWidth, row.pictureHeight);
        ASSERT_EQ(result, output);
        EXPECT_EQ(images.stretchWidth, row.expectedWidth);
        EXPECT_EQ(images.stretchHeight, row.expectedHeight);
        const std::vector<std::string> expected = {
            "Init", "ChangeImageFormat24", "GetWidth", "GetHeight", "Stretch", "Save", "Delete"};
        EXPECT_EQ(images.calls, expected);
    }
    EXPECT_EQ(images.initPath, source);
    EXPECT_EQ(images.savePath, output);
}

// Values outside the known codes keep the picture's own size and ask nothing of the desktop.
TEST_F(PreparePictureTest, UnknownLayoutsKeepThePicture) {
    for (const std::int32_t layout : {7, 17, -1}) {
        SCOPED_TRACE(layout);
        images = RecordingImages{};
        desktop.geometryQueries = 0;
        ASSERT_EQ(Run(layout, {800, 600}, {0, 0, 800, 572}, 1000, 500), output);
        const std::vector<std::string> expected = {"Init", "ChangeImageFormat24", "Save", "Delete"};
        EXPECT_EQ(images.calls, expected);
        EXPECT_EQ(desktop.geometryQueries, 0);
    }
}

struct ShownPartRow {
    const char* name;
    std::int32_t layout;
    Size screen;
    std::vector<Rect> monitors;
    int pictureWidth;
    int pictureHeight;
    std::vector<int> crop;  // empty: no crop asked
    bool fromCorner = false;
};

// Centred and tiled pictures keep only what the desktop can show, never stretched: the middle of a
// centred one (with the odd pixel of an odd overhang kept, so the overhang stays odd and every
// desktop's own rounding of the half pixel shows the same pixels), the top left of a tiled one, each
// axis on its own, over the largest area a copy covers (the screen or the largest monitor).
TEST_F(PreparePictureTest, CenterAndTileKeepOnlyTheShownPart) {
    const std::vector<int> none;
    const ShownPartRow rows[] = {
        {"centred, even overhang", LayoutCenter, {1920, 1080}, {}, 6000, 4000, {2040, 1460, 1920, 1080}},
        {"centred, odd overhangs", LayoutCenter, {1920, 1080}, {}, 6001, 3999, {2040, 1459, 1921, 1081}},
        {"centred, odd screen", LayoutCenter, {1365, 767}, {}, 2000, 1000, {317, 116, 1366, 768}},
        {"centred, one pixel over: nothing to cut", LayoutCenter, {800, 600}, {}, 801, 600, none},
        {"centred, wider only", LayoutCenter, {800, 600}, {}, 3000, 500, {1100, 0, 800, 500}},
        {"centred, smaller", LayoutCenter, {800, 600}, {}, 640, 480, none},
        {"centred, the screen's size", LayoutCenter, {800, 600}, {}, 800, 600, none},
        {"tiled", LayoutTile, {1920, 1080}, {}, 6001, 3999, {0, 0, 1920, 1080}},
        {"tiled, taller only", LayoutTile, {800, 600}, {}, 500, 3000, {0, 0, 500, 600}},
        {"tiled, smaller", LayoutTile, {800, 600}, {}, 100, 100, none},
        {"a monitor larger than the screen",
         LayoutCenter,
         {1920, 1080},
         {{0, 0, 1920, 1080}, {1920, -200, 4480, 1240}},
         8000,
         3000,
         {2720, 780, 2560, 1440}},
        {"two monitors side by side: each shows its own copy",
         LayoutCenter,
         {1024, 768},
         {{0, 0, 1024, 768}, {1024, 0, 2048, 768}},
         1501,
         1001,
         {238, 116, 1025, 769}},
        {"centred from the corner", LayoutCenter, {1920, 1080}, {}, 6001, 900, {0, 0, 1920, 900}, true},
        {"no screen size", LayoutCenter, {0, 0}, {}, 8000, 3000, none},
        {"picture without size", LayoutTile, {800, 600}, {}, 0, 0, none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        images = RecordingImages{};
        desktop.monitors = row.monitors;
        desktop.fromCorner = row.fromCorner;
        ASSERT_EQ(Run(row.layout, row.screen, {}, row.pictureWidth, row.pictureHeight), output);
        EXPECT_EQ(images.crop, row.crop);
        EXPECT_EQ(images.stretchWidth, -1);
        std::vector<std::string> expected = {"Init", "ChangeImageFormat24", "GetWidth", "GetHeight"};
        if (!row.crop.empty()) {
            expected.push_back("Crop");
        }
        expected.insert(expected.end(), {"Save", "Delete"});
        EXPECT_EQ(images.calls, expected);
    }
}

// A picture per monitor keeps what that monitor shows, from its middle also where the desktop shows a
// single large picture from its corner (each monitor's picture is centred by the shell or our composite);
// the screen is not asked.
TEST_F(PreparePictureTest, AMonitorsSizeBoundsTheShownPart) {
    settings.SetLayout(LayoutCenter);
    desktop.screen = {800, 600};
    desktop.fromCorner = true;
    images.width = 4000;
    images.height = 3000;
    ASSERT_EQ(PreparePicture(images, desktop, settings, source, output, Size{1080, 1920}), output);
    EXPECT_EQ(images.crop, (std::vector<int>{1460, 540, 1080, 1920}));
    EXPECT_EQ(desktop.geometryQueries, 0);
}

struct EmptyBoxRow {
    const char* name;
    Size screen;
    Rect work;
    int expectedWidth;
    int expectedHeight;
};

// A work area of half the screen or less (or a failed query) leaves the centred box empty: the picture
// then fits the work area itself, and when that is empty too, the screen.
TEST_F(PreparePictureTest, EmptyWorkAreaBoxFallsBack) {
    const EmptyBoxRow rows[] = {
        {"half-width work area", {1000, 800}, {0, 0, 500, 800}, 500, 400},
        {"narrow work area", {1000, 800}, {0, 0, 300, 800}, 300, 240},
        {"short work area (height ratio rounds up)", {1000, 800}, {0, 0, 1000, 350}, 437, 349},
        {"failed query", {1000, 800}, {0, 0, 0, 0}, 1000, 800},
        {"inverted rectangle", {1000, 800}, {500, 500, 100, 100}, 1000, 800},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        images = RecordingImages{};
        ASSERT_EQ(Run(LayoutCenterWorkArea, row.screen, row.work, 2000, 1600), output);
        EXPECT_EQ(images.stretchWidth, row.expectedWidth);
        EXPECT_EQ(images.stretchHeight, row.expectedHeight);
    }
}

// With no usable geometry at all, or a picture that reports no size, nothing is stretched and nothing
// divides by zero; the picture is still saved.
TEST_F(PreparePictureTest, DegenerateSizesSkipTheStretch) {
    struct Row {
        const char* name;
        std::int32_t layout;
        Size screen;
        int w;
        int h;
    };
    const Row rows[] = {
        {"no screen", LayoutFitDesktop, {0, 0}, 640, 480},
        {"no screen, no work area", LayoutCenterWorkArea, {0, 0}, 640, 480},
        {"picture without size", LayoutFitDesktop, {800, 600}, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        images = RecordingImages{};
        ASSERT_EQ(Run(row.layout, row.screen, {0, 0, 0, 0}, row.w, row.h), output);
        EXPECT_EQ(images.stretchWidth, -1);
        EXPECT_EQ(images.calls.back(), "Delete");
    }
}

// A side that truncates to zero keeps one pixel, so the library is never asked for an empty bitmap.
TEST_F(PreparePictureTest, ThinPictureKeepsOnePixel) {
    ASSERT_EQ(Run(LayoutFitDesktop, {800, 600}, {}, 100000, 10), output);
    EXPECT_EQ(images.stretchWidth, 800);
    EXPECT_EQ(images.stretchHeight, 1);
}

// An exception at any step gives no text, and the object is freed exactly once whenever one was made.
TEST_F(PreparePictureTest, ExceptionGivesNoPathAndFreesTheObject) {
    for (const char* step :
         {"Init", "ChangeImageFormat24", "GetWidth", "GetHeight", "Stretch", "Crop", "Save", "Delete"}) {
        SCOPED_TRACE(step);
        images = RecordingImages{};
        images.throwAt = step;
        const bool crops = std::string(step) == "Crop";
        const auto result = Run(crops ? LayoutCenter : LayoutFitDesktop, {800, 600}, {}, 1000, 500);
        EXPECT_FALSE(result.has_value());
        if (std::string(step) == "Init") {
            EXPECT_TRUE(images.deleted.empty());
        } else {
            ASSERT_EQ(images.deleted.size(), 1u);
            EXPECT_EQ(images.deleted[0], images.handle);
        }
    }
}

// A failed format change (the library's answer for a null object too) or a failed save gives no path
// (whatever the save left at it), and the object is still freed exactly once.
TEST_F(PreparePictureTest, AFailedFormatChangeOrSaveGivesNoPath) {
    struct Row {
        const char* failAt;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"ChangeImageFormat", {"Init", "ChangeImageFormat24", "Delete"}},
        {"Save", {"Init", "ChangeImageFormat24", "GetWidth", "GetHeight", "Save", "Delete"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failAt);
        images = RecordingImages{};
        images.failAt = row.failAt;
        EXPECT_FALSE(Run(LayoutCenter, {800, 600}, {}, 0, 0).has_value());
        EXPECT_EQ(images.calls, row.calls);
        ASSERT_EQ(images.deleted.size(), 1u);
        EXPECT_EQ(images.deleted[0], images.handle);
    }
}

// A picture per monitor: both fitting layouts fill the monitor's own size, and the screen is not asked.
TEST_F(PreparePictureTest, AMonitorsSizeIsTheBoxOfBothFittingLayouts) {
    for (const std::int32_t layout : {2, 3}) {
        images = RecordingImages{};
        desktop.geometryQueries = 0;
        settings.SetLayout(layout);
        images.width = 4000;
        images.height = 3000;
        ASSERT_EQ(PreparePicture(images, desktop, settings, source, output, Size{1080, 1920}), output);
        EXPECT_EQ(images.stretchWidth, 1080) << layout;
        EXPECT_EQ(images.stretchHeight, 810) << layout;
        EXPECT_EQ(desktop.geometryQueries, 0);
    }
}

struct FilledRow {
    const char* name;
    std::int32_t layout;
    Size screen;
    std::vector<Rect> monitors;
    Size fit;  // a picture per monitor's own size, or empty
    int pictureWidth;
    int pictureHeight;
    std::vector<int> crop;  // empty: no crop asked
    Size stretch;           // {-1, -1}: no stretch asked
};

// Fill keeps the middle part of the screen's shape and scales it to the screen; Stretch scales the
// whole picture to the screen; Span fills the box around all monitors (with one monitor: as Fill). The
// area is the monitor's own with a picture per monitor, else the largest monitor, else the screen.
TEST_F(PreparePictureTest, FillStretchAndSpanMakeTheScreensSize) {
    const std::vector<int> none;
    const std::vector<Rect> twoShapes = {{0, 0, 1920, 1080}, {1920, 0, 3000, 1920}};
    const FilledRow rows[] = {
        {"fill: a square loses its top and bottom on 16:9",
         LayoutFill,
         {1920, 1080},
         {},
         {},
         1000,
         1000,
         {0, 218, 1000, 563},
         {1920, 1080}},
        {"fill: a wide picture loses its sides",
         LayoutFill,
         {1024, 768},
         {},
         {},
         6000,
         2000,
         {1666, 0, 2667, 2000},
         {1024, 768}},
        {"fill: the screen's shape is kept whole",
         LayoutFill,
         {1920, 1080},
         {},
         {},
         3840,
         2160,
         none,
         {1920, 1080}},
        {"fill: a small picture is enlarged",
         LayoutFill,
         {1920, 1080},
         {},
         {},
         160,
         160,
         {0, 35, 160, 90},
         {1920, 1080}},
        {"fill: the largest monitor, not the screen",
         LayoutFill,
         {3000, 1920},
         twoShapes,
         {},
         2000,
         2000,
         none,
         {1920, 1920}},
        {"fill: a monitor's own size",
         LayoutFill,
         {3000, 1920},
         twoShapes,
         {1080, 1920},
         1000,
         1000,
         {218, 0, 563, 1000},
         {1080, 1920}},
        {"fill: a one-pixel-wide picture keeps a pixel",
         LayoutFill,
         {1920, 1080},
         {},
         {},
         1,
         5000,
         {0, 2499, 1, 1},
         {1920, 1080}},
        {"stretch: all four corners kept",
         LayoutStretch,
         {1920, 1080},
         {},
         {},
         1000,
         1000,
         none,
         {1920, 1080}},
        {"stretch: a monitor's own size",
         LayoutStretch,
         {3000, 1920},
         twoShapes,
         {1080, 1920},
         1000,
         1000,
         none,
         {1080, 1920}},
        {"span: the box around two monitors",
         LayoutSpan,
         {3000, 1920},
         twoShapes,
         {},
         1000,
         1000,
         {0, 180, 1000, 640},
         {3000, 1920}},
        {"span: monitors that do not start at 0",
         LayoutSpan,
         {0, 0},
         {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}},
         {},
         3200,
         1080,
         none,
         {3200, 1080}},
        {"span: one monitor is fill",
         LayoutSpan,
         {1920, 1080},
         {{0, 0, 1920, 1080}},
         {},
         1000,
         1000,
         {0, 218, 1000, 563},
         {1920, 1080}},
        {"span: no monitors known, the screen",
         LayoutSpan,
         {1920, 1080},
         {},
         {},
         1000,
         1000,
         {0, 218, 1000, 563},
         {1920, 1080}},
        {"no screen at all: the picture as it is", LayoutFill, {0, 0}, {}, {}, 1000, 1000, none, {-1, -1}},
        {"stretch, no screen at all", LayoutStretch, {0, 0}, {}, {}, 1000, 1000, none, {-1, -1}},
        {"a picture without size", LayoutStretch, {1920, 1080}, {}, {}, 0, 0, none, {-1, -1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        images = RecordingImages{};
        desktop.monitors = row.monitors;
        settings.SetLayout(row.layout);
        desktop.screen = row.screen;
        images.width = row.pictureWidth;
        images.height = row.pictureHeight;
        ASSERT_EQ(PreparePicture(images, desktop, settings, source, output, row.fit), output);
        EXPECT_EQ(images.crop, row.crop);
        EXPECT_EQ(images.stretchWidth, row.stretch.width);
        EXPECT_EQ(images.stretchHeight, row.stretch.height);
        EXPECT_EQ(images.calls.back(), "Delete");
        // The crop comes before the stretch, so that only the part shown is decoded and scaled.
        const auto crop = std::find(images.calls.begin(), images.calls.end(), "Crop");
        const auto stretch = std::find(images.calls.begin(), images.calls.end(), "Stretch");
        if (crop != images.calls.end()) {
            EXPECT_LT(crop, stretch);
        }
    }
}

// The shape of a picture from its header alone: no conversion, the object freed; nothing when the
// library reports no size or fails.
TEST_F(PreparePictureTest, PictureSizeReadsTheHeaderOnly) {
    images.width = 3000;
    images.height = 4000;
    const std::optional<Size> size = PictureSize(images, source);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 3000);
    EXPECT_EQ(size->height, 4000);
    EXPECT_EQ(images.calls, (std::vector<std::string>{"Init", "GetWidth", "GetHeight", "Delete"}));
    images = RecordingImages{};
    EXPECT_FALSE(PictureSize(images, source));  // 0 x 0
    images = RecordingImages{};
    images.width = images.height = 10;
    images.throwAt = "GetHeight";
    EXPECT_FALSE(PictureSize(images, source));
    EXPECT_EQ(images.calls.back(), "Delete");
}

}  // namespace
}  // namespace murello
