// The real registry behind the profile: texts in UTF-16 as other programs read them, the program's
// byte counts in UTF-8, numbers and raw data unchanged, and the load rules as on Linux.
#include "platform/win32/profile/Win32RegistryHive.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/win32/desktop/Win32DesktopWallpaper.h"
#include "settings/ProfileStore.h"
#include "settings/RotationSettingsStore.h"
#include "tests/win32/Win32Fixtures.h"

namespace murello::win32 {
namespace {

using testing::kMixedText;
using testing::TestKey;

// These tests check the registry layer from both sides: one side goes through the hive in UTF-8,
// the other through raw Win32 calls on the same private test key, so an error in the conversion
// cannot cancel itself out. Create makes the key a test works in, and StoredText reads a text back
// as another program would. Each test declares its TestKey first, so it is destroyed last and the
// tree is deleted after the hive's keys are closed.
std::unique_ptr<RegistryKey> Create(RegistryHive& hive, std::string_view path) {
    std::unique_ptr<RegistryKey> root;
    EXPECT_EQ(hive.OpenKey("", root), kErrorSuccess);
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(root->CreateSubKey(path, key), kErrorSuccess);
    return key;
}

// Reads a text with the plain API, bypassing the hive. RRF_NOEXPAND lets an expandable text come
// back as stored. The incoming value of bytes is overwritten with the buffer size, and on return
// it holds the stored size, zero included.
std::wstring StoredText(HKEY root, const wchar_t* key, const wchar_t* name, DWORD* type, DWORD* bytes) {
    // Room for 256 units, 512 bytes; a longer text fails the expectation below.
    wchar_t data[256] = {};
    *bytes = sizeof data;
    EXPECT_EQ(RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, type, data, bytes), ERROR_SUCCESS);
    return data;
}

TEST(Win32Registry, TextsAreStoredInUtf16AndReadBackAsUtf8) {
    TestKey test;
    Win32RegistryHive hive(test.get());
    auto key = Create(hive, kMixedText);  // a key name outside ASCII too
    // The zero belongs to the value: the text is 19 bytes in UTF-8, so 20 are passed and 20 are
    // expected back from the queries.
    const std::string value = kMixedText + '\0';
    ASSERT_EQ(key->SetValue("StartPath", kRegSz, reinterpret_cast<const std::uint8_t*>(value.data()),
                            static_cast<std::uint32_t>(value.size())),
              kErrorSuccess);

    // What any other program finds there: the same characters, in UTF-16 with their zero.
    DWORD type = 0;
    DWORD bytes = 0;
    const std::wstring stored = StoredText(test.get(), Wide(kMixedText).c_str(), L"StartPath", &type, &bytes);
    EXPECT_EQ(stored, Wide(kMixedText));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The text is 11 UTF-16 units, the last character taking two, so (11 + 1) * 2 = 24 bytes lie
    // in the registry against 20 in UTF-8.
    EXPECT_EQ(bytes, (Wide(kMixedText).size() + 1) * sizeof(wchar_t));

    // The query's rules in UTF-8 bytes: the size alone, too small a buffer, then the text.
    std::uint32_t size = 0;
    std::uint32_t valueType = 0;
    // Without a buffer the query succeeds and gives the type and the size needed.
    EXPECT_EQ(key->QueryValue("StartPath", &valueType, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(size, value.size());
    EXPECT_EQ(valueType, kRegSz);
    std::array<std::uint8_t, 64> buffer{};
    // The size is capacity on the way in and length on the way out, so it is set again before the
    // next reads: 4 is too small and comes back as 20.
    size = 4;
    EXPECT_EQ(key->QueryValue("StartPath", nullptr, buffer.data(), &size), kErrorMoreData);
    EXPECT_EQ(size, value.size());
    size = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(key->QueryValue("StartPath", nullptr, buffer.data(), &size), kErrorSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), size), value);
    EXPECT_EQ(key->QueryValue("Missing", nullptr, buffer.data(), &size), kErrorFileNotFound);
}

TEST(Win32Registry, NumbersAndRawDataPassUnchanged) {
    TestKey test;
    Win32RegistryHive hive(test.get());
    auto key = Create(hive, "Section");
    // Ten in little-endian order, the byte order a REG_DWORD has in the registry.
    const std::array<std::uint8_t, 4> dword{0x0a, 0, 0, 0};
    ASSERT_EQ(key->SetValue("Minute", kRegDword, dword.data(), 4), kErrorSuccess);
    const std::array<std::uint8_t, 3> raw{1, 2, 3};
    ASSERT_EQ(key->SetValue("Odd", kRegBinary, raw.data(), 3), kErrorSuccess);

    DWORD minute = 0;
    DWORD bytes = sizeof minute;
    // RRF_RT_REG_DWORD refuses other types, so success here also proves the stored type.
    EXPECT_EQ(RegGetValueW(test.get(), L"Section", L"Minute", RRF_RT_REG_DWORD, nullptr, &minute, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(minute, 10u);
    std::array<std::uint8_t, 8> buffer{};
    // Goes in as the capacity, 8, and must come back as the stored length, 3.
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    std::uint32_t type = 0;
    EXPECT_EQ(key->QueryValue("Odd", &type, buffer.data(), &size), kErrorSuccess);
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(buffer.data(), raw.data(), 3), 0);
}

// The profile over the real registry, with values of the wrong type put there by hand: read as on
// Linux, whose profile file holds the same bytes.
TEST(Win32Registry, TheSettingsLoadReadsWhatAnEditedRegistryHolds) {
    TestKey test;
    Win32RegistryHive hive(test.get());
    auto software = Create(hive, "Software");
    ProfileStore profile(hive);
    profile.SetApplicationName("Murello");
    profile.SetRegistryKey("Murello");
    // The path has to match what the profile builds from the two names set above, or the values
    // below would be written where the load does not look.
    const wchar_t* settings = L"Software\\Murello\\Murello\\Settings";
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(test.get(), settings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    const UniqueKey key(raw);
    const std::wstring path = Wide(kMixedText);
    RegSetValueExW(raw, L"StartPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    // Five characters and their zero make 12 bytes in UTF-16 and 6 in UTF-8, more than the 4 of a
    // number either way.
    RegSetValueExW(raw, L"Minute", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abcde"), 12);  // too long
    // Stored as 0xFFFFFFFE; the load has to give it back as the signed -2, unlike the -1 below.
    const DWORD minusTwo = static_cast<DWORD>(-2);
    RegSetValueExW(raw, L"Hour", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minusTwo), 4);
    const DWORD minusOne = static_cast<DWORD>(-1);
    RegSetValueExW(raw, L"AutoRun", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minusOne), 4);

    const RotationSettings loaded = LoadRotationSettings(profile, "C:\\");
    EXPECT_EQ(loaded.StartPath, kMixedText);
    EXPECT_EQ(loaded.Minute, 10);  // the default
    EXPECT_EQ(loaded.Hour, -2);
    EXPECT_EQ(loaded.AutoRun, 1);  // -1 counts as no value

    // The other fields keep what was loaded, so the save writes StartPath too and the check below
    // covers its way back into UTF-16.
    RotationSettings saved = loaded;
    saved.Minute = 7;
    SaveRotationSettings(profile, saved);
    DWORD type = 0;
    DWORD bytes = 0;
    EXPECT_EQ(StoredText(test.get(), settings, L"StartPath", &type, &bytes), path);
    DWORD minute = 0;
    // StoredText left the length of the text in here; the next call needs the capacity of the
    // number.
    bytes = sizeof minute;
    EXPECT_EQ(RegGetValueW(test.get(), settings, L"Minute", RRF_RT_ANY, &type, &minute, &bytes),
              ERROR_SUCCESS);
    // The save has replaced the text put there by hand with a real number.
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(minute, 7u);
}

TEST(Win32Registry, KeysAreOpenedButNeverCreatedByOpen) {
    TestKey test;
    Win32RegistryHive hive(test.get());
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(hive.OpenKey("Control Panel\\desktop", key), kErrorFileNotFound);
    EXPECT_EQ(key, nullptr);
    Win32DesktopWallpaper desktop(hive);
    EXPECT_EQ(desktop.OpenDesktopKey(), nullptr);  // and the desktop key is not made either
    EXPECT_EQ(hive.OpenKey("Control Panel\\desktop", key), kErrorFileNotFound);

    // The returned handle is dropped and closed at once, but the key stays in the registry. The
    // same desktop object finds it now, so the earlier failure was not remembered.
    Create(hive, "Control Panel\\desktop");
    EXPECT_NE(desktop.OpenDesktopKey(), nullptr);
}

}  // namespace
}  // namespace murello::win32
