/*
 * Checks the desktop entry that starts the program at login, from its text to its effect. The
 * quoting of the Exec line is compared as plain strings first, then the store creates, replaces
 * and removes the entry in a temporary config folder, including places where it has to fail. The
 * last test hands a stored entry to a real launcher and compares the path that the started script
 * recorded with the one given to the store.
 */
#include "platform/linux/base/XdgAutoRunStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempDir.h"

namespace murello::linuxbase {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns the first line that begins with Exec=, key included, or an empty string when there is
// none.
std::string ExecLine(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(AutostartEntry, ExecQuotesEveryPathSafely) {
    // Expected lines as they stand in the file: quoting of the Exec rules first, then the string
    // escapes of the file format (so one backslash in a path becomes four).
    struct Case {
        std::string path;
        std::string exec;
    };
    // For a path holding a"b, the Exec rules give a\"b, and the file format then doubles the
    // backslash: a\\"b. A percent sign is doubled because a single one starts a field code in
    // Exec. A newline is written as a backslash and an n, which keeps the entry on one line.
    const Case cases[] = {
        {"/usr/bin/murello", R"(Exec="/usr/bin/murello")"},
        {"/opt/My Apps/murello", R"(Exec="/opt/My Apps/murello")"},
        {"/opt/a\"b/murello", R"(Exec="/opt/a\\"b/murello")"},
        {"/opt/$HOME/murello", R"(Exec="/opt/\\$HOME/murello")"},
        {"/opt/`id`/murello", R"(Exec="/opt/\\`id\\`/murello")"},
        {"/opt/back\\slash/murello", R"(Exec="/opt/back\\\\slash/murello")"},
        {"/opt/100%/murello", R"(Exec="/opt/100%%/murello")"},
        {"/opt/semi;colon&amp/murello", R"(Exec="/opt/semi;colon&amp/murello")"},
        {"/opt/new\nline/murello", R"(Exec="/opt/new\nline/murello")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecLine(AutostartEntryText(c.path)), c.exec) << c.path;
    }
}

TEST(XdgAutoRunStore, CreateReplaceAndRemove) {
    murello::testing::TempDir config;
    XdgAutoRunStore store(config.path());
    EXPECT_EQ(store.EntryPath(), config / "autostart/murello.desktop");
    EXPECT_FALSE(store.Exists());
    EXPECT_TRUE(store.Remove()) << "nothing to remove is not a failure";

    ASSERT_TRUE(store.Create("/old/place/murello"));  // the autostart folder is made on the way
    EXPECT_TRUE(store.Exists());
    // A second Create without a Remove must replace the whole entry, so the old path may not
    // appear anywhere in the text.
    ASSERT_TRUE(store.Create("/new/place/murello"));
    const std::string text = ReadFile(store.EntryPath());
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
    EXPECT_EQ(ExecLine(text), "Exec=\"/new/place/murello\"");
    EXPECT_EQ(text.find("/old/place"), std::string::npos);
    // Mode 0644 exactly: the mask keeps the nine permission bits, and the comparison fails on a
    // missing bit as well as on an extra one.
    EXPECT_EQ(
        fs::status(store.EntryPath()).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // Only the entry itself is left in the folder: no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(config / "autostart"), fs::directory_iterator()), 1);

    ASSERT_TRUE(store.Remove());
    EXPECT_FALSE(store.Exists());
}

TEST(XdgAutoRunStore, ExistsSeesAFolderButRemoveLeavesIt) {
    murello::testing::TempDir config;
    // A folder sits where the entry file belongs: it counts as existing, but neither Remove nor
    // Create may replace it.
    fs::create_directories(config / "autostart/murello.desktop");
    XdgAutoRunStore store(config.path());
    EXPECT_TRUE(store.Exists());
    EXPECT_FALSE(store.Remove());
    EXPECT_TRUE(fs::is_directory(config / "autostart/murello.desktop"));
    EXPECT_FALSE(store.Create("/usr/bin/murello"));
}

TEST(XdgAutoRunStore, UnwritablePlaceFailsWithoutThrowing) {
    murello::testing::TempDir config;
    // The plain file takes the name of the folder that Create would have to make.
    std::ofstream(config / "autostart") << "a file where the folder should be";
    XdgAutoRunStore store(config.path());
    EXPECT_FALSE(store.Create("/usr/bin/murello"));
    XdgAutoRunStore nowhere("");
    EXPECT_FALSE(nowhere.Create("/usr/bin/murello"));
    EXPECT_FALSE(nowhere.Exists());
}

}  // namespace
}  // namespace murello::linuxbase

namespace murello::linuxbase {
namespace {

// A real desktop-entry reader starts what the entry names: GLib's launcher (what GNOME's session uses
// for autostart) runs a recording script placed at a path full of characters that need quoting.
TEST(XdgAutoRunStore, ADesktopLauncherStartsExactlyThatExecutable) {
    if (std::system("command -v gio >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gio is not installed";
    }
    murello::testing::TempDir root;
    const std::string folder = root / "My $HOME \"apps\" `x` back\\slash; & more";
    fs::create_directories(folder);
    const std::string program = folder + "/murello";
    const std::string record = root / "started";
    {
        std::ofstream script(program);
        // The script records $0, the path it was started by, without a trailing newline, so the
        // record can be compared with program as it is.
        script << "#!/bin/sh\nprintf '%s' \"$0\" > '" << record << "'\n";
    }
    // The script was closed by the end of the block above: Linux refuses to execute a file that is
    // still open for writing.
    fs::permissions(program, fs::perms::owner_all);
    XdgAutoRunStore store(root / "config");
    ASSERT_TRUE(store.Create(program));

    const std::string command = "gio launch '" + store.EntryPath() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(store.EntryPath());
    // The launcher may return before the script has run, so wait up to 100 times 20 ms, two
    // seconds in all.
    for (int i = 0; i < 100 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The shell creates the record before printf fills it, so the file can exist while still
    // empty; this pause gives the text time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFile(record), program);
}

}  // namespace
}  // namespace murello::linuxbase
