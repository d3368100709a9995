/*
 * Checks the in-memory registry, which the profile store's tests build on. A MemoryHive holds keys
 * and values and hands out RegistryKey objects that the caller owns; what is written through them
 * shows up in the hive's own Get, AllValues and Writes. The tests also cover the failures it can
 * be told to produce and its use from two threads.
 */
#include "settings/MemoryHive.h"

#include <gtest/gtest.h>

#include <thread>

namespace murello {
namespace {

TEST(MemoryHive, QueryFollowsTheRegistrysSizeSemantics) {
    MemoryHive hive;
    hive.SetString("Software\\A", "Text", "abc");
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(hive.OpenKey("software\\a", key), kErrorSuccess);  // names ignore case

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // With no buffer the call only reports the size, so a size of 0 going in is no error. "abc"
    // counts 4 bytes with its terminating zero.
    ASSERT_EQ(key->QueryValue("TEXT", &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, 4u);

    std::uint8_t small[2] = {};
    // The size goes in as the buffer's capacity and comes out as the value's length, even when the
    // call fails, so it must be set again before each read.
    size = sizeof small;
    EXPECT_EQ(key->QueryValue("Text", nullptr, small, &size), kErrorMoreData);
    EXPECT_EQ(size, 4u);

    std::uint8_t buf[8] = {};
    size = sizeof buf;
    ASSERT_EQ(key->QueryValue("Text", nullptr, buf, &size), kErrorSuccess);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf), "abc");

    EXPECT_EQ(key->QueryValue("Missing", nullptr, nullptr, &size), kErrorFileNotFound);
    // A buffer without a size is refused, as its capacity would be unknown.
    EXPECT_EQ(key->QueryValue("Text", nullptr, buf, nullptr), kErrorInvalidParameter);
}

TEST(MemoryHive, CreateOpenAndReadBack) {
    MemoryHive hive;
    std::unique_ptr<RegistryKey> sw;
    // A new hive already has the Software key; nothing created it here.
    ASSERT_EQ(hive.OpenKey("Software", sw), kErrorSuccess);
    std::unique_ptr<RegistryKey> sub;
    EXPECT_EQ(sw->OpenSubKey("Murello", sub), kErrorFileNotFound);
    EXPECT_EQ(sub, nullptr);
    ASSERT_EQ(sw->CreateSubKey("Murello", sub), kErrorSuccess);
    const std::uint8_t raw[] = {1, 2, 3};
    ASSERT_EQ(sub->SetValue("Raw", 9, raw, 3), kErrorSuccess);
    // Two of the three bytes this time: the old third byte must not survive.
    ASSERT_EQ(sub->SetValue("Raw", 9, raw, 2), kErrorSuccess);  // replaces

    EXPECT_TRUE(hive.HasKey("Software\\Murello"));
    const auto v = hive.Get("Software\\Murello", "raw");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (MemoryHive::Value{9, {1, 2}}));
    const auto all = hive.AllValues();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].keyPath, "Software\\Murello");
    // Both calls are logged, though they leave one value; creating the key adds no write.
    EXPECT_EQ(hive.Writes().size(), 2u);
}

TEST(MemoryHive, FailuresCanBeArranged) {
    MemoryHive hive;
    hive.SetString("Control Panel\\desktop", "Wallpaper", "x");
    hive.FailOpen("Control Panel\\Desktop");
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(hive.OpenKey("Control Panel\\desktop", key), kErrorAccessDenied);
    ASSERT_EQ(hive.OpenKey("Control Panel", key), kErrorSuccess);
    std::unique_ptr<RegistryKey> sub;
    // The arranged refusal also covers creating, although the key exists, and it ignores case as
    // names do.
    EXPECT_EQ(key->CreateSubKey("desktop", sub), kErrorAccessDenied);

    hive.RemoveKey("Software");
    EXPECT_EQ(hive.OpenKey("Software", key), kErrorFileNotFound);

    hive.CreateKey("Software");
    ASSERT_EQ(hive.OpenKey("Software", key), kErrorSuccess);
    // Takes effect on the key opened just before, not only on keys opened later.
    hive.FailWrites(true);
    const std::uint8_t b = 0;
    EXPECT_EQ(key->SetValue("v", kRegBinary, &b, 1), kErrorAccessDenied);
    EXPECT_FALSE(hive.Get("Software", "v"));
}

// The engine's worker writes the desktop key while the user-interface thread reads it.
TEST(MemoryHive, KeysMayBeUsedFromSeveralThreads) {
    MemoryHive hive;
    hive.CreateKey("Control Panel\\desktop");
    auto work = [&hive](std::uint8_t b) {
        for (int i = 0; i < 200; ++i) {
            std::unique_ptr<RegistryKey> key;
            // A failed ASSERT leaves only this lambda, which must return void for it to compile;
            // the other thread runs on.
            ASSERT_EQ(hive.OpenKey("Control Panel\\desktop", key), kErrorSuccess);
            const std::uint8_t data[2] = {b, 0};
            EXPECT_EQ(key->SetValue("TileWallpaper", kRegSz, data, 2), kErrorSuccess);
            std::uint32_t size = 0;
            EXPECT_EQ(key->QueryValue("TileWallpaper", nullptr, nullptr, &size), kErrorSuccess);
            // Both threads store two bytes, so the size holds whichever wrote last; the character
            // itself could be either.
            EXPECT_EQ(size, 2u);
            // Walks the whole hive while the other thread may be writing to it.
            hive.AllValues();
        }
    };
    std::thread a(work, '0');
    std::thread b(work, '1');
    a.join();
    b.join();
    // Two threads of 200 writes each, with none lost.
    EXPECT_EQ(hive.Writes().size(), 400u);
}

}  // namespace
}  // namespace murello
