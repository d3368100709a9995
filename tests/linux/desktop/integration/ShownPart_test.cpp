// Centred and tiled pictures larger than the screen are prepared as only the part the screen shows. The
// root must look exactly as it did when the whole picture was prepared: on odd and even screens, with odd
// and even overhangs, on two monitors of different sizes, and for a picture per monitor.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Helpers.h"
#include "Session.h"
#include "engine/ApplyWallpaper.h"
#include "engine/PreparePicture.h"
#include "gravlet/GravletImageLibrary.h"
#include "platform/linux/desktop/LinuxDesktopWallpaper.h"
#include "platform/linux/desktop/ScreenGeometry.h"
#include "platform/linux/desktop/X11RootBackEnd.h"
#include "ports/ForwardingImageLibrary.h"
#include "ports/Layout.h"

namespace murello::linuxdesktop::test {
namespace {

// The library as it was before parts were kept: Crop refused, every picture decoded and written whole.
class WholePictureLibrary final : public ForwardingImageLibrary {
  public:
    using ForwardingImageLibrary::ForwardingImageLibrary;
    int Crop(ImageObject, int, int, int, int) override { return 1; }
};

// An uncompressed top-down Targa whose every pixel differs from its neighbours.
std::string WriteTga(int w, int h) {
    const std::string path =
        Session::Get().Root() + "/P" + std::to_string(w) + "X" + std::to_string(h) + ".TGA";
    std::vector<std::uint8_t> bytes = {0,
                                       0,
                                       2,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(w),
                                       static_cast<std::uint8_t>(w >> 8),
                                       static_cast<std::uint8_t>(h),
                                       static_cast<std::uint8_t>(h >> 8),
                                       24,
                                       0x20};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bytes.push_back(static_cast<std::uint8_t>(x * 7 + y));
            bytes.push_back(static_cast<std::uint8_t>(y * 5 + x / 3));
            bytes.push_back(static_cast<std::uint8_t>(x ^ (y * 3)));
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The root's pixels as the server holds them.
std::vector<std::uint8_t> Shot() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* r = xcb_get_image_reply(c,
                                  xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                screen->width_in_pixels, screen->height_in_pixels, ~0u),
                                  nullptr);
    std::vector<std::uint8_t> pixels;
    if (r != nullptr) {
        const std::uint8_t* d = xcb_get_image_data(r);
        pixels.assign(d, d + xcb_get_image_data_length(r));
    }
    free(r);
    xcb_disconnect(c);
    return pixels;
}

std::unique_ptr<LinuxDesktopWallpaper> X11Desktop() {
    std::vector<std::unique_ptr<BackEnd>> backEnds;
    backEnds.push_back(MakeX11RootBackEnd());
    return std::make_unique<LinuxDesktopWallpaper>(std::move(backEnds), MakeX11ScreenGeometry(), nullptr);
}

struct PictureSize {
    int w, h;
};

// The root after the engine prepared and applied the picture with images: one picture for the whole
// desktop, or with perMonitor one per monitor at that monitor's size.
std::vector<std::uint8_t> Show(ImageLibrary& images, const std::string& picture, std::int32_t layout,
                               bool perMonitor, const std::string& tag) {
    auto desktop = X11Desktop();
    SharedSettings settings;
    settings.SetLayout(layout);
    const std::string root = Session::Get().Root();
    if (!perMonitor) {
        const std::string out = root + "/" + tag + ".bmp";
        EXPECT_TRUE(PreparePicture(images, *desktop, settings, picture, out));
        EXPECT_TRUE(ApplyWallpaper(*desktop, out, layout));
        return Shot();
    }
    std::vector<DesktopWallpaper::MonitorPicture> set;
    for (const Rect& m : desktop->Monitors()) {
        const std::string out = root + "/" + tag + std::to_string(set.size()) + ".bmp";
        EXPECT_TRUE(PreparePicture(images, *desktop, settings, picture, out,
                                   Size{m.right - m.left, m.bottom - m.top}));
        set.push_back({m, out});
    }
    EXPECT_GE(set.size(), 2u);
    EXPECT_TRUE(ApplyMonitorWallpapers(*desktop, set, layout));
    return Shot();
}

// Odd and even overhangs on both axes, one axis inside the screen, and an overhang of one.
void ExpectSameRoot(const std::vector<PictureSize>& sizes, bool perMonitor = false) {
    GravletImageLibrary parts;
    WholePictureLibrary whole(parts);
    for (const PictureSize size : sizes) {
        const std::string picture = WriteTga(size.w, size.h);
        for (const std::int32_t layout : {LayoutCenter, LayoutTile}) {
            SCOPED_TRACE(testing::Message()
                         << size.w << "x" << size.h << (layout == LayoutTile ? " tiled" : " centred"));
            const std::vector<std::uint8_t> before = Show(whole, picture, layout, perMonitor, "whole");
            const std::vector<std::uint8_t> after = Show(parts, picture, layout, perMonitor, "part");
            ASSERT_FALSE(before.empty());
            EXPECT_TRUE(before == after);
            // The part really was cut: the bitmap is no bigger than the largest area it is shown in.
            const std::string part = Session::Get().Root() + (perMonitor ? "/part0.bmp" : "/part.bmp");
            EXPECT_LT(std::filesystem::file_size(part),
                      std::filesystem::file_size(Session::Get().Root() +
                                                 (perMonitor ? "/whole0.bmp" : "/whole.bmp")));
        }
    }
}

const std::vector<PictureSize> kOverhangs = {{500, 380}, {601, 481}, {600, 300}, {200, 500}, {900, 242}};

TEST(ShownPart, OddScreen) {
    Session::Get().StartX(321, 241);
    ExpectSameRoot(kOverhangs);
}

TEST(ShownPart, EvenScreen) {
    Session::Get().StartX(320, 240);
    ExpectSameRoot(kOverhangs);
}

// Two monitors of different sizes, the second lower down (one picture shown in each), and a picture per
// monitor (each prepared at its monitor's size).
TEST(ShownPart, TwoMonitors) {
    Session::Get().StartX(681, 241);
    ASSERT_TRUE(DefineMonitors({"L 401/100x241/60+0+0 screen", "R 240/60x181/45+401+30 none"}))
        << "xrandr could not define the monitors";
    ExpectSameRoot(kOverhangs);
    ExpectSameRoot({{701, 501}, {450, 900}}, true);
}

}  // namespace
}  // namespace murello::linuxdesktop::test
