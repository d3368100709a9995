// A picture per monitor on Windows: the monitors as EnumDisplayMonitors gives them, and the composite
// over the virtual screen shown with the span style where the shell cannot take one picture per monitor
// (Wine has no IDesktopWallpaper, so this is the path it runs).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/win32/desktop/Win32DesktopWallpaper.h"
#include "platform/win32/profile/Win32RegistryHive.h"
#include "ports/ByteOrder.h"
#include "tests/fakes/BmpFixture.h"
#include "tests/win32/Win32Fixtures.h"

namespace murello::win32 {
namespace {

using fixtures::MakeBmp;
using fixtures::Rgb;
using testing::TempFolder;
using testing::TestKey;

std::string Text(RegistryKey& key, const char* name, std::uint32_t& type) {
    std::uint8_t data[512] = {};
    std::uint32_t size = sizeof data;
    if (key.QueryValue(name, &type, data, &size) != kErrorSuccess || size == 0) {
        return "(missing)";
    }
    return std::string(reinterpret_cast<const char*>(data), size - 1);
}

std::wstring ShownWallpaper() {
    wchar_t path[MAX_PATH] = {};
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0);
    return path;
}

// The desktop's own wallpaper back as it was when the test ends.
class KeepShownWallpaper {
  public:
    KeepShownWallpaper() : before_(ShownWallpaper()) {}
    ~KeepShownWallpaper() {
        SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, before_.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    }
    KeepShownWallpaper(const KeepShownWallpaper&) = delete;
    KeepShownWallpaper& operator=(const KeepShownWallpaper&) = delete;

  private:
    std::wstring before_;
};

TEST(Win32Monitors, EveryMonitorOnTheVirtualScreenPrimaryFirst) {
    TestKey test;
    Win32RegistryHive hive(test.get());
    Win32DesktopWallpaper desktop(hive);
    const std::vector<Rect> monitors = desktop.Monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(monitors.front().left, 0);  // the primary holds the origin
    EXPECT_EQ(monitors.front().top, 0);
    EXPECT_EQ(static_cast<int>(monitors.size()), GetSystemMetrics(SM_CMONITORS));
    for (const Rect& m : monitors) {
        EXPECT_GE(m.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
        EXPECT_LE(m.right, GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN));
    }
}

// Two monitors' pictures (the screen's halves here, a monitor left of the primary in the second round):
// one composite bitmap of the whole layout beside the wallpaper folder, named by the desktop key with the
// span style, and on show; the next round alternates its name.
TEST(Win32Monitors, TheCompositeIsShownWithTheSpanStyle) {
    KeepShownWallpaper keep;
    TestKey test;
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / L"Wallpaper");
    const auto write = [&folder](const wchar_t* name, Rgb colour) {
        const auto bytes = MakeBmp(4, 2, [colour](int, int) { return colour; });
        std::ofstream(folder.path() / L"Wallpaper" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Utf8((folder.path() / L"Wallpaper" / name).wstring());
    };
    const Rgb red{250, 0, 0};
    const Rgb blue{0, 0, 250};
    const Rgb black{0, 0, 0};
    const std::string left = write(L"1-A.bmp", red);
    const std::string right = write(L"2-B.bmp", blue);
    Win32RegistryHive hive(test.get());
    std::unique_ptr<RegistryKey> created;
    std::unique_ptr<RegistryKey> root;
    ASSERT_EQ(hive.OpenKey("", root), kErrorSuccess);
    ASSERT_EQ(root->CreateSubKey("Control Panel\\desktop", created), kErrorSuccess);
    Win32DesktopWallpaper desktop(hive);

    const struct {
        const char* what;
        std::vector<DesktopWallpaper::MonitorPicture> set;
        int width;
        std::vector<std::pair<int, Rgb>> pixels;  // along the top row
    } rounds[] = {
        {"halves",
         {{{0, 0, 4, 2}, left}, {{4, 0, 8, 2}, right}},
         8,
         {{0, red}, {3, red}, {4, blue}, {7, blue}}},
        {"left of the primary, a gap between",
         {{{0, 0, 4, 2}, left}, {{-6, 0, -2, 2}, right}},
         10,
         {{0, blue}, {3, blue}, {4, black}, {5, black}, {6, red}, {9, red}}},
    };
    std::string previous;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(desktop.SetSpannedComposite(0, r.set));
        auto key = desktop.OpenDesktopKey();
        ASSERT_TRUE(key);
        std::uint32_t type = 0;
        const std::string composite = Text(*key, "Wallpaper", type);
        EXPECT_EQ(std::filesystem::path(Wide(composite)).parent_path(), folder.path());
        EXPECT_NE(composite, previous);
        EXPECT_EQ(Text(*key, "WallpaperStyle", type), "22");
        EXPECT_EQ(type, kRegSz);
        EXPECT_EQ(Text(*key, "TileWallpaper", type), "0");
        EXPECT_EQ(ShownWallpaper(), Wide(composite));
        if (!previous.empty()) {
            EXPECT_FALSE(std::filesystem::exists(Wide(previous)));
        }
        previous = composite;

        std::ifstream in(std::filesystem::path(Wide(composite)), std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(file.size(), 54u);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
        EXPECT_EQ(static_cast<int>(ReadLe32(bytes + 18)), r.width);
        EXPECT_EQ(static_cast<int>(ReadLe32(bytes + 22)), 2);
        const std::size_t stride = (static_cast<std::size_t>(r.width) * 3 + 3) / 4 * 4;
        const auto pixel = [&](int x) {
            const std::uint8_t* p = bytes + 54 + stride + static_cast<std::size_t>(x) * 3;  // top row
            return Rgb{p[2], p[1], p[0]};
        };
        for (const auto& [x, colour] : r.pixels) {
            EXPECT_EQ(pixel(x), colour) << x;
        }
    }

    // Under Wine the shell has no IDesktopWallpaper: the picture per monitor is the composite.
    auto key = desktop.OpenDesktopKey();
    ASSERT_TRUE(key);
    const std::uint8_t one[] = {'1', 0};
    ASSERT_EQ(key->SetValue("WallpaperStyle", kRegSz, one, sizeof one), kErrorSuccess);
    ASSERT_TRUE(desktop.SetMonitorWallpapers(0, rounds[0].set));
    std::uint32_t type = 0;
    EXPECT_EQ(Text(*key, "WallpaperStyle", type), "22");
    EXPECT_EQ(ShownWallpaper(), Wide(Text(*key, "Wallpaper", type)));
}

}  // namespace
}  // namespace murello::win32
