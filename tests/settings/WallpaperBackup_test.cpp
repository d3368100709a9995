#include "settings/WallpaperBackup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "ports/ByteOrder.h"
#include "settings/MemoryHive.h"
#include "tests/fakes/FakeDesktop.h"

namespace murello {
namespace {

using testing::FakeDesktop;
constexpr const char* kStore = "Software\\Murello\\murello\\Store";
constexpr const char* kDesk = FakeDesktop::kDesktopKey;

MemoryHive::Value Text(std::string_view t) {
    MemoryHive::Value v{kRegSz, std::vector<std::uint8_t>(t.begin(), t.end())};
    v.bytes.push_back(0);
    return v;
}
MemoryHive::Value Dword(std::uint32_t n) {
    const auto bytes = Le32Bytes(n);
    return {kRegDword, {bytes.begin(), bytes.end()}};
}

class BackupTest : public ::testing::Test {
  protected:
    BackupTest() {
        profile.SetApplicationName("murello");
        profile.SetRegistryKey("Murello");
        hive.SetString(kDesk, "Wallpaper", "/home/me/own.png");
        hive.SetString(kDesk, "WallpaperStyle", "10");
        hive.SetString(kDesk, "TileWallpaper", "0");
    }
    MemoryHive hive;
    ProfileStore profile{hive};
    FakeDesktop desktop{hive};
};

TEST_F(BackupTest, FirstStartStoresTheDesktopValues) {
    BackupOriginalWallpaper(profile, desktop, "");
    EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), 0u);
    EXPECT_EQ(hive.Get(kStore, "Wallpaper"), Text("/home/me/own.png"));
    EXPECT_EQ(hive.Get(kStore, "WallpaperStyle"), Dword(10));  // not 49, the first byte of "10"
    EXPECT_EQ(hive.Get(kStore, "WallpaperStyleType"), Dword(kRegSz));
    EXPECT_EQ(hive.Get(kStore, "TileWallpaper"), Text("0"));
    // "NeedStore" is written last, once the values are stored.
    const auto writes = hive.Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().name, "NeedStore");
    EXPECT_EQ(desktop.Calls(), (std::vector<std::string>{"OpenDesktopKey", "ReadExtras"}));
}

// The "NeedStore" table, start and exit, row by row.
TEST_F(BackupTest, NeedStoreStateTable) {
    const struct {
        const char* what;
        std::optional<std::uint32_t> needStore;  // nullopt: no value
        bool backupTaken;
        bool restoreActs;
    } rows[] = {
        {"no value", std::nullopt, true, false},
        {"0: a backup is held", 0u, false, true},
        {"1", 1u, true, false},
        {"5 counts as 1", 5u, true, false},
        {"-1", 0xffffffffu, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A desktop showing `shown`, a backup of "/held.bmp" and the row's "NeedStore".
        struct Setup {
            Setup(const char* shown, std::optional<std::uint32_t> needStore) {
                h.SetString(kDesk, "Wallpaper", shown);
                h.SetString(kStore, "Wallpaper", "/held.bmp");
                if (needStore) {
                    h.SetDword(kStore, "NeedStore", *needStore);
                }
                p.SetApplicationName("murello");
                p.SetRegistryKey("Murello");
            }
            MemoryHive h;
            ProfileStore p{h};
            FakeDesktop d{h};
        };
        // Start-up.
        {
            Setup s("/new.bmp", r.needStore);
            auto& [h, p, d] = s;
            BackupOriginalWallpaper(p, d, "");
            EXPECT_EQ(h.GetString(kStore, "Wallpaper"), r.backupTaken ? "/new.bmp" : "/held.bmp");
            EXPECT_EQ(h.GetDword(kStore, "NeedStore"), 0u);
        }
        // Exit with Yes.
        {
            Setup s("/shown.bmp", r.needStore);
            auto& [h, p, d] = s;
            const auto before = h.AllValues().size();
            EXPECT_TRUE(RestoreOriginalWallpaper(p, d, ""));
            if (r.restoreActs) {
                EXPECT_EQ(h.GetDword(kStore, "NeedStore"), 1u);
                EXPECT_EQ(h.GetString(kDesk, "Wallpaper"), "/held.bmp");
                EXPECT_EQ(d.ShownWallpapers(), (std::vector<FakeDesktop::Shown>{{0, "/held.bmp"}}));
            } else {
                EXPECT_TRUE(h.Writes().empty());
                EXPECT_EQ(h.AllValues().size(), before);
                EXPECT_EQ(h.GetString(kDesk, "Wallpaper"), "/shown.bmp");
                EXPECT_TRUE(d.ShownWallpapers().empty());
            }
        }
    }
}

// "NeedStore" edited by hand as the text "0" still says that a backup is held (not 48, the code of "0").
TEST_F(BackupTest, NeedStoreTypedAsTextKeepsTheHeldBackup) {
    hive.SetString(kStore, "NeedStore", "0");
    hive.SetString(kStore, "Wallpaper", "/held.png");
    BackupOriginalWallpaper(profile, desktop, "");
    EXPECT_EQ(hive.GetString(kStore, "Wallpaper"), "/held.png");
    EXPECT_EQ(hive.Get(kStore, "NeedStore"), Text("0"));
}

TEST_F(BackupTest, StartExitNoStartAgainKeepsTheFirstBackup) {
    BackupOriginalWallpaper(profile, desktop, "");
    hive.SetString(kDesk, "Wallpaper", "/rotated/PIC.bmp");  // what the rotation left
    BackupOriginalWallpaper(profile, desktop, "");           // exit with No, start again
    EXPECT_EQ(hive.GetString(kStore, "Wallpaper"), "/home/me/own.png");
    EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, ""));
    EXPECT_EQ(hive.GetString(kDesk, "Wallpaper"), "/home/me/own.png");
    BackupOriginalWallpaper(profile, desktop, "");  // the next start takes a fresh backup
    EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), 0u);
}

// The style goes back in the type it had; a store without the type restores as REG_DWORD.
TEST_F(BackupTest, StyleTypesRoundTrip) {
    const struct {
        const char* what;
        std::optional<MemoryHive::Value> desktopStyle;
        std::int32_t stored;
        MemoryHive::Value restored;
    } cases[] = {
        {"text of one digit", Text("2"), 2, Text("2")},
        {"text of two digits", Text("10"), 10, Text("10")},
        {"dword", Dword(1), 1, Dword(1)},
        {"dword above 255", Dword(300), 300, Dword(300)},
        {"expandable text", MemoryHive::Value{kRegExpandSz, {'6', 0}}, 6,
         MemoryHive::Value{kRegExpandSz, {'6', 0}}},
        {"text not a number", Text("x"), 0, Text("0")},
        {"missing", std::nullopt, 0, Dword(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryHive h;
        h.CreateKey(kDesk);
        if (c.desktopStyle) {
            h.Set(kDesk, "WallpaperStyle", c.desktopStyle->type, c.desktopStyle->bytes);
        }
        ProfileStore p(h);
        p.SetApplicationName("murello");
        p.SetRegistryKey("Murello");
        FakeDesktop d(h);
        BackupOriginalWallpaper(p, d, "");
        EXPECT_EQ(h.GetDword(kStore, "WallpaperStyle"), static_cast<std::uint32_t>(c.stored));
        h.SetDword(kDesk, "WallpaperStyle", 1);  // as the rotation writes it
        EXPECT_TRUE(RestoreOriginalWallpaper(p, d, ""));
        EXPECT_EQ(h.Get(kDesk, "WallpaperStyle"), c.restored);
        ASSERT_EQ(d.ShownWallpapers().size(), 1u);
        EXPECT_EQ(d.ShownWallpapers()[0].uiParam, c.stored);
    }

    // A store from before the type was kept.
    MemoryHive h;
    h.CreateKey(kDesk);
    h.SetDword(kStore, "NeedStore", 0);
    h.SetDword(kStore, "WallpaperStyle", 2);
    ProfileStore p(h);
    p.SetApplicationName("murello");
    p.SetRegistryKey("Murello");
    FakeDesktop d(h);
    EXPECT_TRUE(RestoreOriginalWallpaper(p, d, ""));
    EXPECT_EQ(h.Get(kDesk, "WallpaperStyle"), Dword(2));
}

TEST_F(BackupTest, RestoreWritesTheThreeValuesInOrderThenShows) {
    hive.SetDword(kStore, "NeedStore", 0);
    hive.SetString(kStore, "Wallpaper", "/home/me/21-chars.bmp");
    ASSERT_EQ(std::string("/home/me/21-chars.bmp").size(), 21u);
    hive.SetDword(kStore, "WallpaperStyle", 2);
    hive.RemoveValue(kDesk, "TileWallpaper");
    hive.ClearWrites();
    EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, ""));

    std::vector<MemoryHive::Entry> desk;
    for (const auto& w : hive.Writes()) {
        if (w.keyPath == kDesk) {
            desk.push_back(w);
        }
    }
    ASSERT_EQ(desk.size(), 3u);
    EXPECT_EQ(desk[0].name, "Wallpaper");
    EXPECT_EQ(desk[0].value.bytes.size(), 22u);
    EXPECT_EQ(desk[1].name, "WallpaperStyle");
    EXPECT_EQ(desk[1].value, Dword(2));
    EXPECT_EQ(desk[2].name, "TileWallpaper");
    EXPECT_EQ(desk[2].value, Text("0"));  // missing from "Store": "0" with 2 bytes
    EXPECT_EQ(desk[2].value.bytes.size(), 2u);
    EXPECT_EQ(desktop.Calls(), (std::vector<std::string>{"OpenDesktopKey", "SetDeskWallpaper"}));
    EXPECT_EQ(desktop.ShownWallpapers(), (std::vector<FakeDesktop::Shown>{{2, "/home/me/21-chars.bmp"}}));
}

// A desktop that refuses the old picture at exit: the backup stays held, so the next start backs up
// nothing over it and the next exit puts it back.
TEST_F(BackupTest, ARefusedRestoreIsTriedAgainAtTheNextExit) {
    BackupOriginalWallpaper(profile, desktop, "");
    hive.SetString(kDesk, "Wallpaper", "/rotated/PIC.bmp");
    desktop.SetShowResult(false);
    EXPECT_FALSE(RestoreOriginalWallpaper(profile, desktop, ""));
    EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), 0u);
    EXPECT_EQ(desktop.ShownWallpapers().size(), 1u);  // asked once, not again and again

    desktop.SetShowResult(true);
    BackupOriginalWallpaper(profile, desktop, "");  // the next start
    EXPECT_EQ(hive.GetString(kStore, "Wallpaper"), "/home/me/own.png");
    EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, ""));
    EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), 1u);
    EXPECT_EQ(desktop.ShownWallpapers().back().path, "/home/me/own.png");
}

TEST_F(BackupTest, ADesktopWithoutValuesRestoresAnEmptyWallpaper) {
    hive.RemoveKey(kDesk);
    hive.CreateKey(kDesk);
    BackupOriginalWallpaper(profile, desktop, "");
    EXPECT_EQ(hive.Get(kStore, "Wallpaper"), Text(""));
    EXPECT_EQ(hive.Get(kStore, "TileWallpaper"), Text(""));
    EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, ""));
    EXPECT_EQ(hive.Get(kDesk, "Wallpaper"), Text(""));  // 1 byte, the zero alone
    EXPECT_EQ(hive.Get(kDesk, "TileWallpaper"), Text(""));
    EXPECT_EQ(desktop.ShownWallpapers(), (std::vector<FakeDesktop::Shown>{{0, ""}}));
}

TEST_F(BackupTest, DesktopKeyThatCannotBeOpened) {
    hive.FailOpen(kDesk);
    BackupOriginalWallpaper(profile, desktop, "");
    // No backup is marked taken, so the next start tries again.
    EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), std::nullopt);
    EXPECT_EQ(hive.AllValues().size(), 3u);  // the three desktop values alone

    // The restore still shows the stored path, with uiParam 0.
    hive.SetDword(kStore, "NeedStore", 0);
    hive.SetString(kStore, "Wallpaper", "/held.bmp");
    hive.SetDword(kStore, "WallpaperStyle", 2);
    EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, ""));
    EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), 1u);
    EXPECT_EQ(hive.GetString(kDesk, "Wallpaper"), "/home/me/own.png");
    EXPECT_EQ(desktop.ShownWallpapers(), (std::vector<FakeDesktop::Shown>{{0, "/held.bmp"}}));
}

TEST_F(BackupTest, LongTextsAreKeptWholeOrCutAtFifteen) {
    const std::string longPath = "/" + std::string(400, 'p') + ".png";  // beyond 259 characters
    hive.SetString(kDesk, "Wallpaper", longPath);
    hive.SetString(kDesk, "TileWallpaper", "0123456789abcdefghij");
    BackupOriginalWallpaper(profile, desktop, "");
    EXPECT_EQ(hive.GetString(kStore, "Wallpaper"), longPath);
    EXPECT_EQ(hive.GetString(kStore, "TileWallpaper"), "0123456789abcde");

    hive.SetString(kStore, "TileWallpaper", "abcdefghijklmn\xC3\xA9xyz");  // é across the 15th byte
    EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, ""));
    EXPECT_EQ(hive.GetString(kDesk, "Wallpaper"), longPath);
    EXPECT_EQ(hive.GetString(kDesk, "TileWallpaper"), "abcdefghijklmn");
}

TEST_F(BackupTest, ExtrasAreStoredAndGivenBackBeforeShowing) {
    desktop.SetExtras({{"GnomePictureOptions", "zoom"}, {"GnomeDarkUri", "file:///d.png"}});
    BackupOriginalWallpaper(profile, desktop, "");
    EXPECT_EQ(hive.GetString(kStore, "GnomePictureOptions"), "zoom");
    EXPECT_EQ(hive.GetString(kStore, "GnomeDarkUri"), "file:///d.png");

    hive.RemoveValue(kStore, "GnomeDarkUri");  // a missing one is not invented
    EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, ""));
    const auto written = desktop.WrittenExtras();
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), 1u);
    EXPECT_EQ(written[0][0].name, "GnomePictureOptions");
    EXPECT_EQ(written[0][0].value, "zoom");
    const auto calls = desktop.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "WriteExtras");
    EXPECT_EQ(calls.back(), "SetDeskWallpaper");
}

namespace fs = std::filesystem;

// A wallpaper folder of its own, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("murello-backup-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    std::string Bitmap(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
        return (path_ / name).string();
    }

  private:
    fs::path path_;
};

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run of the program against the same hive: backup at start, a picture of ours, restore at exit.
struct Runs {
    explicit Runs(MemoryHive& h) : hive(h) {
        profile.SetApplicationName("murello");
        profile.SetRegistryKey("Murello");
    }
    void Start() { BackupOriginalWallpaper(profile, desktop, wall.path().string()); }
    // The next picture empties the folder and shows one bitmap of ours.
    void ShowPicture(const std::string& name) {
        for (const auto& entry : fs::directory_iterator(wall.path())) {
            if (!entry.is_directory()) {
                fs::remove(entry.path());
            }
        }
        hive.SetString(kDesk, "Wallpaper", wall.Bitmap(name, "BM " + name));
    }
    void ExitWithYes() { EXPECT_TRUE(RestoreOriginalWallpaper(profile, desktop, wall.path().string())); }

    MemoryHive& hive;
    ProfileStore profile{hive};
    FakeDesktop desktop{hive};
    TempFolder wall;
};

// A kill after any write of the backup or of the restore loses nothing: the next start takes the backup
// again, or the backup stays held until it has been put back.
TEST(BackupKilled, AfterEachWriteTheUsersWallpaperStillComesBack) {
    for (const bool inRestore : {false, true}) {
        for (int writes = 0;; ++writes) {
            SCOPED_TRACE(std::string(inRestore ? "restore" : "backup") + " killed after write " +
                         std::to_string(writes));
            MemoryHive hive;
            hive.SetString(kDesk, "Wallpaper", "/home/me/own.png");
            Runs runs(hive);
            if (inRestore) {
                runs.Start();
                runs.ShowPicture("A.bmp");
            }
            hive.FailWritesAfter(writes);
            inRestore ? runs.ExitWithYes() : runs.Start();
            hive.FailWritesAfter(std::nullopt);
            const bool whole = hive.GetDword(kStore, "NeedStore") == (inRestore ? 1u : 0u);

            runs.Start();
            runs.ShowPicture("B.bmp");
            runs.ExitWithYes();
            EXPECT_EQ(hive.GetString(kDesk, "Wallpaper"), "/home/me/own.png");
            EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), 1u);
            if (whole) {
                break;
            }
            ASSERT_LT(writes, 20);
        }
    }
}

// A desktop that cannot be read at the first start (no key yet, a back end that does not answer) or a
// store that cannot be written: no backup is marked taken, and the next start takes it.
TEST(BackupKilled, ADesktopThatCannotBeReadYetIsBackedUpAtTheNextStart) {
    enum class Fault { NoDesktopKey, QueriesFail, WritesFail };
    for (const Fault fault : {Fault::NoDesktopKey, Fault::QueriesFail, Fault::WritesFail}) {
        SCOPED_TRACE(static_cast<int>(fault));
        MemoryHive hive;
        ProfileStore profile(hive);
        profile.SetApplicationName("murello");
        profile.SetRegistryKey("Murello");
        FakeDesktop desktop(hive, /*createKey=*/false);
        if (fault != Fault::NoDesktopKey) {
            hive.SetString(kDesk, "Wallpaper", "/home/me/own.png");
        }
        hive.FailQueries(fault == Fault::QueriesFail);
        hive.FailWrites(fault == Fault::WritesFail);
        BackupOriginalWallpaper(profile, desktop, "");
        hive.FailQueries(false);
        hive.FailWrites(false);
        EXPECT_NE(hive.GetDword(kStore, "NeedStore"), 0u);

        hive.SetString(kDesk, "Wallpaper", "/home/me/own.png");
        BackupOriginalWallpaper(profile, desktop, "");
        EXPECT_EQ(hive.GetDword(kStore, "NeedStore"), 0u);
        EXPECT_EQ(hive.GetString(kStore, "Wallpaper"), "/home/me/own.png");
    }
}

// The profile was reset while a bitmap of ours was on show: the backup keeps a copy of it, so the
// restore never leaves the desktop naming the file that the next picture deleted.
TEST(BackupOfOwnBitmap, TheBackupNamesACopyThatOutlivesTheNextPicture) {
    MemoryHive hive;
    Runs runs(hive);
    runs.ShowPicture("SUNSET.bmp");
    runs.Start();
    runs.ShowPicture("BEACH.bmp");
    runs.ExitWithYes();
    const auto restored = hive.GetString(kDesk, "Wallpaper");
    ASSERT_TRUE(restored);
    EXPECT_EQ(Content(*restored), "BM SUNSET.bmp");
    EXPECT_EQ(fs::path(*restored).parent_path().filename(), "Kept");
    EXPECT_EQ(runs.desktop.ShownWallpapers().back().path, *restored);

    // The copy is no file of the wallpaper folder: a later picture leaves it alone.
    runs.Start();
    runs.ShowPicture("LAKE.bmp");
    runs.ExitWithYes();
    EXPECT_EQ(hive.GetString(kDesk, "Wallpaper"), restored);
    EXPECT_EQ(Content(*restored), "BM SUNSET.bmp");
}

// A backup from before own bitmaps were kept names one of them: the restore names a kept copy when the
// file is still there, and no wallpaper when it is gone, never a missing file.
TEST(BackupOfOwnBitmap, AnOlderBackupNamingOneOfOurBitmaps) {
    for (const bool stillThere : {true, false}) {
        SCOPED_TRACE(stillThere);
        MemoryHive hive;
        Runs runs(hive);
        runs.ShowPicture("OLD.bmp");
        hive.SetDword(kStore, "NeedStore", 0);
        hive.SetString(kStore, "Wallpaper", (runs.wall.path() / "OLD.bmp").string());
        if (!stillThere) {
            runs.ShowPicture("NEW.bmp");
        }
        runs.ExitWithYes();
        const auto restored = hive.GetString(kDesk, "Wallpaper");
        ASSERT_TRUE(restored);
        if (stillThere) {
            EXPECT_EQ(fs::path(*restored).parent_path().filename(), "Kept");
            EXPECT_EQ(Content(*restored), "BM OLD.bmp");
        } else {
            EXPECT_EQ(*restored, "");
        }
    }
}

}  // namespace
}  // namespace murello
