// The layer-shell back end's placement: outputs as monitors, which picture each output shows, and the
// pixels of its buffer. The compositor itself is in the program's test on a real sway.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/linux/desktop/LayerShellBackEnd.h"

namespace murello::linuxdesktop {
namespace {

using Box = std::array<std::int32_t, 4>;
std::vector<Box> Boxes(const std::vector<Rect>& rects) {
    std::vector<Box> boxes;
    for (const Rect& r : rects) {
        boxes.push_back({r.left, r.top, r.right, r.bottom});
    }
    return boxes;
}

TEST(LayerShell, OutputsOfMixedScalesNeverOverlapAsMonitors) {
    // 1280x720 at scale 1 beside 640x360 logical at scale 2 (1280x720 device pixels): laid out at the
    // largest scale, the second starts where the first ends in device pixels, not half-way into it.
    EXPECT_EQ(Boxes(LayerMonitors({{0, 0, 1, 1280, 720}, {1280, 0, 2, 1280, 720}})),
              (std::vector<Box>{{0, 0, 1280, 720}, {2560, 0, 3840, 720}}));
    // One scale: device pixels as they are.
    EXPECT_EQ(Boxes(LayerMonitors({{0, 0, 2, 1280, 720}, {640, 0, 2, 800, 600}})),
              (std::vector<Box>{{0, 0, 1280, 720}, {1280, 0, 2080, 600}}));
    // Left of and above the origin.
    EXPECT_EQ(Boxes(LayerMonitors({{-1920, -200, 1, 1920, 1080}})),
              (std::vector<Box>{{-1920, -200, 0, 880}}));
    EXPECT_TRUE(LayerMonitors({}).empty());
}

TEST(LayerShell, EachOutputShowsTheMonitorPictureAtItsCorner) {
    DesktopState state;
    state.wallpaper = "/w/1.bmp";
    state.monitors = {{{1280, 0, 2080, 600}, "/w/2.bmp"}, {{0, 0, 1280, 720}, "/w/1.bmp"}};
    const std::vector<Rect> outputs{{0, 0, 1280, 720}, {1280, 0, 2080, 600}, {5000, 0, 6000, 600}};
    struct Case {
        std::size_t index;
        const char* expected;
    };
    // By corner, whatever the order; an output at no monitor's corner (one added since) the one at its
    // place in the list, past the list's end the first picture.
    for (const Case& c :
         {Case{0, "/w/1.bmp"}, Case{1, "/w/2.bmp"}, Case{2, "/w/1.bmp"}, Case{7, "/w/1.bmp"}}) {
        EXPECT_EQ(PictureForOutput(state, outputs, c.index), c.expected) << c.index;
    }
    DesktopState moved = state;
    moved.monitors = {{{9, 9, 10, 10}, "/w/2.bmp"}, {{8, 8, 10, 10}, "/w/3.bmp"}};
    EXPECT_EQ(PictureForOutput(moved, outputs, 0), "/w/2.bmp");
    EXPECT_EQ(PictureForOutput(moved, outputs, 1), "/w/3.bmp");
    DesktopState single;
    single.wallpaper = "/w/only.bmp";
    EXPECT_EQ(PictureForOutput(single, outputs, 1), "/w/only.bmp");
}

// A 2x2 picture, red-first rows top down: red green / blue white.
struct Picture {
    std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    PixelRows Rows() const { return {2, 2, rgb.data(), 6, false}; }
};
constexpr std::uint32_t R = 0xffff0000, G = 0xff00ff00, B = 0xff0000ff, W = 0xffffffff, K = 0xff000000;

TEST(LayerShell, PaintsCentredOrTiledWithBlackAround) {
    const Picture picture;
    struct Case {
        const char* what;
        std::int32_t width, height;
        bool tiled;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"centred in a larger buffer", 4, 3, false, {K, R, G, K, K, B, W, K, K, K, K, K}},
        {"centred in a smaller one: the part at its middle", 1, 1, false, {R}},
        {"centred in a smaller one, two pixels cut", 2, 1, false, {R, G}},
        {"tiled from the corner", 3, 3, true, {R, G, R, B, W, B, R, G, R}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(std::size_t(c.width) * std::size_t(c.height), 1);
        PaintXrgb(picture.Rows(), c.tiled, pixels.data(), c.width, c.height);
        EXPECT_EQ(pixels, c.expected) << c.what;
    }
    // Bottom-up, blue first, as a bitmap file stores it.
    const std::vector<std::uint8_t> bgr{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
    std::vector<std::uint32_t> pixels(4);
    PaintXrgb({2, 2, bgr.data() + 6, -6, true}, false, pixels.data(), 2, 2);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{R, G, B, W}));
    // No picture (one that could not be read): all black.
    PaintXrgb({}, true, pixels.data(), 2, 2);
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{K, K, K, K}));
}

}  // namespace
}  // namespace murello::linuxdesktop
