/*
 * Checks the profile store on top of a MemoryHive. The store turns a section and an entry name
 * into a registry value, under a path made from the registry key and application name that the
 * fixture sets first. Some tests plant raw bytes in the hive and read them through the store,
 * others write through the store and inspect the bytes. When the registry fails, reads give the
 * caller's default and writes return false.
 */
#include "settings/ProfileStore.h"

#include <gtest/gtest.h>

#include "settings/MemoryHive.h"

namespace murello {
namespace {

// Below Software come the registry key and the application name, both "Murello" in these tests,
// and then the section.
constexpr const char* kSettings = "Software\\Murello\\Murello\\Settings";

class ProfileStoreTest : public ::testing::Test {
  protected:
    ProfileStoreTest() {
        profile.SetApplicationName("Murello");
        profile.SetRegistryKey("Murello");
    }
    // Must stay declared above the store, which is constructed on it and goes on using it. Each
    // test gets a new pair.
    MemoryHive hive;
    ProfileStore profile{hive};
};

TEST(ProfileStoreName, ApplicationNameIsTheFileNameWithoutItsExtension) {
    // Slash, backslash and a drive's colon all end the folder part. Only the last extension is
    // cut, so "murello.tar.gz" gives "murello.tar".
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Program Files\\Murello\\Murello.exe", "Murello"},
        {"C:\\Tools\\Other.exe", "Other"},
        {"/usr/bin/murello", "murello"},
        {"/opt/a.b/murello", "murello"},  // a dot in a folder name is no extension
        {"/home/jo.doe/bin/murello-test", "murello-test"},
        {"C:murello.exe", "murello"},
        {"dir/murello.tar.gz", "murello.tar"},
        {"murello", "murello"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProfileStore::ApplicationNameFromModulePath(c.path), c.name) << c.path;
    }
}

TEST_F(ProfileStoreTest, AReadCreatesTheKeyPathAndGivesTheDefault) {
    EXPECT_EQ(profile.GetProfileInt("Settings", "Minute", 10), 10u);
    EXPECT_TRUE(hive.HasKey(kSettings));
    // Without a default a missing string reads as empty.
    EXPECT_EQ(profile.GetProfileString("Store", "Wallpaper", std::nullopt), "");
    EXPECT_EQ(profile.GetProfileString("Store", "TileWallpaper", std::string("0")), "0");
    EXPECT_TRUE(hive.HasKey("Software\\Murello\\Murello\\Store"));
    // The reads made the two section keys but stored no value: a default is handed back, not
    // written.
    EXPECT_TRUE(hive.AllValues().empty());
}

// Nothing is kept between two calls: a change, or a whole key removed, behind the store's back is seen
// at once.
TEST_F(ProfileStoreTest, EveryCallReadsTheRegistryAsItIsNow) {
    profile.WriteProfileInt("Settings", "Hour", 1);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Hour", 0), 1u);
    hive.SetDword(kSettings, "Hour", 5);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Hour", 0), 5u);
    // A key handle kept from the earlier calls would now lead nowhere; the next read has to walk
    // the path again.
    hive.RemoveKey(kSettings);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Hour", 0), 0u);
    EXPECT_TRUE(hive.HasKey(kSettings));  // made again by the read
    profile.WriteProfileInt("Settings", "Hour", 2);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Hour", 0), 2u);
}

TEST_F(ProfileStoreTest, IntegerReadsTakeFourBytesOfAnyType) {
    // Bytes are taken lowest first, so 0a 00 00 00 is 10. Fewer than four are filled up with
    // zeros: a lone ff is 255, and an empty value is 0 rather than the default. More than four
    // give the default, 77.
    const struct {
        const char* what;
        MemoryHive::Value stored;
        std::uint32_t expected;
    } cases[] = {
        {"dword", {kRegDword, {0x0a, 0, 0, 0}}, 10},
        {"dword -2", {kRegDword, {0xfe, 0xff, 0xff, 0xff}}, 0xfffffffeu},
        {"one byte", {kRegBinary, {0xff}}, 0xffu},
        {"no bytes", {kRegBinary, {}}, 0u},
        {"eight bytes", {kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}, 77},
    };
    for (const auto& c : cases) {
        hive.Set(kSettings, "V", c.stored.type, c.stored.bytes);
        EXPECT_EQ(profile.GetProfileInt("Settings", "V", 77), c.expected) << c.what;
    }
    // The default is passed signed and returned unsigned, so -1 comes back as 0xffffffff.
    EXPECT_EQ(profile.GetProfileInt("Settings", "Missing", -1), 0xffffffffu);
}

// Numbers typed by hand as text are read as the number they spell, never as their characters' codes.
TEST_F(ProfileStoreTest, IntegerReadsOfTextTakeOnlyDecimalNumbers) {
    // Accepted numbers run from -2147483648 to 4294967295, the signed and unsigned 32-bit ranges
    // together; negatives wrap, so -2 becomes 0xfffffffe. One step beyond either end gives the
    // default. The whole text must be the number: "5x" is not read as 5, and a leading blank or a
    // lone sign is refused.
    const struct {
        const char* text;
        std::uint32_t expected;
    } cases[] = {
        {"5", 5},
        {"0", 0},
        {"12345", 12345},
        {"+7", 7},
        {"-2", 0xfffffffeu},
        {"-1", 0xffffffffu},
        {"4294967295", 0xffffffffu},
        {"-2147483648", 0x80000000u},
        {"4294967296", 77},  // beyond 32 bits
        {"-2147483649", 77},
        {"abc", 77},
        {"5x", 77},
        {" 5", 77},
        {"", 77},
        {"-", 77},
        {"0x10", 77},
    };
    for (const auto& c : cases) {
        hive.SetString(kSettings, "V", c.text);
        EXPECT_EQ(profile.GetProfileInt("Settings", "V", 77), c.expected) << '"' << c.text << '"';
    }
    // Expandable strings count as text too. Taken as raw bytes, '4' and '2' would make 12852
    // instead of 42.
    hive.Set(kSettings, "V", kRegExpandSz, {'4', '2', 0});
    EXPECT_EQ(profile.GetProfileInt("Settings", "V", 77), 42u);
    hive.Set(kSettings, "V", kRegSz, {'9'});  // no terminating zero
    // The text may end with its bytes; read as a raw byte, '9' would be 57.
    EXPECT_EQ(profile.GetProfileInt("Settings", "V", 77), 9u);
    // Reading changes nothing: the value keeps its type until the program writes it.
    EXPECT_EQ(hive.Get(kSettings, "V"), (MemoryHive::Value{kRegSz, {'9'}}));
}

TEST_F(ProfileStoreTest, StringReadsStopAtTheFirstZeroAndIgnoreTheType) {
    hive.SetString(kSettings, "Path", "/home/me/Pictures");
    EXPECT_EQ(profile.GetProfileString("Settings", "Path", std::string("d")), "/home/me/Pictures");
    // The zero ends the text although a 'c' follows, and the binary type doesn't prevent the read.
    hive.Set(kSettings, "Path", kRegBinary, {'a', 'b', 0, 'c'});
    EXPECT_EQ(profile.GetProfileString("Settings", "Path", std::string("d")), "ab");
    hive.Set(kSettings, "Path", kRegSz, {'n', 'o', 'z'});  // no terminating zero
    EXPECT_EQ(profile.GetProfileString("Settings", "Path", std::string("d")), "noz");
    hive.SetString(kSettings, "Path", "");
    // An empty string that is stored is a value, so the default "d" is not used.
    EXPECT_EQ(profile.GetProfileString("Settings", "Path", std::string("d")), "");
    // This read takes no default and tells a missing entry, nullopt, from an empty one.
    EXPECT_EQ(profile.ReadProfileString("Settings", "Nothing"), std::nullopt);
}

TEST_F(ProfileStoreTest, WritesUseTheStatedTypesAndByteCounts) {
    EXPECT_TRUE(profile.WriteProfileInt("Settings", "Hour", -2));
    EXPECT_TRUE(profile.WriteProfileString("Settings", "StartPath", "/a/b"));
    EXPECT_TRUE(profile.WriteProfileString("Settings", "Empty", ""));
    // The hive is inspected directly, since a wrong type or length could go unnoticed through the
    // store's lenient reads. -2 is stored as four bytes, lowest first.
    EXPECT_EQ(hive.Get(kSettings, "Hour"), (MemoryHive::Value{kRegDword, {0xfe, 0xff, 0xff, 0xff}}));
    // The terminating zero is part of the stored bytes: four characters take five, and the empty
    // string takes one.
    EXPECT_EQ(hive.Get(kSettings, "StartPath"), (MemoryHive::Value{kRegSz, {'/', 'a', '/', 'b', 0}}));
    EXPECT_EQ(hive.Get(kSettings, "Empty"), (MemoryHive::Value{kRegSz, {0}}));
}

TEST_F(ProfileStoreTest, FailuresGiveDefaultsAndFalse) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*arrange)(MemoryHive&, ProfileStore&);
    } cases[] = {
        {"no Software key", [](MemoryHive& h, ProfileStore&) { h.RemoveKey("Software"); }},
        {"registry key cannot be created",
         [](MemoryHive& h, ProfileStore&) { h.FailOpen("Software\\Murello"); }},
        {"section cannot be created",
         [](MemoryHive& h, ProfileStore&) { h.FailOpen("Software\\Murello\\Murello\\Settings"); }},
        {"no registry key set", [](MemoryHive&, ProfileStore& p) { p.SetRegistryKey(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Arranged failures stay with the hive, so each case has its own hive and store in place
        // of the fixture's.
        MemoryHive h;
        // Stored before the failure is arranged: a read that still got through would return 3, not
        // the default 10.
        h.SetDword(kSettings, "Minute", 3);
        h.SetString(kSettings, "StartPath", "/x");
        ProfileStore p(h);
        p.SetApplicationName("Murello");
        p.SetRegistryKey("Murello");
        // Comes after both names are set, because the last case clears the registry key again.
        c.arrange(h, p);
        // Counted after the arranging, as removing Software takes the two planted values with it.
        // The writes below must leave the count as it is.
        const auto before = h.AllValues().size();
        EXPECT_EQ(p.GetProfileInt("Settings", "Minute", 10), 10u);
        EXPECT_EQ(p.GetProfileString("Settings", "StartPath", std::string("C:\\")), "C:\\");
        EXPECT_FALSE(p.WriteProfileInt("Settings", "Minute", 1));
        EXPECT_FALSE(p.WriteProfileString("Settings", "StartPath", "/y"));
        EXPECT_EQ(h.AllValues().size(), before);
        EXPECT_FALSE(h.HasKey("Software\\Murello\\Murello\\Settings\\x"));
    }
    // A failing write on an open key is reported too.
    hive.FailWrites(true);
    // The section key can still be opened here, so this false comes from storing the value, a
    // later step than in the cases above.
    EXPECT_FALSE(profile.WriteProfileInt("Settings", "Minute", 1));
    EXPECT_FALSE(profile.WriteProfileString("Settings", "StartPath", "/y"));
}

}  // namespace
}  // namespace murello
