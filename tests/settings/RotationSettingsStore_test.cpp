/*
 * Checks how rotation settings are loaded from and saved to a registry-like profile, using an
 * in-memory hive in place of a real one. Each test puts a ProfileStore over a hive, names the
 * application and the registry key, runs a load or a save, then compares the result or the hive's
 * record of queries and writes. The application name and the registry key together select the
 * section, so both are set before any load or save. Expected results start from one shared set of
 * defaults, which a test changes only where its stored values differ.
 */
#include "settings/RotationSettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/MemoryHive.h"

namespace murello {
namespace {

constexpr const char* kPictures = "/home/me/Pictures";

// Builds the full key path independently of the store, so a wrong path composed there shows up as
// a mismatch. "murello" gives Software\Murello\murello\Settings.
std::string SettingsKey(const std::string& app) {
    return "Software\\Murello\\" + app + "\\Settings";
}

struct Profile {
    explicit Profile(const std::string& app = "murello") {
        store.SetApplicationName(app);
        store.SetRegistryKey("Murello");
    }
    // Declared before the store, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the hive outlives its user.
    MemoryHive hive;
    ProfileStore store{hive};
};

// Sets only the path, which the caller of the load supplies; the other fields keep the initial
// values of RotationSettings itself.
RotationSettings Defaults() {
    RotationSettings d;
    d.StartPath = kPictures;
    return d;  // Seconds 0, Layout 0, IncludeSubfolders 0, AutoRun 1, Minute 10, Hour 0
}

TEST(RotationSettingsLoad, FirstStartGivesTheDefaultsAndCreatesTheSection) {
    Profile p("Murello");
    EXPECT_EQ(LoadRotationSettings(p.store, kPictures), Defaults());
    EXPECT_TRUE(p.hive.HasKey("Software\\Murello\\Murello\\Settings"));
    // The section now exists but holds no value: the load returns defaults without writing them.
    EXPECT_TRUE(p.hive.AllValues().empty());
}

// A stored -1 counts as no value, so the field's default takes its place: Minute gives 10, AutoRun
// 1, Hour 0. Only that number is special. 0xfffffffe is -2 as a signed 32-bit number and is kept,
// as are 0 and an out-of-pattern Layout of 7, so the load does no range check on these.
TEST(RotationSettingsLoad, EdgeCases) {
    const std::string key = SettingsKey("murello");
    const struct {
        const char* what;
        // The table's lambdas hold the key by reference, so it has to live as long as the table.
        std::function<void(MemoryHive&)> arrange;
        std::function<void(RotationSettings&)> expect;  // applied to the defaults
    } cases[] = {
        {"Minute -1 loads as 10", [&](MemoryHive& h) { h.SetDword(key, "Minute", 0xffffffffu); },
         [](auto&) {}},
        {"AutoRun -1 loads as 1", [&](MemoryHive& h) { h.SetDword(key, "AutoRun", 0xffffffffu); },
         [](auto&) {}},
        {"Hour -1 loads as 0", [&](MemoryHive& h) { h.SetDword(key, "Hour", 0xffffffffu); }, [](auto&) {}},
        {"Hour -2 is kept", [&](MemoryHive& h) { h.SetDword(key, "Hour", 0xfffffffeu); },
         [](auto& s) { s.Hour = -2; }},
        {"Minute 0 is kept", [&](MemoryHive& h) { h.SetDword(key, "Minute", 0); },
         [](auto& s) { s.Minute = 0; }},
        {"AutoRun 0 is kept", [&](MemoryHive& h) { h.SetDword(key, "AutoRun", 0); },
         [](auto& s) { s.AutoRun = 0; }},
        {"Layout 7 is kept", [&](MemoryHive& h) { h.SetDword(key, "Layout", 7); },
         [](auto& s) { s.Layout = 7; }},
        {"Seconds -5 is kept", [&](MemoryHive& h) { h.SetDword(key, "Seconds", 0xfffffffbu); },
         [](auto& s) { s.Seconds = -5; }},
        {"subfolder flag under its stored spelling",
         [&](MemoryHive& h) { h.SetDword(key, "IncludeSubflders", 2); },
         [](auto& s) { s.IncludeSubfolders = 2; }},
        {"the correct spelling is not read", [&](MemoryHive& h) { h.SetDword(key, "IncludeSubfolders", 1); },
         [](auto&) {}},
        {"Minute typed as the text 5 is 5, not the code of its character",
         [&](MemoryHive& h) { h.SetString(key, "Minute", "5"); }, [](auto& s) { s.Minute = 5; }},
        {"Minute as the text 12345", [&](MemoryHive& h) { h.SetString(key, "Minute", "12345"); },
         [](auto& s) { s.Minute = 12345; }},
        {"Seconds as text that is no number gives the default",
         [&](MemoryHive& h) { h.SetString(key, "Seconds", "abc"); }, [](auto&) {}},
        {"Hour as the text -1 counts as no value", [&](MemoryHive& h) { h.SetString(key, "Hour", "-1"); },
         [](auto&) {}},
        {"empty StartPath is kept", [&](MemoryHive& h) { h.SetString(key, "StartPath", ""); },
         [](auto& s) { s.StartPath = ""; }},
        {"StartPath differing in case is kept",
         [&](MemoryHive& h) { h.SetString(key, "StartPath", "/HOME/me/pictures"); },
         [](auto& s) { s.StartPath = "/HOME/me/pictures"; }},
        {"StartPath equal to the default", [&](MemoryHive& h) { h.SetString(key, "StartPath", kPictures); },
         [](auto&) {}},
        {"StartPath of another type is read as text",
         [&](MemoryHive& h) {
             // Two raw bytes with no closing zero: the text must end at the stored size.
             h.Set(key, "StartPath", kRegBinary, {'/', 'p'});
         },
         [](auto& s) { s.StartPath = "/p"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh hive for each row, so no value carries over from the row before.
        Profile p;
        c.arrange(p.hive);
        RotationSettings expected = Defaults();
        // Changes only the row's own field; the full comparison then also shows that a stored
        // value did not disturb the other six.
        c.expect(expected);
        EXPECT_EQ(LoadRotationSettings(p.store, kPictures), expected);
    }
}

TEST(RotationSettingsLoad, ReadsInTheStatedOrderEachOnce) {
    Profile p;
    const std::string key = SettingsKey("murello");
    // Minute, Seconds and the subfolder flag stay absent, yet the list below still expects one
    // query for each of them.
    for (const char* name : {"AutoRun", "Hour", "Layout"}) {
        p.hive.SetDword(key, name, 1);
    }
    p.hive.SetString(key, "StartPath", "/x");
    LoadRotationSettings(p.store, kPictures);
    std::vector<std::string> names;
    for (const auto& q : p.hive.Queries()) {
        EXPECT_EQ(q.keyPath, key);
        names.push_back(q.name);
    }
    // The text is asked for its size, then read.
    EXPECT_EQ(names, (std::vector<std::string>{"IncludeSubflders", "AutoRun", "Minute", "Hour", "StartPath",
                                               "StartPath", "Layout", "Seconds"}));
}

// A hive whose snapshots are counted; reads through the hive itself are counted apart.
class SnapshotCountingHive : public RegistryHive {
  public:
    explicit SnapshotCountingHive(MemoryHive& hive) : hive_(hive) {}
    RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override {
        ++liveOpens;
        return hive_.OpenKey(path, out);
    }
    // The returned object reads the same hive rather than a copy, and its opens bypass the live
    // counter. That is what lets the test tell reads through a snapshot from reads around it.
    std::unique_ptr<RegistryHive> Snapshot() override {
        ++snapshots;
        return std::make_unique<Forward>(hive_);
    }
    int liveOpens = 0;
    int snapshots = 0;

  private:
    struct Forward : RegistryHive {
        explicit Forward(MemoryHive& h) : hive(h) {}
        RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override {
            return hive.OpenKey(path, out);
        }
        MemoryHive& hive;
    };
    // Not owned: the wrapped hive must outlive this object and each snapshot it hands out.
    MemoryHive& hive_;
};

// A profile kept in a file is read once for the whole load, not once per value.
TEST(RotationSettingsLoad, ReadsOneSnapshotOfTheProfile) {
    MemoryHive hive;
    // Values are put into the inner hive directly, so the setup leaves both counters at 0.
    hive.SetDword(SettingsKey("murello"), "Minute", 5);
    hive.SetString(SettingsKey("murello"), "StartPath", "/x");
    SnapshotCountingHive counting(hive);
    ProfileStore store(counting);
    store.SetApplicationName("murello");
    store.SetRegistryKey("Murello");
    RotationSettings expected = Defaults();
    expected.Minute = 5;
    expected.StartPath = "/x";
    EXPECT_EQ(LoadRotationSettings(store, kPictures), expected);
    EXPECT_EQ(counting.snapshots, 1);
    EXPECT_EQ(counting.liveOpens, 0);
}

TEST(RotationSettingsSave, AllSevenValuesInOrderWithTheirTypes) {
    Profile p;
    RotationSettings s = Defaults();
    SaveRotationSettings(p.store, s);
    const auto writes = p.hive.Writes();
    const char* order[] = {"IncludeSubflders", "AutoRun", "Minute", "Hour", "StartPath", "Layout", "Seconds"};
    // Stops the test on a wrong count, since the loop below indexes seven entries.
    ASSERT_EQ(writes.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(writes[i].keyPath, SettingsKey("murello"));
        EXPECT_EQ(writes[i].name, order[i]);
        // Index 4 is StartPath, the one text among the seven; the rest are 32-bit numbers.
        EXPECT_EQ(writes[i].value.type, i == 4 ? kRegSz : kRegDword) << order[i];
    }
    EXPECT_EQ(p.hive.GetString(SettingsKey("murello"), "StartPath"), kPictures);
    EXPECT_EQ(p.hive.GetDword(SettingsKey("murello"), "Minute"), 10u);
    EXPECT_EQ(p.hive.GetDword(SettingsKey("murello"), "AutoRun"), 1u);

    // Unchanged values are written again every time.
    p.hive.ClearWrites();
    SaveRotationSettings(p.store, s);
    EXPECT_EQ(p.hive.Writes().size(), 7u);
    // The fallback differs from the saved path on purpose: equality shows that StartPath came from
    // the hive and not from the argument.
    EXPECT_EQ(LoadRotationSettings(p.store, "/elsewhere"), s);
}

TEST(RotationSettingsSave, AnotherExecutableNameUsesAnotherProfile) {
    MemoryHive hive;
    ProfileStore first(hive);
    // The last part of the module path becomes the application name: here "murello", and "rotator"
    // for the copy below.
    first.SetApplicationName(ProfileStore::ApplicationNameFromModulePath("/usr/bin/murello"));
    first.SetRegistryKey("Murello");
    SaveRotationSettings(first, RotationSettings{5, 1, "/pics", 1, 0, 3, 2});

    ProfileStore copy(hive);
    copy.SetApplicationName(ProfileStore::ApplicationNameFromModulePath("/opt/other/rotator"));
    copy.SetRegistryKey("Murello");
    // Both stores share one hive, so getting defaults here shows that the sections are separate,
    // not that the hive is empty.
    EXPECT_EQ(LoadRotationSettings(copy, kPictures), Defaults());
    EXPECT_TRUE(hive.HasKey("Software\\Murello\\rotator\\Settings"));
    // Read again after the copy's load, which created its own section and must have left this one
    // unchanged.
    EXPECT_EQ(LoadRotationSettings(first, kPictures), (RotationSettings{5, 1, "/pics", 1, 0, 3, 2}));
}

}  // namespace
}  // namespace murello
