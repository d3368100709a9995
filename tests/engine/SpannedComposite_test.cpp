/*
 * Checks how the pictures of several monitors are drawn into one bitmap spanning the whole
 * desktop. Each test writes source bitmaps into a temporary wallpaper folder, lists them with
 * monitor rectangles and passes the list to Compose, which runs the code under test and parses the
 * bitmap it wrote. Pixels are then compared at composite coordinates, which start at the top left
 * corner of the layout and not at the primary monitor. The fixture keeps the last written path and
 * error text between calls, so a test that composes repeatedly has to copy or clear them itself.
 */
#include "engine/SpannedComposite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ports/ByteOrder.h"
#include "tests/engine/EngineFakes.h"
#include "tests/fakes/BmpFixture.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using fixtures::MakeBmp;
using fixtures::Rgb;
constexpr Rgb kBlack{0, 0, 0};

std::string Flat(int width, int height, Rgb c, bool bottomUp = true) {
    const auto bytes = MakeBmp(
        width, height, [c](int, int) { return c; }, bottomUp);
    return std::string(bytes.begin(), bytes.end());
}

std::string Bmp(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The written composite, read back.
struct Composite {
    int width = 0;
    int height = 0;
    std::string file;
    Rgb At(int x, int y) const {
        // Rows are padded to a multiple of four bytes: a width of 7 gives 21 bytes of pixels and a
        // stride of 24.
        const int stride = (width * 3 + 3) / 4 * 4;
        // Pixels start after 54 bytes of headers and the bottom row comes first, so y = 0 is the
        // last row in the file. Coordinates are not checked; callers must stay inside width and
        // height.
        const auto* p = reinterpret_cast<const std::uint8_t*>(file.data()) + 54 +
                        static_cast<std::size_t>((height - 1 - y) * stride + x * 3);
        // The file stores blue, green, red.
        return {p[2], p[1], p[0]};
    }
};

// GoogleTest builds a new fixture object for each test, so written_ and error_ start out empty
// every time.
class SpannedComposite : public ::testing::Test {
  protected:
    SpannedComposite() { fs::create_directories(dir_.path() / "Wallpaper"); }

    std::string Picture(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_.path() / "Wallpaper" / name;
        testing::WriteFile(p.string(), bytes);
        return p.string();
    }

    // Gives nullopt when no composite was made, with the reason in error_. error_ is not cleared
    // here, so text from an earlier call can still be in it.
    std::optional<Composite> Compose(const std::vector<DesktopWallpaper::MonitorPicture>& pictures,
                                     bool tiled = false) {
        written_.clear();
        const auto path = WriteSpannedComposite(
            pictures, tiled,
            [this](const std::string& p, const std::string& bytes) {
                written_ = p;
                // The temporary stream is closed at the end of this statement, so the bytes are in
                // the file before the composite is read back.
                std::ofstream(p, std::ios::binary) << bytes;
                return true;
            },
            error_);
        if (!path) {
            return std::nullopt;
        }
        // The returned path must be the very one handed to the writer.
        EXPECT_EQ(*path, written_);
        std::ifstream in(*path, std::ios::binary);
        Composite c;
        c.file.assign(std::istreambuf_iterator<char>(in), {});
        // Width and height are the little-endian fields at offsets 18 and 22 of the bitmap
        // headers.
        c.width = static_cast<int>(ReadLe32(reinterpret_cast<const std::uint8_t*>(c.file.data()) + 18));
        c.height = static_cast<int>(ReadLe32(reinterpret_cast<const std::uint8_t*>(c.file.data()) + 22));
        return c;
    }

    TempDir dir_;
    std::string written_;
    std::string error_;
};

TEST_F(SpannedComposite, BoundsOfMonitorLayouts) {
    using P = DesktopWallpaper::MonitorPicture;
    // Rectangles are left, top, right, bottom. The bounds take the smallest left and top and the
    // largest right and bottom, so -1080 and -840 stay negative here.
    const struct {
        const char* what;
        std::vector<P> monitors;
        Rect bounds;
    } cases[] = {
        {"none", {}, {0, 0, 0, 0}},
        {"side by side", {{{0, 0, 1920, 1080}, ""}, {{1920, 0, 3840, 1080}, ""}}, {0, 0, 3840, 1080}},
        {"left of the primary (negative origin)",
         {{{0, 0, 1920, 1080}, ""}, {{-1080, -840, 0, 1080}, ""}},
         {-1080, -840, 1920, 1080}},
        {"stacked, different widths",
         {{{0, 0, 800, 600}, ""}, {{0, 600, 1024, 1368}, ""}},
         {0, 0, 1024, 1368}},
        {"mirrored", {{{0, 0, 800, 600}, ""}, {{0, 0, 800, 600}, ""}}, {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        const Rect b = CompositeBounds(c.monitors);
        EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}),
                  (std::vector<int>{c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom}))
            << c.what;
    }
}

// A portrait monitor left of and above the primary: the composite starts at the virtual screen's corner,
// each picture centred in its own rectangle, the rest black; a bigger picture is clipped to its monitor.
TEST_F(SpannedComposite, EachPictureCentredInItsMonitorFromTheLayoutsCorner) {
    const Rgb red{200, 10, 10};
    const std::string wide = Picture("1-A.bmp", Flat(8, 4, red));
    // Row y of the tall one is green y*10 (shows that rows are not flipped), read top-down.
    const std::string tall = Picture("2-B.bmp", Bmp(MakeBmp(
                                                    4, 12,
                                                    [](int, int y) {
                                                        // The constant blue of 50 keeps row 0, whose green
                                                        // is 0, distinct from the black background.
                                                        return Rgb{0, static_cast<std::uint8_t>(y * 10), 50};
                                                    },
                                                    false)));
    // The layout runs from (-6, -4) to (10, 6), hence 16 by 10, and every monitor is shifted by
    // (+6, +4).
    const auto c = Compose({{{0, 0, 10, 6}, wide}, {{-6, -4, 0, 6}, tall}});
    ASSERT_TRUE(c) << error_;
    EXPECT_EQ(c->width, 16);
    EXPECT_EQ(c->height, 10);
    // The primary at (6, 4) in the composite; its 8x4 picture at (1, 1) within it.
    EXPECT_EQ(c->At(6, 4), kBlack);
    EXPECT_EQ(c->At(7, 5), red);
    EXPECT_EQ(c->At(14, 8), red);
    EXPECT_EQ(c->At(15, 9), kBlack);
    // The portrait one, 6x10 at (0, 0): its 4x12 picture centred is x 1..4, rows 1..10 of it shown.
    EXPECT_EQ(c->At(0, 5), kBlack);
    // Centring 12 rows in 10 gives an offset of -1, so composite row 0 shows picture row 1 (green
    // 10) and row 9 shows row 10 (green 100).
    EXPECT_EQ(c->At(1, 0), (Rgb{0, 10, 50}));
    EXPECT_EQ(c->At(4, 9), (Rgb{0, 100, 50}));
    EXPECT_EQ(c->At(5, 9), kBlack);
    // Above the primary and right of the portrait one: outside every monitor.
    EXPECT_EQ(c->At(8, 0), kBlack);
}

TEST_F(SpannedComposite, TiledRepeatsFromEachMonitorsCorner) {
    const std::string checker = Picture(
        "1-A.bmp", Bmp(MakeBmp(3, 2, [](int x, int y) {
            // Adding 1 keeps the tile's first pixel from being black, the colour of an undrawn
            // area.
            return Rgb{static_cast<std::uint8_t>(x * 50 + 1), static_cast<std::uint8_t>(y * 50 + 1), 0};
        })));
    const auto c = Compose({{{0, 0, 7, 5}, checker}, {{7, 0, 12, 5}, checker}}, true);
    ASSERT_TRUE(c) << error_;
    // Each entry is x, y and the expected tile pixel. At (7, 0) the second monitor starts again at
    // tile column 0; a pattern running on from the first would give 7 % 3 = 1. At (11, 4) it is
    // (11 - 7) % 3 = 1 and 4 % 2 = 0.
    for (const auto& [x, y, px, py] : std::vector<std::array<int, 4>>{
             {0, 0, 0, 0}, {4, 3, 1, 1}, {6, 4, 0, 0}, {7, 0, 0, 0}, {9, 1, 2, 1}, {11, 4, 1, 0}}) {
        EXPECT_EQ(c->At(x, y),
                  (Rgb{static_cast<std::uint8_t>(px * 50 + 1), static_cast<std::uint8_t>(py * 50 + 1), 0}))
            << x << "," << y;
    }
}

TEST_F(SpannedComposite, NamesAlternateAndThePreviousIsRemoved) {
    const std::string a = Picture("1-A.bmp", Flat(2, 2, {1, 2, 3}));
    const std::vector<DesktopWallpaper::MonitorPicture> set{{{0, 0, 2, 2}, a}, {{2, 0, 4, 2}, a}};
    ASSERT_TRUE(Compose(set)) << error_;
    // Copied, because the next Compose clears written_.
    const std::string first = written_;
    EXPECT_EQ(fs::path(first).parent_path(), dir_.path());  // beside the wallpaper folder
    ASSERT_TRUE(Compose(set)) << error_;
    EXPECT_NE(written_, first);
    // Compose's writer put this file on disk, so its absence shows that the second call removed
    // it.
    EXPECT_FALSE(fs::exists(first));
    ASSERT_TRUE(Compose(set)) << error_;
    EXPECT_EQ(written_, first);
}

// A monitor whose picture is gone or bad stays black; only when none can be read is there no composite.
TEST_F(SpannedComposite, BadPicturesAreLeftBlackAndAllBadFails) {
    const std::string good = Picture("1-A.bmp", Flat(2, 2, {9, 9, 9}));
    std::string cut = Flat(4, 4, {5, 5, 5});
    // The 4x4 bitmap has 54 + 4 * 12 = 102 bytes, of which 92 remain. The loss falls in the last
    // stored row, which is the top one.
    cut.resize(cut.size() - 10);
    const std::string bad = Picture("2-B.bmp", cut);
    const std::string notBmp = Picture("3-C.bmp", "GIF89a................................................");
    const std::string missing = (dir_.path() / "Wallpaper" / "gone.bmp").string();

    const auto c = Compose({{{0, 0, 2, 2}, good}, {{2, 0, 6, 4}, bad}, {{6, 0, 8, 2}, missing}});
    ASSERT_TRUE(c) << error_;
    EXPECT_EQ(c->At(1, 1), (Rgb{9, 9, 9}));
    // This pixel is in row 1 of the cut picture, whose bytes are still present. Black therefore
    // means that the damaged picture is dropped whole, not drawn as far as it goes.
    EXPECT_EQ(c->At(3, 1), kBlack);

    const struct {
        const char* what;
        // The last two sets use a readable picture, so there the layout alone causes the failure:
        // one has no area in either rectangle, the other would need 2^40 pixels.
        std::vector<DesktopWallpaper::MonitorPicture> set;
    } failing[] = {
        {"no picture", {}},
        {"all unreadable", {{{0, 0, 4, 4}, bad}, {{4, 0, 8, 4}, notBmp}, {{8, 0, 9, 4}, missing}}},
        {"empty rectangles", {{{0, 0, 0, 4}, good}, {{5, 5, 5, 5}, good}}},
        {"absurd layout", {{{0, 0, 2, 2}, good}, {{0, 0, 1 << 20, 1 << 20}, good}}},
    };
    for (const auto& f : failing) {
        // Without this, a message left by the previous case would satisfy the check below.
        error_.clear();
        EXPECT_FALSE(Compose(f.set)) << f.what;
        EXPECT_FALSE(error_.empty()) << f.what;
    }
}

// Calls the function directly, since the writer in Compose reports success. The picture is
// readable, so the refusing writer is what makes it fail.
TEST_F(SpannedComposite, AWriteThatFailsIsNoComposite) {
    const std::string a = Picture("1-A.bmp", Flat(2, 2, {1, 2, 3}));
    std::string error;
    EXPECT_FALSE(WriteSpannedComposite(
        {{{0, 0, 2, 2}, a}}, false, [](const std::string&, const std::string&) { return false; }, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace murello
