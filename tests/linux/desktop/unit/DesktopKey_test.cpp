/*
 * Drives LinuxDesktopWallpaper the way the engine does, with in-memory desktops in place of real
 * ones. Values written through the desktop key are held back until SetDeskWallpaper, which passes
 * path, tiling and extras to a back end in a single Apply. The fakes record what arrives, and the
 * tests compare those records, the values read back through the key and the log text. Setting a
 * fail flag on a fake makes its back end refuse, which shows how work moves to the next one and
 * what is logged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "platform/linux/desktop/LinuxDesktopWallpaper.h"

namespace murello::linuxdesktop {
namespace {

// A desktop in memory that records what it is asked to show.
struct FakeDesktop {
    // The state before a test touches anything: not tiled, with the style kept as a number rather
    // than as digits.
    DesktopState shown{"/usr/share/backgrounds/mine.jpg", "0", DwordValue(10)};
    // Holds successful applies only, oldest first, since a refused one returns before it is
    // recorded.
    std::vector<std::pair<DesktopState, Extras>> applies;
    bool failRead = false;
    bool failApply = false;
    Extras extras{{"fake.options", "'zoom'"}};
};

// Keeps a reference to its FakeDesktop, so a test can change the desktop or its fail flags after
// the back end was handed over, and the desktop must outlive it.
class FakeBackEnd final : public BackEnd {
  public:
    FakeBackEnd(std::string name, FakeDesktop& d) : name_(std::move(name)), d_(d) {}
    std::string_view Name() const override { return name_; }
    Status Read(DesktopState& out) override {
        if (d_.failRead) {
            return Status::Fail(BackEndError::NotAvailable, "service gone");
        }
        out = d_.shown;
        return Status::Ok();
    }
    Status Apply(const DesktopState& state, const Extras& overrides) override {
        // Refuses before touching the desktop, so a failed apply leaves both the shown state and
        // the record as they were.
        if (d_.failApply) {
            return Status::Fail(BackEndError::Failed, "refused");
        }
        d_.applies.emplace_back(state, overrides);
        d_.shown = {state.wallpaper, state.tile, DwordValue(state.Tiled() ? 0 : 0)};
        return Status::Ok();
    }
    // Returns the desktop's own extras. Apply records overrides but does not merge them here, so
    // this answer stays the same after an apply.
    Status ReadExtras(Extras& out) override {
        out = d_.extras;
        return Status::Ok();
    }
    std::vector<std::string> ExtraNames() const override { return {"fake.options"}; }

  private:
    std::string name_;
    FakeDesktop& d_;
};

// Keeps the order of the extras, so comparing two results also compares their order.
std::vector<std::pair<std::string, std::string>> Pairs(const Extras& e) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& x : e) {
        out.emplace_back(x.name, x.value);
    }
    return out;
}

class FixedScreen final : public ScreenGeometry {
  public:
    Size ScreenSize() override { return {800, 600}; }
    // The work area ends 28 pixels above the bottom of the 600-pixel screen, so the two sizes
    // cannot be mistaken for one another.
    Rect WorkArea() override { return {0, 0, 800, 572}; }
};

struct Fixture : ::testing::Test {
    // Members are destroyed in reverse order, so desktop goes first, while the fakes and the log
    // it refers to still exist.
    FakeDesktop first, second;
    std::ostringstream log;
    std::unique_ptr<LinuxDesktopWallpaper> desktop;

    // Must run before a test uses desktop, which is null until then. The order of the list is the
    // order of preference: first, then second.
    void Make(int count = 1) {
        std::vector<std::unique_ptr<BackEnd>> c;
        c.push_back(std::make_unique<FakeBackEnd>("first", first));
        if (count > 1) {
            c.push_back(std::make_unique<FakeBackEnd>("second", second));
        }
        desktop =
            std::make_unique<LinuxDesktopWallpaper>(std::move(c), std::make_shared<FixedScreen>(), &log);
    }

    // The length passed includes the closing zero, as registry strings are stored: "0" is written
    // as 2 bytes.
    static void WriteText(RegistryKey& k, const char* name, const std::string& text,
                          std::uint32_t type = kRegSz) {
        ASSERT_EQ(k.SetValue(name, type, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                             static_cast<std::uint32_t>(text.size() + 1)),
                  kErrorSuccess);
    }
    static void WriteDword(RegistryKey& k, const char* name, std::uint32_t v) {
        ASSERT_EQ(k.SetValue(name, kRegDword, reinterpret_cast<const std::uint8_t*>(&v), 4), kErrorSuccess);
    }
    // Asks twice, as registry callers do: a null buffer yields the type and the size needed, then
    // a buffer of that size receives the data.
    static StoredValue Query(RegistryKey& k, const char* name) {
        StoredValue v;
        std::uint32_t size = 0;
        EXPECT_EQ(k.QueryValue(name, &v.type, nullptr, &size), kErrorSuccess) << name;
        v.data.resize(size);
        EXPECT_EQ(k.QueryValue(name, &v.type, v.data.data(), &size), kErrorSuccess) << name;
        return v;
    }
    static std::string Text(RegistryKey& k, const char* name) {
        auto v = Query(k, name);
        // strnlen stops at the closing zero or at the end of the data, so a value stored without a
        // zero is not read past its end.
        return std::string(reinterpret_cast<const char*>(v.data.data()),
                           strnlen(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
    }

    // What the engine does for one picture.
    void EngineApplies(const std::string& path, const std::string& tile) {
        // The key lives only inside this block, so it is closed before the picture is set. With no
        // key the writes are skipped and the picture is still requested.
        if (auto key = desktop->OpenDesktopKey()) {
            WriteText(*key, "Wallpaper", path);
            WriteDword(*key, "WallpaperStyle", 1);
            WriteText(*key, "TileWallpaper", tile);
        }
        EXPECT_TRUE(desktop->SetDeskWallpaper(std::stoi(tile), path));
    }
};

TEST_F(Fixture, KeyReadsTheDesktopsOwnStateForTheBackup) {
    Make();
    auto key = desktop->OpenDesktopKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(Text(*key, "Wallpaper"), "/usr/share/backgrounds/mine.jpg");
    EXPECT_EQ(Query(*key, "WallpaperStyle"), DwordValue(10));
    EXPECT_EQ(Query(*key, "TileWallpaper"), (StoredValue{kRegSz, {'0', 0}}));
    // The registry's query rules: too small a buffer says how much is needed.
    std::uint8_t small[4];
    // Goes in as the room available, 4 bytes, and comes out as the room needed: 31 characters and
    // the closing zero make 32.
    std::uint32_t size = sizeof small;
    EXPECT_EQ(key->QueryValue("Wallpaper", nullptr, small, &size), kErrorMoreData);
    EXPECT_EQ(size, std::strlen("/usr/share/backgrounds/mine.jpg") + 1);
    EXPECT_EQ(key->QueryValue("NoSuchValue", nullptr, nullptr, &size), kErrorFileNotFound);
    // Taking the backup must not change the desktop.
    EXPECT_TRUE(first.applies.empty());
}

TEST_F(Fixture, EngineSequenceShowsThePictureOnceWithItsTiling) {
    Make();
    for (const char* tile : {"1", "0"}) {
        first.applies.clear();
        if (auto key = desktop->OpenDesktopKey()) {
            WriteText(*key, "Wallpaper", "/w/A.BMP");
            WriteDword(*key, "WallpaperStyle", 1);
            WriteText(*key, "TileWallpaper", tile);
            EXPECT_TRUE(first.applies.empty()) << "writing the key alone shows nothing yet";
        }
        // Both rounds pass 0, yet the first must arrive tiled, so the tiling can only come from
        // the TileWallpaper value written to the key.
        EXPECT_TRUE(desktop->SetDeskWallpaper(0, "/w/A.BMP")) << "the uiParam does not decide tiling";
        ASSERT_EQ(first.applies.size(), 1u);
        EXPECT_EQ(first.applies[0].first.wallpaper, "/w/A.BMP");
        EXPECT_EQ(first.applies[0].first.tile, tile);
    }
    // The same path again is shown again (the back end refreshes it).
    EngineApplies("/w/A.BMP", "0");
    // One apply is left from the last round of the loop, and showing the same path again adds the
    // second.
    EXPECT_EQ(first.applies.size(), 2u);
    // What the core wrote reads back as written: style REG_DWORD 1.
    auto key = desktop->OpenDesktopKey();
    EXPECT_EQ(Text(*key, "Wallpaper"), "/w/A.BMP");
    // The fake desktop holds style 0 after an apply, so the 1 read here comes from what
    // LinuxDesktopWallpaper remembers of the key writes.
    EXPECT_EQ(Query(*key, "WallpaperStyle"), DwordValue(1));
    EXPECT_EQ(Text(*key, "TileWallpaper"), "0");
}

TEST_F(Fixture, RestoreSequenceGivesBackTheExtrasAndTheStyleAsStored) {
    Make();
    EngineApplies("/w/A.BMP", "1");
    const Extras saved{{"fake.options", "'zoom'"}};
    {
        auto key = desktop->OpenDesktopKey();
        WriteText(*key, "Wallpaper", "/usr/share/backgrounds/mine.jpg");
        WriteText(*key, "WallpaperStyle", "10");  // a style kept as digits stays digits
        WriteText(*key, "TileWallpaper", "0");
    }
    // Comes between the key writes and SetDeskWallpaper. Applying at once would show the picture
    // twice during one restore, so the extras have to wait.
    desktop->WriteExtras(saved);
    EXPECT_EQ(first.applies.size(), 1u) << "extras given before the picture wait for it";
    EXPECT_TRUE(desktop->SetDeskWallpaper(10, "/usr/share/backgrounds/mine.jpg"));
    ASSERT_EQ(first.applies.size(), 2u);
    EXPECT_EQ(first.applies[1].first.wallpaper, "/usr/share/backgrounds/mine.jpg");
    EXPECT_EQ(first.applies[1].first.tile, "0");
    // The extras travel in the same Apply as the restored picture, not in a separate one.
    EXPECT_EQ(Pairs(first.applies[1].second), Pairs(saved));
    auto key = desktop->OpenDesktopKey();
    // The type survives as well as the text: three bytes of string, not the number 10.
    EXPECT_EQ(Query(*key, "WallpaperStyle"), (StoredValue{kRegSz, {'1', '0', 0}}));
}

TEST_F(Fixture, ExtrasGivenAfterThePictureShowItAgainWithThem) {
    Make();
    EngineApplies("/w/A.BMP", "0");
    // Here no key writes are waiting for a picture, so the extras take effect at once by applying
    // the current picture again.
    desktop->WriteExtras({{"fake.options", "'spanned'"}});
    ASSERT_EQ(first.applies.size(), 2u);
    EXPECT_EQ(first.applies[1].first.wallpaper, "/w/A.BMP");
    EXPECT_EQ(first.applies[1].second.size(), 1u);
    // Reading asks the back end, and the fake still reports its own 'zoom' rather than the
    // 'spanned' just given.
    EXPECT_EQ(Pairs(desktop->ReadExtras()), Pairs(first.extras));
    EXPECT_EQ(desktop->ExtraNames(), (std::vector<std::string>{"fake.options"}));
}

TEST_F(Fixture, WithoutAKeyWriteTheDesktopKeepsItsPlacement) {
    Make();
    // The back end's Read is the only way this tiling can reach the apply below, since no key is
    // written and the uiParam is 0.
    first.shown.tile = "1";
    EXPECT_TRUE(desktop->SetDeskWallpaper(0, "/w/B.BMP"));
    ASSERT_EQ(first.applies.size(), 1u);
    EXPECT_EQ(first.applies[0].first.tile, "1");
}

TEST_F(Fixture, AFailingBackEndHandsOverToTheNextWithOneLine) {
    Make(2);
    first.failApply = true;
    EngineApplies("/w/A.BMP", "0");
    EXPECT_TRUE(first.applies.empty());
    ASSERT_EQ(second.applies.size(), 1u);
    const std::string line = log.str();
    // The failure and the choice of the next back end share one line, so a single newline is
    // expected.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_NE(line.find("first could not show the picture: refused; using second"), std::string::npos)
        << line;
    // Once moved on, it stays there without more noise.
    EngineApplies("/w/B.BMP", "0");
    EXPECT_EQ(second.applies.size(), 2u);
    // The first back end still refuses at this point, so an unchanged log means the second picture
    // brought no new message about it.
    EXPECT_EQ(log.str(), line);
}

TEST_F(Fixture, WhenEveryBackEndFailsItSaysSoOnceAndReportsFailure) {
    Make(2);
    // The flags are read at each call, so setting them after Make is enough.
    first.failApply = second.failApply = true;
    EXPECT_FALSE(desktop->SetDeskWallpaper(0, "/w/A.BMP"));
    EXPECT_FALSE(desktop->SetDeskWallpaper(0, "/w/B.BMP"));
    const std::string line = log.str();
    // Two failed calls over two back ends leave one line in total, with no handover messages
    // beside it.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find("the wallpaper is left as it is"), std::string::npos);
    // A desktop that comes back is used again.
    first.failApply = false;
    // The second back end still refuses, so this success proves that the first is tried again
    // after a total failure.
    EXPECT_TRUE(desktop->SetDeskWallpaper(0, "/w/C.BMP"));
    EXPECT_EQ(first.applies.size(), 1u);
}

TEST_F(Fixture, NoReachableDesktopMeansNoKey) {
    Make(2);
    // Opening the key needs a state to read, so when neither back end can supply one the result is
    // null rather than an empty key.
    first.failRead = second.failRead = true;
    EXPECT_EQ(desktop->OpenDesktopKey(), nullptr);
    // With no back ends and a null screen the object must still answer: no key, a failed set and a
    // width of 0.
    LinuxDesktopWallpaper none({}, nullptr, &log);
    EXPECT_EQ(none.OpenDesktopKey(), nullptr);
    EXPECT_FALSE(none.SetDeskWallpaper(0, "/w/A.BMP"));
    EXPECT_EQ(none.ScreenSize().width, 0);
}

TEST_F(Fixture, GeometryComesFromTheScreen) {
    Make();
    EXPECT_EQ(desktop->ScreenSize().width, 800);
    EXPECT_EQ(desktop->WorkArea().bottom, 572);
}

TEST_F(Fixture, WorkerAndUiThreadsShareItSafely) {
    Make();
    std::thread worker([this] {
        for (int i = 0; i < 200; ++i) {
            // Three paths and two tilings alternate, so pictures repeat and the held values keep
            // changing while the other thread reads them.
            EngineApplies("/w/" + std::to_string(i % 3) + ".BMP", i % 2 ? "1" : "0");
        }
    });
    for (int i = 0; i < 200; ++i) {
        auto key = desktop->OpenDesktopKey();
        ASSERT_TRUE(key);
        // The path is the starting picture or one of the worker's, so an empty text would mean a
        // half-written value was seen.
        EXPECT_FALSE(Text(*key, "Wallpaper").empty());
        desktop->ReadExtras();
    }
    worker.join();
    // The join comes first, so the record is no longer being written when it is counted. The reads
    // in the other loop must not add to the worker's 200 applies.
    EXPECT_EQ(first.applies.size(), 200u);
}

}  // namespace
}  // namespace murello::linuxdesktop
