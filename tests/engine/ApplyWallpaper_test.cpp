/*
 * Checks the values ApplyWallpaper writes to the desktop key, the call that shows the picture, and
 * the result it reports. FakeDesktop records the writes in keyWrites and the calls in applied, and
 * its switches keyOpens, perMonitor and refuses bring on the failures. The bitmaps are real files
 * in a TempDir, because a path with no file behind it is turned down before the desktop is
 * changed.
 */
#include "engine/ApplyWallpaper.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/engine/EngineFakes.h"

namespace murello {
namespace {

using testing::FakeDesktop;
using testing::SetValueCall;
using testing::TempDir;

// Registry text is stored with its terminating zero: "1" becomes the bytes 0x31 and 0.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

TEST(ApplyWallpaper, TileValueTable) {
    const struct {
        std::int32_t layout;
        std::int32_t tile;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {INT_MAX, 0}, {-1, 0}, {-2, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TileValue(c.layout), c.tile) << "layout " << c.layout;
    }
}

TEST(ApplyWallpaper, WritesTheThreeValuesInOrderThenAppliesForEveryLayout) {
    TempDir tmp;
    const std::string bitmap = (tmp.path() / "SUNSET.bmp").string();
    // Two bytes are enough: the file has to exist, but it need not be a complete bitmap.
    testing::WriteFile(bitmap, "BM");
    for (const std::int32_t layout : {0, 1, 2, 3, 7, -1}) {
        SCOPED_TRACE(layout);
        // A new desktop per layout, so that the counts of 3 and 1 hold for one call.
        FakeDesktop desktop;
        EXPECT_TRUE(ApplyWallpaper(desktop, bitmap, layout));
        const std::string tile = layout == 1 ? "1" : "0";
        ASSERT_EQ(desktop.keyWrites.size(), 3u);
        const SetValueCall& wallpaper = desktop.keyWrites[0];
        const SetValueCall& style = desktop.keyWrites[1];
        const SetValueCall& tiling = desktop.keyWrites[2];
        EXPECT_EQ(wallpaper.name, "Wallpaper");
        EXPECT_EQ(wallpaper.type, kRegSz);
        EXPECT_EQ(wallpaper.data, Bytes(bitmap));  // with its terminating zero
        EXPECT_EQ(style.name, "WallpaperStyle");
        EXPECT_EQ(style.type, kRegDword);
        // The number 1 as a little-endian DWORD, the same for each layout in the list.
        EXPECT_EQ(style.data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
        EXPECT_EQ(tiling.name, "TileWallpaper");
        EXPECT_EQ(tiling.type, kRegSz);
        EXPECT_EQ(tiling.data, Bytes(tile));
        ASSERT_EQ(desktop.applied.size(), 1u);
        EXPECT_EQ(desktop.applied[0].tile, layout == 1 ? 1 : 0);
        EXPECT_EQ(desktop.applied[0].path, bitmap);
    }
}

TEST(ApplyWallpaper, MissingFileChangesNothing) {
    TempDir tmp;
    FakeDesktop desktop;
    EXPECT_FALSE(ApplyWallpaper(desktop, (tmp.path() / "NONE.bmp").string(), 1));
    EXPECT_FALSE(ApplyWallpaper(desktop, "", 0));
    EXPECT_TRUE(desktop.keyWrites.empty());
    EXPECT_TRUE(desktop.applied.empty());
}

TEST(ApplyWallpaper, AKeyThatDoesNotOpenStillShowsThePicture) {
    TempDir tmp;
    const std::string bitmap = (tmp.path() / "A.bmp").string();
    testing::WriteFile(bitmap, "BM");
    FakeDesktop desktop;
    desktop.keyOpens = false;
    EXPECT_TRUE(ApplyWallpaper(desktop, bitmap, 1));
    EXPECT_TRUE(desktop.keyWrites.empty());
    ASSERT_EQ(desktop.applied.size(), 1u);
    // The tile flag follows from the layout and not from the key, so it arrives though nothing was
    // written.
    EXPECT_EQ(desktop.applied[0].tile, 1);
}

// A refusal reaches the walk, for one picture and for a set (after the one-picture fallback too).
TEST(ApplyWallpaper, ARefusalIsReported) {
    TempDir tmp;
    const std::string bitmap = (tmp.path() / "A.bmp").string();
    testing::WriteFile(bitmap, "BM");
    for (const bool perMonitor : {false, true}) {
        SCOPED_TRACE(perMonitor);
        FakeDesktop desktop;
        desktop.perMonitor = perMonitor;
        desktop.refuses = true;
        EXPECT_FALSE(ApplyWallpaper(desktop, bitmap, 0));
        // With perMonitor on, the fake refuses the set and then the single picture; with it off,
        // the set call fails anyway and the fallback meets the refusal.
        EXPECT_FALSE(ApplyMonitorWallpapers(desktop, {{{0, 0, 10, 10}, bitmap}}, 0));
        desktop.refuses = false;
        // With perMonitor off this can succeed only through the one-picture fallback.
        EXPECT_TRUE(ApplyMonitorWallpapers(desktop, {{{0, 0, 10, 10}, bitmap}}, 0));
    }
}

}  // namespace
}  // namespace murello
