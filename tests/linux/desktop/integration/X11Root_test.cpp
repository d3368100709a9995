#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "../unit/BmpFixture.h"
#include "Helpers.h"
#include "Session.h"
#include "platform/linux/desktop/LinuxDesktopWallpaper.h"
#include "platform/linux/desktop/ScreenGeometry.h"
#include "platform/linux/desktop/X11RootBackEnd.h"

namespace murello::linuxdesktop::test {
namespace {

// The size of the server the X11Root fixture asks for; the foreign setter's pixmap has it too, so
// it covers the root exactly.
constexpr int kW = 320;
constexpr int kH = 240;

struct X {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    int width = 0;
    int height = 0;
    X() {
        // A null name means DISPLAY, which Session::StartX has set by then.
        c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        width = screen->width_in_pixels;
        height = screen->height_in_pixels;
    }
    ~X() { xcb_disconnect(c); }
    // A copy would close the same connection twice.
    X(const X&) = delete;
    X& operator=(const X&) = delete;

    xcb_atom_t Atom(const char* name) {
        // The 0 means "not only if it exists": the server creates an unknown name, so an atom
        // comes back even for a property nobody has set yet.
        auto* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t a = r->atom;
        free(r);
        return a;
    }
    std::uint32_t Pixmap(const char* prop) {
        // The length is counted in 32-bit units, so 1 asks for four bytes. An unset property, or
        // one of a type other than PIXMAP, yields no value bytes and the result is 0.
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, Atom(prop), XCB_ATOM_PIXMAP, 0, 1),
                                         nullptr);
        std::uint32_t v = r && xcb_get_property_value_length(r) == 4
                              ? *static_cast<std::uint32_t*>(xcb_get_property_value(r))
                              : 0;
        free(r);
        return v;
    }
    bool Alive(std::uint32_t pixmap) {
        // The server answers a freed or unknown id with an error, which xcb hands over as a null
        // reply.
        auto* r = xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr);
        free(r);
        return r != nullptr;
    }
    // The root window's pixels, 0xRRGGBB each (Xvfb depth 24: 32 bits a pixel, red in the high byte).
    std::vector<std::uint32_t> Shot() {
        auto* r = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ~0u),
            nullptr);
        std::vector<std::uint32_t> px(static_cast<std::size_t>(width * height));
        const auto* d = xcb_get_image_data(r);
        for (std::size_t i = 0; i < px.size(); ++i) {
            // The bytes of a pixel lie blue, green, red, unused: 99 66 33 00 becomes 0x336699.
            px[i] = (static_cast<std::uint32_t>(d[i * 4 + 2]) << 16 |
                     static_cast<std::uint32_t>(d[i * 4 + 1]) << 8 | d[i * 4]);
        }
        free(r);
        return px;
    }
};

// Same layout as Shot returns, so the two can be compared as numbers: {0x33, 0x66, 0x99} gives
// 0x336699.
std::uint32_t Packed(Rgb p) {
    return static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.b;
}

std::string WriteBmp(const std::string& name, int w, int h, const std::function<Rgb(int, int)>& pixel) {
    const std::string path = Session::Get().Root() + "/" + name;
    auto bytes = MakeBmp(w, h, pixel);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the path is returned. An existing file of that name is replaced, which the test of new
    // content under the same path relies on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Position and size, unlike Rect, which holds the four edges.
struct Monitor {
    int x, y, w, h;
};

// Expected root: in each monitor the picture centred (clipped to the monitor) or tiled from the
// monitor's top left corner; black outside the monitors.
void ExpectScreen(X& x, const std::vector<Monitor>& monitors, int w, int h, bool tiled,
                  const std::function<Rgb(int, int)>& pixel) {
    auto shot = x.Shot();
    int wrong = 0;
    for (int y = 0; y < x.height; ++y) {
        for (int xx = 0; xx < x.width; ++xx) {
            // Black stands unless a monitor's picture covers the pixel, so gaps between monitors
            // and borders around a small picture are checked as well.
            std::uint32_t expected = 0;
            for (const Monitor& m : monitors) {
                if (xx < m.x || xx >= m.x + m.w || y < m.y || y >= m.y + m.h) {
                    continue;
                }
                // A 101x51 picture on a 320x240 monitor starts at 109,94. A larger one starts
                // outside: 400x300 gives -40,-30, so the monitor's first pixel shows picture pixel
                // 40,30.
                const int left = m.x + (m.w - w) / 2;
                const int top = m.y + (m.h - h) / 2;
                if (tiled) {
                    // Tiling counts from the monitor's corner, not the root's: with a width of 70,
                    // column 75 of the monitor shows picture column 5.
                    expected = Packed(pixel((xx - m.x) % w, (y - m.y) % h));
                } else if (xx >= left && xx < left + w && y >= top && y < top + h) {
                    expected = Packed(pixel(xx - left, y - top));
                }
            }
            const std::uint32_t got = shot[static_cast<std::size_t>(y * x.width + xx)];
            // The count goes up at each mismatch, but only the first four are printed, so a wholly
            // wrong screen does not flood the log.
            if (got != expected && ++wrong < 5) {
                ADD_FAILURE() << "pixel " << xx << "," << y << " is " << std::hex << got << " not "
                              << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

void ExpectScreen(X& x, int w, int h, bool tiled, const std::function<Rgb(int, int)>& pixel) {
    // The whole root as a single monitor, for servers on which no monitors were defined.
    ExpectScreen(x, {{0, 0, x.width, x.height}}, w, h, tiled, pixel);
}

struct X11Root : ::testing::Test {
    void SetUp() override { Session::Get().StartX(kW, kH); }
};

TEST_F(X11Root, CentredAndTiledPixelForPixel) {
    auto desktop = Only(MakeX11RootBackEnd());
    X x;
    struct Case {
        int w, h, tile;
    };
    // Odd sizes, a picture larger than the screen (clipped around its centre) and tiling.
    for (Case c : {Case{101, 51, 0}, Case{400, 300, 0}, Case{70, 50, 1}, Case{1, 1, 1}}) {
        const std::string path = WriteBmp("P" + std::to_string(c.w) + ".BMP", c.w, c.h, Pattern);
        EngineApplies(*desktop, path, c.tile);
        ExpectScreen(x, c.w, c.h, c.tile == 1, Pattern);
        auto key = desktop->OpenDesktopKey();
        EXPECT_EQ(Text(*key, "Wallpaper"), path);
        EXPECT_EQ(Text(*key, "TileWallpaper"), std::to_string(c.tile));
    }
}

TEST_F(X11Root, PixmapOutlivesUsIsAnnouncedAndThePreviousIsFreed) {
    X x;
    const std::string a = WriteBmp("A.BMP", 40, 30, Pattern);
    std::uint32_t first = 0;
    {
        // The block destroys the desktop before the pixmap is looked for, while x stays connected
        // to ask about it.
        auto desktop = Only(MakeX11RootBackEnd());
        EngineApplies(*desktop, a, 0);
        first = x.Pixmap("_XROOTPMAP_ID");
        EXPECT_NE(first, 0u);
        EXPECT_EQ(x.Pixmap("ESETROOT_PMAP_ID"), first);
    }
    EXPECT_TRUE(x.Alive(first)) << "RetainPermanent keeps the wallpaper after we leave";
    // The same path with new content still shows the new content.
    auto inverse = [](int px, int py) {
        Rgb p = Pattern(px, py);
        return Rgb{static_cast<std::uint8_t>(255 - p.r), static_cast<std::uint8_t>(255 - p.g),
                   static_cast<std::uint8_t>(255 - p.b)};
    };
    // Overwrites the file behind path a, so a picture remembered by its path alone would show the
    // old pixels.
    WriteBmp("A.BMP", 40, 30, inverse);
    // A second back end object, not the one that made the first pixmap, has to free it.
    auto desktop = Only(MakeX11RootBackEnd());
    EngineApplies(*desktop, a, 0);
    ExpectScreen(x, 40, 30, false, inverse);
    const std::uint32_t second = x.Pixmap("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_FALSE(x.Alive(first)) << "the previous pixmap is freed";
    EXPECT_TRUE(x.Alive(second));
}

TEST_F(X11Root, BadBitmapLeavesTheScreenAsItWas) {
    X x;
    std::ostringstream log;
    auto desktop = Only(MakeX11RootBackEnd(), &log);
    const std::string a = WriteBmp("A.BMP", 20, 20, Pattern);
    EngineApplies(*desktop, a, 1);
    const std::uint32_t shown = x.Pixmap("_XROOTPMAP_ID");
    const std::string bad = Session::Get().Root() + "/BAD.BMP";
    // The text begins with BM like a real bitmap, so checking the first two bytes is not enough to
    // refuse it.
    std::ofstream(bad) << "BM not really a bitmap";
    EXPECT_FALSE(desktop->SetDeskWallpaper(0, bad));
    EXPECT_FALSE(desktop->SetDeskWallpaper(0, Session::Get().Root() + "/missing.BMP"));
    // A refused picture must leave both the announced pixmap and the pixels untouched, and the
    // reason must be in the log.
    EXPECT_EQ(x.Pixmap("_XROOTPMAP_ID"), shown);
    ExpectScreen(x, 20, 20, true, Pattern);
    EXPECT_NE(log.str().find("x11 could not show the picture"), std::string::npos) << log.str();
}

// The user's wallpaper made by another setter: a blue root with an orange block, kept by the server the
// way setters keep it. Returns its pixmap; asRoot false leaves the root alone. convention: as feh,
// hsetroot, xwallpaper and nitrogen do it (they run for real in the end-to-end test): the pixmap that
// both names agree on is ended first, and the new one is named in both.
std::uint32_t PixmapOfAnotherSetter(X& x, bool asRoot, bool convention = false) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const std::uint32_t named = x.Pixmap("_XROOTPMAP_ID");
    if (convention && named != 0 && named == x.Pixmap("ESETROOT_PMAP_ID")) {
        xcb_kill_client(other, named);
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    xcb_pixmap_t theirs = xcb_generate_id(other);
    xcb_create_pixmap(other, screen->root_depth, theirs, screen->root, kW, kH);
    xcb_gcontext_t gc = xcb_generate_id(other);
    const std::uint32_t blue = asRoot ? 0x336699 : 0xff0000;
    xcb_create_gc(other, gc, theirs, XCB_GC_FOREGROUND, &blue);
    const xcb_rectangle_t all{0, 0, kW, kH};
    xcb_poly_fill_rectangle(other, theirs, gc, 1, &all);
    const std::uint32_t orange = 0xcc8800;
    xcb_change_gc(other, gc, XCB_GC_FOREGROUND, &orange);
    const xcb_rectangle_t block{10, 20, 100, 50};
    xcb_poly_fill_rectangle(other, theirs, gc, 1, &block);
    if (asRoot) {
        xcb_change_window_attributes(other, screen->root, XCB_CW_BACK_PIXMAP, &theirs);
        xcb_clear_area(other, 0, screen->root, 0, 0, 0, 0);
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, screen->root, x.Atom("_XROOTPMAP_ID"),
                            XCB_ATOM_PIXMAP, 32, 1, &theirs);
        if (convention) {
            xcb_change_property(other, XCB_PROP_MODE_REPLACE, screen->root, x.Atom("ESETROOT_PMAP_ID"),
                                XCB_ATOM_PIXMAP, 32, 1, &theirs);
        }
    }
    xcb_set_close_down_mode(other, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    return theirs;
}

Rgb TheirPicture(int px, int py) {
    // Must match the rectangle drawn above: 100 columns from 10 end before 110, and 50 rows from
    // 20 end before 70.
    const bool block = px >= 10 && px < 110 && py >= 20 && py < 70;
    return block ? Rgb{0xcc, 0x88, 0x00} : Rgb{0x33, 0x66, 0x99};
}

// Turns with a setter of the convention. The server gives a killed client's ids to the next connection,
// so their pixmap often has the id that ours had, and ours the id that theirs had: neither may be taken
// for the other.
TEST_F(X11Root, TurnsWithSettersOfTheConvention) {
    X x;
    auto desktop = Only(MakeX11RootBackEnd());
    auto reader = MakeX11RootBackEnd();
    const std::string a = WriteBmp("A.BMP", 20, 20, Pattern);
    std::uint32_t theirs = PixmapOfAnotherSetter(x, true, true);
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        EngineApplies(*desktop, a, 0);
        const std::uint32_t ours = x.Pixmap("_XROOTPMAP_ID");
        EXPECT_TRUE(x.Alive(ours));
        EXPECT_EQ(x.Pixmap("ESETROOT_PMAP_ID"), ours);
        EXPECT_FALSE(theirs != ours && x.Alive(theirs)) << "their pixmap, named in both, is ended";
        ExpectScreen(x, 20, 20, false, Pattern);
        DesktopState state;
        ASSERT_TRUE(reader->Read(state));
        EXPECT_EQ(state.wallpaper, a);

        theirs = PixmapOfAnotherSetter(x, true, true);
        EXPECT_TRUE(x.Alive(theirs));
        EXPECT_FALSE(theirs != ours && x.Alive(ours)) << "they end ours the same way";
        state = {};
        ASSERT_TRUE(reader->Read(state));
        EXPECT_EQ(state.wallpaper, "") << "their picture is not reported as ours";
        Extras extras;
        ASSERT_TRUE(reader->ReadExtras(extras));
        EXPECT_TRUE(std::any_of(extras.begin(), extras.end(), [theirs](const auto& e) {
            return e.name == "x11.root-pixmap" && e.value.rfind(std::to_string(theirs) + "@", 0) == 0;
        })) << "a backup now keeps their picture";
    }
}

TEST_F(X11Root, RestoreGivesBackTheUsersOwnPixmap) {
    X x;
    const std::uint32_t theirs = PixmapOfAnotherSetter(x, true);
    auto desktop = Only(MakeX11RootBackEnd());
    const Backup backup = TakeBackup(*desktop);
    EXPECT_EQ(backup.wallpaper, "");
    EngineApplies(*desktop, WriteBmp("A.BMP", 20, 20, Pattern), 0);
    const std::uint32_t ours = x.Pixmap("_XROOTPMAP_ID");
    Restore(*desktop, backup);
    // Shown through a retained copy of our own that both properties name, as any picture of ours; theirs
    // was never offered for ending (no ESETROOT_PMAP_ID), so it is left alone.
    const std::uint32_t restored = x.Pixmap("_XROOTPMAP_ID");
    EXPECT_NE(restored, theirs);
    EXPECT_EQ(x.Pixmap("ESETROOT_PMAP_ID"), restored);
    EXPECT_TRUE(x.Alive(restored));
    EXPECT_TRUE(x.Alive(theirs));
    EXPECT_FALSE(x.Alive(ours));
    ExpectScreen(x, kW, kH, false, TheirPicture);
}

// The backup is taken under one X server and the restore runs under the next (a later session): the
// user's pixmap died with the first server, and in the second the same id may name another client's
// pixmap. The picture comes back from the copy kept in the data folder.
TEST_F(X11Root, RestoreInALaterServerShowsTheKeptPicture) {
    Backup backup;
    // Declared outside the block because the id is compared after the restart; the connection and
    // desktop inside it are gone before the server is stopped.
    std::uint32_t theirs = 0;
    {
        X x;
        theirs = PixmapOfAnotherSetter(x, true);
        auto desktop = Only(MakeX11RootBackEnd());
        backup = TakeBackup(*desktop);
        // XDG_DATA_HOME points into the session's temporary folder, so the copy survives the X
        // server but not the test process.
        const std::string kept = std::string(std::getenv("XDG_DATA_HOME")) + "/Murello/x11-root.bmp";
        EXPECT_TRUE(std::any_of(backup.extras.begin(), backup.extras.end(), [&kept](const auto& e) {
            return e.name == "x11.root-picture" && e.value == kept;
        })) << "the backup names the kept copy in the data folder";
        EngineApplies(*desktop, WriteBmp("A.BMP", 20, 20, Pattern), 0);
    }
    Session::Get().StopX();
    Session::Get().StartX(kW, kH);
    X x;
    // The server gives each connection its own range of ids. As above, x connects first and the
    // setter second, so the same id comes up again; another connection in between could change
    // that.
    const std::uint32_t stranger = PixmapOfAnotherSetter(x, false);
    EXPECT_EQ(stranger, theirs) << "the new server gives the old id to another client's pixmap";
    auto desktop = Only(MakeX11RootBackEnd());
    Restore(*desktop, backup);
    ExpectScreen(x, kW, kH, false, TheirPicture);
    const std::uint32_t shown = x.Pixmap("_XROOTPMAP_ID");
    EXPECT_NE(shown, 0u);
    // The old id exists in this server but belongs to someone else's pixmap, so the restore must
    // announce a new one of its own.
    EXPECT_NE(shown, stranger);
    EXPECT_EQ(x.Pixmap("ESETROOT_PMAP_ID"), shown);

    // The restored picture counts as the user's again: the next backup keeps it and the next restore
    // shows it once more, whatever we showed in between.
    const Backup second = TakeBackup(*desktop);
    EngineApplies(*desktop, WriteBmp("B.BMP", 20, 20, Pattern), 1);
    Restore(*desktop, second);
    // The same id as before our second picture: the restored pixmap was kept alive while ours was
    // on the root.
    EXPECT_EQ(x.Pixmap("_XROOTPMAP_ID"), shown);
    ExpectScreen(x, kW, kH, false, TheirPicture);
}

// Nothing kept (no picture of another setter at backup time): a restore in a later server clears the
// root to black and names no pixmap.
TEST_F(X11Root, RestoreInALaterServerWithoutAKeptPictureIsBlack) {
    Backup backup;
    {
        auto desktop = Only(MakeX11RootBackEnd());
        backup = TakeBackup(*desktop);
        EngineApplies(*desktop, WriteBmp("A.BMP", 20, 20, Pattern), 1);
    }
    Session::Get().StopX();
    Session::Get().StartX(kW, kH);
    X x;
    auto desktop = Only(MakeX11RootBackEnd());
    // Something is shown in the new server first, so a black root at the end comes from the
    // restore and not from a fresh server.
    EngineApplies(*desktop, WriteBmp("B.BMP", 20, 20, Pattern), 1);
    Restore(*desktop, backup);
    EXPECT_EQ(x.Pixmap("_XROOTPMAP_ID"), 0u);
    // With a size of 0x0 no pixel passes the centred test, so black is expected everywhere and
    // Pattern is not called. Tiled would not work here, as it takes a remainder by the width.
    ExpectScreen(x, 0, 0, false, Pattern);
}

// Two monitors of different sizes side by side, the second lower down, and a strip of the root that no
// monitor shows: each monitor gets the picture placed within its own rectangle.
struct X11TwoMonitors : ::testing::Test {
    // The right monitor covers columns 400 to 639 and rows 30 to 209. On the 680 wide root,
    // columns 640 to 679 belong to no monitor.
    const std::vector<Monitor> monitors{{0, 0, 400, 240}, {400, 30, 240, 180}};
    void SetUp() override {
        Session::Get().StartX(680, 240);
        // These geometries must agree with the list above. A fatal failure in SetUp makes gtest
        // skip the test body, so no pixels are compared on the wrong layout.
        ASSERT_TRUE(DefineMonitors({"L 400/100x240/60+0+0 screen", "R 240/60x180/45+400+30 none"}))
            << "xrandr could not define the monitors";
    }
};

TEST_F(X11TwoMonitors, EachMonitorShowsThePictureInItsOwnRectangle) {
    auto desktop = Only(MakeX11RootBackEnd());
    X x;
    struct Case {
        int w, h, tile;
    };
    // Smaller than both, larger than the right one only (clipped around its centre there), and tiled.
    for (Case c : {Case{101, 51, 0}, Case{300, 200, 0}, Case{70, 50, 1}}) {
        EngineApplies(*desktop, WriteBmp("M" + std::to_string(c.w) + ".BMP", c.w, c.h, Pattern), c.tile);
        SCOPED_TRACE(c.w);
        ExpectScreen(x, monitors, c.w, c.h, c.tile == 1, Pattern);
    }
}

// Each monitor its own picture, centred (clipped) or tiled within that monitor's rectangle.
struct OwnPicture {
    Monitor monitor;
    int w, h;
    // Used twice, to write the bitmap and to work out the expected pixels.
    std::function<Rgb(int, int)> pixel;
};

void ExpectOwnPictures(X& x, const std::vector<OwnPicture>& pictures, bool tiled) {
    auto shot = x.Shot();
    int wrong = 0;
    for (int y = 0; y < x.height; ++y) {
        for (int xx = 0; xx < x.width; ++xx) {
            std::uint32_t expected = 0;
            // A monitor without an entry here is expected to be black.
            for (const OwnPicture& p : pictures) {
                const Monitor& m = p.monitor;
                if (xx < m.x || xx >= m.x + m.w || y < m.y || y >= m.y + m.h) {
                    continue;
                }
                // A 61x41 picture on the monitor at 400,30 of 240x180 starts at 489,99: the odd
                // remainders of 179 and 139 are rounded down.
                const int left = m.x + (m.w - p.w) / 2;
                const int top = m.y + (m.h - p.h) / 2;
                if (tiled) {
                    expected = Packed(p.pixel((xx - m.x) % p.w, (y - m.y) % p.h));
                } else if (xx >= left && xx < left + p.w && y >= top && y < top + p.h) {
                    expected = Packed(p.pixel(xx - left, y - top));
                }
            }
            const std::uint32_t got = shot[static_cast<std::size_t>(y * x.width + xx)];
            if (got != expected && ++wrong < 5) {
                ADD_FAILURE() << "pixel " << xx << "," << y << " is " << std::hex << got << " not "
                              << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Differs from Pattern at every position, as no whole number equals 255 minus itself; pictures
// given to the wrong monitor are therefore noticed.
Rgb Inverse(int px, int py) {
    const Rgb p = Pattern(px, py);
    return Rgb{static_cast<std::uint8_t>(255 - p.r), static_cast<std::uint8_t>(255 - p.g),
               static_cast<std::uint8_t>(255 - p.b)};
}

Rgb Swapped(int px, int py) {
    const Rgb p = Pattern(px, py);
    // Rotates the channels: a pixel of 1, 2, 3 becomes 3, 1, 2.
    return Rgb{p.b, p.r, p.g};
}

// The monitors as the desktop lists them, then one picture each shown as the engine shows a set.
void ShowOwnPictures(X& x, const std::vector<Monitor>& monitors, const std::vector<OwnPicture>& pictures,
                     int tile) {
    // No back ends are needed to list the monitors; the geometry alone answers.
    auto desktop = std::make_unique<LinuxDesktopWallpaper>(std::vector<std::unique_ptr<BackEnd>>{},
                                                           MakeX11ScreenGeometry(), nullptr);
    std::vector<Rect> expected;
    for (const Monitor& m : monitors) {
        // Turns position and size into edges, the right and bottom ones exclusive: 400,30 with
        // 240x180 becomes 400, 30, 640, 210.
        expected.push_back({m.x, m.y, m.x + m.w, m.y + m.h});
    }
    const std::vector<Rect> listed = desktop->Monitors();
    // The loops below index listed by position, so the count has to be right first. The order is
    // checked too, since pictures are paired with monitors by index.
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_TRUE(listed[i].left == expected[i].left && listed[i].top == expected[i].top &&
                    listed[i].right == expected[i].right && listed[i].bottom == expected[i].bottom)
            << "monitor " << i;
    }
    auto shower = Only(MakeX11RootBackEnd());
    std::vector<DesktopWallpaper::MonitorPicture> set;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const OwnPicture& p = pictures[i];
        // The rectangles passed on are those the geometry listed, as a caller of Monitors() would
        // have them.
        set.push_back({listed[i], WriteBmp("S" + std::to_string(i) + ".BMP", p.w, p.h, p.pixel)});
    }
    // The key is filled before the set is shown, as in EngineApplies, with the first picture
    // standing for all of them.
    if (auto key = shower->OpenDesktopKey()) {
        WriteText(*key, "Wallpaper", set.front().path);
        WriteText(*key, "TileWallpaper", std::to_string(tile));
    }
    ASSERT_TRUE(shower->SetMonitorWallpapers(tile, set));
    ExpectOwnPictures(x, pictures, tile == 1);
    // Showing a set must not change the path in the key.
    EXPECT_EQ(Text(*shower->OpenDesktopKey(), "Wallpaper"), set.front().path);
}

TEST_F(X11TwoMonitors, APicturePerMonitor) {
    X x;
    for (const int tile : {0, 1}) {
        SCOPED_TRACE(tile);
        // Larger than the right monitor (clipped around its centre there), and a small one.
        ShowOwnPictures(x, monitors, {{monitors[0], 300, 200, Pattern}, {monitors[1], 61, 41, Inverse}},
                        tile);
    }
}

// Three monitors, the middle one portrait, each with a picture of its own shape.
struct X11ThreeMonitors : ::testing::Test {
    // The middle monitor takes the full height of 300; the others leave black areas, such as rows
    // 200 to 299 under the first.
    const std::vector<Monitor> monitors{{0, 0, 320, 200}, {320, 0, 160, 300}, {480, 40, 280, 160}};
    void SetUp() override {
        Session::Get().StartX(760, 300);
        ASSERT_TRUE(DefineMonitors(
            {"A 320/80x200/50+0+0 screen", "B 160/40x300/75+320+0 none", "C 280/70x160/40+480+40 none"}))
            << "xrandr could not define the monitors";
    }
};

TEST_F(X11ThreeMonitors, APicturePerMonitorOnePortrait) {
    X x;
    ShowOwnPictures(x, monitors,
                    {{monitors[0], 300, 180, Pattern},
                     {monitors[1], 150, 290, Inverse},
                     {monitors[2], 270, 151, Swapped}},
                    0);
}

TEST_F(X11Root, GeometryOfTheScreenAndItsWorkArea) {
    auto geometry = MakeX11ScreenGeometry();
    EXPECT_EQ(geometry->ScreenSize().width, kW);
    EXPECT_EQ(geometry->ScreenSize().height, kH);
    X x;
    // The property holds x, y, width and height, while Rect holds edges: top 24 and height 216
    // must give bottom 240.
    const std::uint32_t area[] = {0, 24, kW, kH - 24};
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, x.root, x.Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4,
                        area);
    // Waits until the server has stored the property, since the geometry may ask for it over
    // another connection.
    free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    const Rect r = geometry->WorkArea();
    EXPECT_EQ(r.top, 24);
    EXPECT_EQ(r.bottom, kH);
    EXPECT_EQ(r.right, kW);
}

}  // namespace
}  // namespace murello::linuxdesktop::test
