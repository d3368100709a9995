// Shortcuts through the shell's own link object, with paths outside the ANSI code page, and the
// Startup folder entry made of them.
#include "platform/win32/base/ComShellLinks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/win32/base/StartupAutoRunStore.h"
#include "tests/win32/Win32Fixtures.h"

namespace murello::win32 {
namespace {

using testing::kMixedText;
using testing::TempFolder;

// The shortcuts are checked by a round trip: CreateShortcut writes a link file and ResolveShortcut
// reads it again. The text given to ResolveShortcut is both input and output: the link's path goes
// in, and the target, or nothing on failure, comes out, so the tests fill it again before another
// call. The autostart tests put two temporary folders in the place of the current and the old
// Startup folder. Touch makes a small file for a link to point at.
void Touch(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

TEST(ComShellLinks, AShortcutWrittenResolvesToItsTargetWhateverTheCharacters) {
    TempFolder folder;
    const std::string target = folder.Utf8Path() + "\\" + kMixedText + ".jpg";
    Touch(std::filesystem::path(Wide(target)));
    ComShellLinks links;
    links.CreateShortcut(target, folder.Utf8Path(), kMixedText + ".lnk");
    std::string buffer = folder.Utf8Path() + "\\" + kMixedText + ".lnk";
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(Wide(buffer))));
    links.ResolveShortcut(buffer);
    EXPECT_EQ(buffer, target);

    // Written again over the old one, this time from another thread (COM is the call's own).
    const std::string other = folder.Utf8Path() + "\\other.bmp";
    Touch(std::filesystem::path(Wide(other)));
    // Joined at once, so the two threads do not overlap. The new thread has made no COM setup of
    // its own, which shows that the call brings what it needs.
    std::thread([&] { links.CreateShortcut(other, folder.Utf8Path(), kMixedText + ".lnk"); }).join();
    buffer = folder.Utf8Path() + "\\" + kMixedText + ".lnk";
    links.ResolveShortcut(buffer);
    EXPECT_EQ(buffer, other);
}

// Two kinds of failure, a file with the wrong content and a file that is missing, both have to
// clear the text, so a caller cannot take the link's own path for a target.
TEST(ComShellLinks, WhatIsNoShortcutResolvesToNothing) {
    TempFolder folder;
    const std::filesystem::path fake = folder.path() / L"fake.lnk";
    std::ofstream(fake) << "not a shortcut at all";
    ComShellLinks links;
    std::string buffer = Utf8(fake.wstring());
    links.ResolveShortcut(buffer);
    EXPECT_EQ(buffer, "");
    buffer = folder.Utf8Path() + "\\missing.lnk";
    links.ResolveShortcut(buffer);
    EXPECT_EQ(buffer, "");
}

// The folder ends in a backslash already, and the name must still land inside it.
TEST(ComShellLinks, AFolderWithATrailingSeparatorStillGetsTheShortcut) {
    TempFolder folder;
    ComShellLinks links;
    links.CreateShortcut("C:\\windows\\notepad.exe", folder.Utf8Path() + "\\", "x.lnk");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / L"x.lnk"));
}

TEST(StartupAutoRun, TheEntryIsMadeInTheStartupFolderAndRemovedFromBothPlaces) {
    TempFolder startup;
    TempFolder old;
    ComShellLinks links;
    StartupAutoRunStore store(links, startup.Utf8Path(), old.Utf8Path());
    const std::string exe = "C:\\Program Files\\Murello\\Murello.exe";
    EXPECT_EQ(store.EntryPath(), startup.Utf8Path() + "\\Murello.lnk");
    EXPECT_FALSE(store.Exists());
    ASSERT_TRUE(store.Create(exe));
    std::string buffer = store.EntryPath();
    links.ResolveShortcut(buffer);
    EXPECT_EQ(buffer, exe);
    // Create writes to the current folder alone; the old one is just looked at and cleaned up.
    EXPECT_FALSE(std::filesystem::exists(old.path() / L"Murello.lnk"));

    // A shortcut an earlier version left in the old place alone still counts, and goes with the entry.
    std::filesystem::remove(startup.path() / L"Murello.lnk");
    // With the current entry deleted by hand, the old folder is the one place left that can make
    // Exists true.
    links.CreateShortcut(exe, old.Utf8Path(), "Murello.lnk");
    EXPECT_TRUE(store.Exists());
    EXPECT_TRUE(store.Remove());
    EXPECT_FALSE(std::filesystem::exists(old.path() / L"Murello.lnk"));
    EXPECT_FALSE(store.Exists());
}

TEST(StartupAutoRun, AMissingStartupFolderIsNotMade) {
    TempFolder base;
    ComShellLinks links;
    StartupAutoRunStore store(links, base.Utf8Path() + "\\missing", "");
    // The folder above the link is missing, so Create has to report failure instead of making it.
    EXPECT_FALSE(store.Create("C:\\Murello.exe"));
    EXPECT_FALSE(std::filesystem::exists(base.path() / L"missing"));
}

}  // namespace
}  // namespace murello::win32
