#include "platform/linux/profile/ProfileFileHive.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings/ProfileStore.h"
#include "settings/RegFile.h"
#include "settings/RotationSettingsStore.h"

namespace murello::linuxprofile {
namespace {

namespace fs = std::filesystem;

// Made up of the company and application names that Profile sets plus the section "Settings";
// these have to change together, or the lookups in the parsed file find nothing.
constexpr const char* kSettingsKey = "HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings";

class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        // A relative TMPDIR is passed over, so the paths do not depend on the working directory.
        std::string tmpl =
            std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/murello-profile-XXXXXX";
        if (::mkdtemp(tmpl.data()) != nullptr) {
            path_ = tmpl;
        }
    }
    ~TempDir() {
        std::error_code ec;
        // A folder without write permission could not be emptied, so the owner's rights come back
        // first. Errors go into ec, because an exception leaving a destructor would end the
        // program.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A missing or unreadable file gives an empty string, so a failed read shows up in the comparison
// that follows.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rewrites the file in place and does not create folders: tests that call it before any profile
// write make the parent folder first.
void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// What the hive says, line by line.
struct SaidLines : Diagnostics {
    void Say(const std::string& line) override { lines.push_back(line); }
    std::size_t Count(std::string_view part) const {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [part](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::vector<std::string> lines;
};

struct Profile {
    explicit Profile(const fs::path& file, Diagnostics* said = nullptr) : hive(file.string(), said) {
        store.SetApplicationName("murello");
        store.SetRegistryKey("Murello");
    }
    ProfileFileHive hive;
    ProfileStore store{hive};
};

// Built anew for each test. file is computed from dir, so dir has to come first. The "Murello"
// folder is not there at the start, which makes the first write create it.
class ProfileFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path file = dir.path() / "Murello" / "murello.reg";
};

// The arguments are the application name, the configured base folder and the home folder. A base
// folder that is empty, relative or null gives way to .config under home, and with neither there
// is no path.
TEST(ProfileFilePath, FollowsTheBaseDirectoryRules) {
    EXPECT_EQ(ProfileFilePath("murello", "/x/conf", "/home/me"), "/x/conf/Murello/murello.reg");
    EXPECT_EQ(ProfileFilePath("murello", "/x/conf/", "/home/me"), "/x/conf/Murello/murello.reg");
    EXPECT_EQ(ProfileFilePath("murello", "", "/home/me"), "/home/me/.config/Murello/murello.reg");
    EXPECT_EQ(ProfileFilePath("murello", "relative", "/home/me"), "/home/me/.config/Murello/murello.reg");
    EXPECT_EQ(ProfileFilePath("other", nullptr, "/home/me"), "/home/me/.config/Murello/other.reg");
    EXPECT_EQ(ProfileFilePath("murello", nullptr, nullptr), "");
}

TEST_F(ProfileFileTest, FirstStartWritesTheSettingsInTheDocumentedFormat) {
    Profile p(file);
    RotationSettings s;
    // Holds quotes and a backslash, the two characters a .reg string has to escape.
    s.StartPath = "/home/me/Pictures \"2024\"\\x";
    // Nothing is stored yet, so every field is a default, with the folder passed in as the start
    // path. The 10 is the minutes, written below as dword:0000000a because the format counts in
    // hexadecimal.
    EXPECT_EQ(LoadRotationSettings(p.store, "/home/me/Pictures"),
              (RotationSettings{0, 0, "/home/me/Pictures", 0, 1, 10, 0}));
    SaveRotationSettings(p.store, s);
    const std::string text = ReadFile(file);
    // rfind from position 0 can match at the very start and nowhere else, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n"
                        "\"IncludeSubflders\"=dword:00000000\n"
                        "\"AutoRun\"=dword:00000001\n"
                        "\"Minute\"=dword:0000000a\n"
                        "\"Hour\"=dword:00000000\n"
                        "\"StartPath\"=\"/home/me/Pictures \\\"2024\\\"\\\\x\"\n"
                        "\"Layout\"=dword:00000000\n"
                        "\"Seconds\"=dword:00000000\n"),
              std::string::npos)
        << text;
    // A new profile is readable and writable by its owner alone.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    Profile again(file);
    // Another default folder is passed so that the saved start path can only have come from the
    // file.
    EXPECT_EQ(LoadRotationSettings(again.store, "/elsewhere"), s);
}

// A snapshot is one reading of the file (the settings load parses it once, not once per value); what
// it creates or writes goes to the file as it is then.
TEST_F(ProfileFileTest, ASnapshotReadsTheFileOnceAndWritesToTheFile) {
    Profile p(file);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 5));
    ProfileStore snapshot = p.store.Snapshot();
    std::string text = ReadFile(file);
    // Both texts are 14 characters long, so the rest of the file stays as it was.
    text.replace(text.find("dword:00000005"), 14, "dword:00000007");
    WriteFile(file, text);
    // The snapshot still answers from its one reading, while the store reads the file again and
    // sees the edit.
    EXPECT_EQ(snapshot.GetProfileInt("Settings", "Minute", 10), 5u);
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 7u);

    ASSERT_TRUE(snapshot.WriteProfileInt("Settings", "Hour", 2));
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Hour", 0), 2u);
    // The snapshot still holds Minute as 5. Its write of Hour must not carry that old value back
    // into the file.
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 7u);
    // The default -1 comes back as an unsigned number. Asking in a section that does not exist
    // also creates its key, which the next check finds in the file.
    EXPECT_EQ(snapshot.GetProfileInt("Store", "NeedStore", -1), 0xffffffffu);
    EXPECT_NE(ReadFile(file).find("[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Store]"),
              std::string::npos);
}

// A write batch changes the file once, at Commit, with everything it holds (keys it created included),
// over what others wrote meanwhile; a commit that cannot write says so and changes nothing.
TEST_F(ProfileFileTest, AWriteBatchChangesTheFileOnceAtCommit) {
    Profile p(file);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 5));
    const std::string before = ReadFile(file);
    ProfileStore batch = p.store.WriteBatch();
    EXPECT_TRUE(batch.WriteProfileInt("Settings", "Hour", 2));
    EXPECT_TRUE(batch.WriteProfileString("Store", "Wallpaper", "/a.bmp"));
    EXPECT_EQ(ReadFile(file), before);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Seconds", 9));  // another writer meanwhile
    // The inode number tells whether the file was replaced. The new file is made while the old one
    // still exists, so their numbers differ after a write, and an unchanged number means that
    // nothing was written.
    const auto inode = [this] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto inodeBefore = inode();
    EXPECT_TRUE(batch.Commit());
    EXPECT_NE(inode(), inodeBefore);  // replaced as a whole
    // Hour comes from the batch, Seconds from the other writer and Minute from before both: the
    // commit merges into the file as it is now, not as it was when the batch began.
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Hour", 0), 2u);
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Seconds", 0), 9u);
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 5u);
    EXPECT_EQ(p.store.ReadProfileString("Store", "Wallpaper"), "/a.bmp");
    const auto inodeAfter = inode();
    EXPECT_TRUE(batch.Commit());  // nothing held any more: no change
    EXPECT_EQ(inode(), inodeAfter);

    // The file gone and a folder in its place by the time of the commit.
    ProfileStore failing = p.store.WriteBatch();
    EXPECT_TRUE(failing.WriteProfileInt("Settings", "Hour", 3));
    fs::remove(file);
    // The folder has something in it, so the check after the failed commit also shows that nothing
    // was cleared away to make room.
    fs::create_directories(file / "inside");
    EXPECT_FALSE(failing.Commit());
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST_F(ProfileFileTest, EditsMadeMeanwhileAreSeenAndKept) {
    Profile p(file);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 5));
    // Someone edits the file by hand, in CRLF with a BOM, adding foreign content.
    const std::string edited =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "; my notes\r\n"
        "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\r\n"
        "\"Minute\"=dword:00000007\r\n"
        "\"Mine\"=hex(2):25,00,48,00,00,00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Someone\\Else]\r\n"
        "\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n";
    WriteFile(file, edited);
    // The profile was opened before the edit and still sees it.
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 7u);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 8));
    std::string expected = edited;
    // The whole file is compared: apart from the one value, the BOM, the CRLF line ends, the note,
    // the value of another type and the foreign key must come back byte for byte.
    expected.replace(expected.find("dword:00000007"), 14, "dword:00000008");
    EXPECT_EQ(ReadFile(file), expected);
}

// Dotfiles kept elsewhere and linked in: a write goes through the link and the link stays.
TEST_F(ProfileFileTest, AProfileThatIsALinkStaysALink) {
    const fs::path kept = dir.path() / "dotfiles" / "murello.reg";
    fs::create_directories(kept.parent_path());
    fs::create_directories(file.parent_path());
    {
        Profile first(kept);
        ASSERT_TRUE(first.store.WriteProfileInt("Settings", "Hour", 3));
    }
    // A relative target counts from the link's own folder, so ".." leads from Murello up to the
    // temporary folder.
    fs::create_symlink(fs::path("..") / "dotfiles" / "murello.reg", file);  // relative, as stow makes them
    {
        Profile p(file);
        EXPECT_EQ(p.store.GetProfileInt("Settings", "Hour", 0), 3u);
        // Renaming a new file over the link would replace the link itself, so the write has to
        // find the target and replace that one.
        ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 4));
    }
    EXPECT_TRUE(fs::is_symlink(file));
    // Opening the target directly shows that the new value landed there, next to the old one.
    Profile again(kept);
    EXPECT_EQ(again.store.GetProfileInt("Settings", "Hour", 0), 3u);
    EXPECT_EQ(again.store.GetProfileInt("Settings", "Minute", 0), 4u);

    // A link that leads nowhere yet names the file to make.
    const fs::path dangling = dir.path() / "Murello" / "other.reg";
    fs::create_symlink(dir.path() / "dotfiles" / "other.reg", dangling);
    {
        Profile p(dangling);
        ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 6));
    }
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "dotfiles" / "other.reg"));
}

TEST_F(ProfileFileTest, AFileThatIsNotAProfileIsKeptAside) {
    fs::create_directories(file.parent_path());
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    const std::string garbage("\x00\x13garbage, not a profile\n", 25);
    WriteFile(file, garbage);
    // The first name for a file set aside is taken, so the damaged one must go to ".bad.2" and the
    // older copy stay as it is.
    WriteFile(file.string() + ".bad", "an older one");
    Profile p(file);
    EXPECT_EQ(LoadRotationSettings(p.store, "/pics"), (RotationSettings{0, 0, "/pics", 0, 1, 10, 0}));
    EXPECT_EQ(ReadFile(file.string() + ".bad"), "an older one");
    EXPECT_EQ(ReadFile(file.string() + ".bad.2"), garbage);
    // With the damaged file out of the way a new profile starts, and writing to it leaves the copy
    // alone.
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Hour", 2));
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Hour", 0), 2u);
    EXPECT_EQ(ReadFile(file.string() + ".bad.2"), garbage);
}

TEST_F(ProfileFileTest, DamagedLinesGiveDefaultsForTheirValuesOnly) {
    fs::create_directories(file.parent_path());
    WriteFile(
        file,
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n"
        "\"Minute\"=dword:0000001e\n\"Hour\"=\"unterminated\n\"Layout\"=dword:00000002\n\"Seconds\"=dword:0");
    Profile p(file);
    // Minute (1e is 30) and Layout (2) are read from between the damaged lines; Hour, with its
    // open quote, and Seconds, cut off at the end of the file, fall back to 0.
    EXPECT_EQ(LoadRotationSettings(p.store, "/pics"), (RotationSettings{0, 2, "/pics", 0, 1, 30, 0}));
    // The header is right, so the file counts as a profile and is not moved away.
    EXPECT_FALSE(fs::exists(file.string() + ".bad"));
    // Saving over damaged lines has to leave values that read back, not a second entry hidden
    // behind the broken one.
    SaveRotationSettings(p.store, RotationSettings{4, 2, "/pics", 0, 1, 30, 3});
    Profile again(file);
    EXPECT_EQ(LoadRotationSettings(again.store, "/x"), (RotationSettings{4, 2, "/pics", 0, 1, 30, 3}));
}

TEST_F(ProfileFileTest, AFolderThatCannotBeMadeGivesDefaultsAndReportedFailures) {
    // A plain file where the folder should be: even root cannot create the profile there.
    WriteFile(dir.path() / "blocker", "x");
    // Two folders are missing below a plain file, so creating them fails for any user.
    Profile p(dir.path() / "blocker" / "Murello" / "murello.reg");
    EXPECT_EQ(LoadRotationSettings(p.store, "/pics"), (RotationSettings{0, 0, "/pics", 0, 1, 10, 0}));
    EXPECT_FALSE(p.store.WriteProfileInt("Settings", "Minute", 1));
    EXPECT_FALSE(p.store.WriteProfileString("Settings", "StartPath", "/x"));
    SaveRotationSettings(p.store, RotationSettings{});  // no crash, nothing to report
    EXPECT_EQ(ReadFile(dir.path() / "blocker"), "x");
}

TEST_F(ProfileFileTest, AProfileThatCannotBeReadIsNeverOverwritten) {
    fs::create_directories(file / "inside");  // a folder in the file's place
    Profile p(file);
    // A failed read gives the caller's default, just as a missing value does.
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 10u);
    // Writing needs the old content to merge into. A missing file may be taken as empty, but one
    // that is there and cannot be read may not, or its content would be lost.
    EXPECT_FALSE(p.store.WriteProfileInt("Settings", "Minute", 1));
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

// Whatever is in the profile's place, nothing blocks and nothing is lost: the defaults apply, the cause
// is said once however often the profile is looked at, and a file too large to be a profile is set
// aside unread.
TEST_F(ProfileFileTest, WhatCannotBeAProfileIsNeverReadAndSaidOnce) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* said;
        bool setAside;  // a new profile begins, the old file kept as .bad
    };
    const std::vector<Case> cases = {
        {"a pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "is a pipe", false},
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }, "is a folder", false},
        {"a loop of links",
         [](const fs::path& f) {
             fs::create_symlink(f.filename().string() + ".2", f);
             fs::create_symlink(f.filename(), f.string() + ".2");
         },
         "is a loop of links", false},
        {"too large",
         [](const fs::path& f) {
             WriteFile(f, "Windows Registry Editor Version 5.00\n\n");
             fs::resize_file(f, kMaxProfileBytes + 1);  // sparse: costs no disk
         },
         "is larger than 64 MB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        const fs::path f = here.path() / "Murello" / "murello.reg";
        fs::create_directories(f.parent_path());
        c.make(f);
        SaidLines said;
        Profile p(f, &said);
        EXPECT_EQ(LoadRotationSettings(p.store, "/pics"), (RotationSettings{0, 0, "/pics", 0, 1, 10, 0}));
        EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 10u);
        EXPECT_EQ(said.Count(c.said), 1u);
        EXPECT_EQ(said.lines.size(), 1u) << said.lines.back();
        std::string why;
        EXPECT_EQ(p.hive.Readable(&why), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(fs::file_size(f.string() + ".bad"), kMaxProfileBytes + 1);
            ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 3));
            EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 3u);
            continue;
        }
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
        EXPECT_FALSE(p.store.WriteProfileInt("Settings", "Minute", 3));
        EXPECT_EQ(said.lines.size(), 1u) << said.lines.back();
        EXPECT_FALSE(fs::exists(f.string() + ".bad"));
    }
    // The pipe and the folder are still what they were.
    TempDir here;
    const fs::path f = here.path() / "murello.reg";
    ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
    {
        Profile p(f);
        p.store.WriteProfileInt("Settings", "Minute", 3);
    }
    EXPECT_EQ(fs::status(f).type(), fs::file_type::fifo);
}

// A link in our own folder may lead anywhere (a dotfile manager's tree): a profile there is written
// through the link, beside itself; a file there that is no profile is the user's, left as it is.
TEST_F(ProfileFileTest, ALinkToAFileElsewhereThatIsNoProfileIsLeftAsItIs) {
    const fs::path elsewhere = dir.path() / "someone" / "notes.txt";
    fs::create_directories(elsewhere.parent_path());
    fs::create_directories(file.parent_path());
    WriteFile(elsewhere, "my notes, not a profile\n");
    fs::create_symlink(elsewhere, file);
    SaidLines said;
    {
        Profile p(file, &said);
        EXPECT_EQ(LoadRotationSettings(p.store, "/pics"), (RotationSettings{0, 0, "/pics", 0, 1, 10, 0}));
        EXPECT_FALSE(p.store.WriteProfileInt("Settings", "Minute", 3));
        SaveRotationSettings(p.store, RotationSettings{});
    }
    EXPECT_EQ(ReadFile(elsewhere), "my notes, not a profile\n");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(said.Count("leads to " + elsewhere.string()), 1u);
    EXPECT_EQ(said.lines.size(), 1u);
    for (const auto& entry : fs::directory_iterator(elsewhere.parent_path())) {
        EXPECT_EQ(entry.path(), elsewhere) << "made beside someone else's file";
    }

    // Once it leads to a profile, it is written through, and the lock stays in our own folder.
    fs::remove(elsewhere);
    Profile p(file, &said);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 4));
    EXPECT_NE(ReadFile(elsewhere).find("\"Minute\"=dword:00000004"), std::string::npos);
    EXPECT_TRUE(fs::exists(file.string() + ".lock"));
    EXPECT_FALSE(fs::exists(elsewhere.string() + ".lock"));
}

// Bytes this process has read from files so far.
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A large profile is read once for all the looks of a start (settings, options, the backup's checks),
// and again only when it changed or the watch said so.
TEST_F(ProfileFileTest, AProfileIsReadAgainOnlyWhenItChanged) {
    fs::create_directories(file.parent_path());
    std::string text = "Windows Registry Editor Version 5.00\n\n[" + std::string(kSettingsKey) +
                       "]\n\"Minute\"=dword:00000005\n\n";
    for (int key = 0; text.size() < 2u << 20; ++key) {
        text += "[HKEY_CURRENT_USER\\Software\\Other\\Key" + std::to_string(key) + "]\n\"V\"=\"" +
                std::string(60, 'x') + "\"\n\n";
    }
    WriteFile(file, text);
    const std::uint64_t size = text.size();
    Profile p(file);
    const std::uint64_t before = BytesRead();
    EXPECT_EQ(LoadRotationSettings(p.store, "/pics").Minute, 5);
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(p.store.PeekProfileInt("Options", "Paused"));
        EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 5u);
    }
    const std::uint64_t once = BytesRead() - before;
    EXPECT_GE(once, size);
    EXPECT_LT(once, 2 * size);

    // Our own write is not read back.
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 6));
    const std::uint64_t written = BytesRead();
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 6u);
    EXPECT_LT(BytesRead() - written, size);

    // Edited by another: read again at the next look.
    std::string edited = ReadFile(file);
    edited.replace(edited.find("dword:00000006"), 14, "dword:00000011");
    WriteFile(file, edited + "\n");
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 17u);
    // The watch's word: read again even though nothing seems to have changed.
    const std::uint64_t told = BytesRead();
    p.hive.Forget();
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 17u);
    EXPECT_GE(BytesRead() - told, size);
}

TEST_F(ProfileFileTest, StaleTemporaryFilesAreRemovedAtStart) {
    fs::create_directories(file.parent_path());
    // What a writer that was killed before its rename leaves behind.
    WriteFile(file.string() + ".tmp.Ab12Cd", "half a profile");
    WriteFile(file.parent_path() / "other.reg.tmp.Ab12Cd", "not ours");
    // Opening the profile does the clearing. It goes by the profile's own file name plus ".tmp.",
    // so another profile's temporary file, perhaps in use at that moment, is left alone.
    Profile p(file);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp.Ab12Cd"));
    EXPECT_TRUE(fs::exists(file.parent_path() / "other.reg.tmp.Ab12Cd"));
}

TEST_F(ProfileFileTest, KeysFollowTheRegistrysRules) {
    ProfileFileHive hive(file.string());
    std::unique_ptr<RegistryKey> key;
    // Opening alone must not create the file; that takes a change, such as CreateSubKey below.
    ASSERT_EQ(hive.OpenKey("Software", key), kErrorSuccess);  // always there, file or not
    EXPECT_FALSE(fs::exists(file));
    std::unique_ptr<RegistryKey> sub;
    EXPECT_EQ(key->OpenSubKey("Murello", sub), kErrorFileNotFound);
    ASSERT_EQ(key->CreateSubKey("Murello", sub), kErrorSuccess);
    EXPECT_TRUE(fs::exists(file));  // a created key lasts, empty or not
    // Key names match whatever their case, and so do value names: "Five" is read back as "five"
    // below.
    ASSERT_EQ(key->OpenSubKey("MURELLO", sub), kErrorSuccess);

    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    // The type is a label only: five bytes under a dword type are kept as given, not cut to four.
    ASSERT_EQ(sub->SetValue("Five", kRegDword, bytes, 5), kErrorSuccess);
    std::uint8_t four[4];
    std::uint32_t size = 4;
    // A buffer that is too small is an error, but size is still set to the 5 bytes needed.
    EXPECT_EQ(sub->QueryValue("five", nullptr, four, &size), kErrorMoreData);
    EXPECT_EQ(size, 5u);
    std::uint32_t type = 0;
    size = 0;
    // Without a buffer the call just reports type and size, and succeeds even though size came in
    // as 0.
    ASSERT_EQ(sub->QueryValue("Five", &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegDword);
    EXPECT_EQ(size, 5u);
    // The file holds one value per line, so a line break in a name cannot be stored.
    EXPECT_EQ(sub->SetValue("bad\nname", kRegDword, bytes, 4), kErrorInvalidParameter);
    EXPECT_EQ(hive.OpenKey("Control Panel\\desktop", key), kErrorFileNotFound);
}

int WaitFor(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait before the child has ended; it is then taken up again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A child process running body; killed and reaped when the guard goes, whatever the test did.
class Child {
  public:
    template <class F>
    explicit Child(F body) : pid_(::fork()) {
        // The child must not return into the test, where it would go on as a second copy of the
        // test program. _exit also skips exit handlers and the output buffers inherited from the
        // parent.
        if (pid_ == 0) {
            body();
            ::_exit(0);
        }
    }
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // The moved-from guard gets -1, so one guard alone kills and reaps the process. The vector of
    // writers needs this when it grows.
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

    // Waits for it to end by itself; returns the wait status.
    int Wait() { return pid_ > 0 ? WaitFor(std::exchange(pid_, -1)) : -1; }
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            // Reaps the process and sets pid_ to -1, so that a second Kill, such as the
            // destructor's, does not reach an unrelated process that was given the same number.
            Wait();
        }
    }
    // False when fork failed and returned -1.
    bool Started() const { return pid_ > 0; }

  private:
    pid_t pid_;
};

TEST_F(ProfileFileTest, AWriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    Profile p(file);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 1));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // A mode other than the 0600 of a new profile, so that the check below can tell a kept mode
    // from a default one.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 2));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A new file took the old one's name: never rewritten in place, where a crash would leave half.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);  // the user's choice of mode is kept
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        const std::string name = e.path().filename().string();
        // The lock file may stay between writes; a temporary file may not.
        EXPECT_TRUE(name == "murello.reg" || name == "murello.reg.lock") << name;
    }
}

// Three processes write 15 values each, W0_0 to W2_14, into the same section. Each write reads the
// file, changes it and replaces it, so without a lock between processes two could start from the
// same text and the later one would drop the other's value.
TEST_F(ProfileFileTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWriters = 3;
    constexpr int kValues = 15;
    std::vector<Child> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            Profile p(file);
            for (int i = 0; i < kValues; ++i) {
                // A failed expectation inside the child would not reach the parent's test result,
                // so the exit code carries it.
                if (!p.store.WriteProfileInt("Settings", "W" + std::to_string(w) + "_" + std::to_string(i),
                                             i)) {
                    ::_exit(1);
                }
            }
        });
        ASSERT_TRUE(writers.back().Started());
    }
    for (auto& writer : writers) {
        const int status = writer.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Profile p(file);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            // The default -1 differs from every stored value, so a lost one cannot pass.
            EXPECT_EQ(
                p.store.GetProfileInt("Settings", "W" + std::to_string(w) + "_" + std::to_string(i), -1),
                static_cast<std::uint32_t>(i));
        }
    }
}

// The text a writer stores at its n-th write: its length and content both follow from n.
std::string Payload(int n) {
    // For n = 1000 this is "1000:" and 31964 times "m", as 1000 leaves 12 on division by 13 and by
    // 26. Neighbouring writes differ in length and letter, so a file mixed from two of them is
    // noticed.
    return std::to_string(n) + ":" + std::string(20000 + (n % 13) * 997, static_cast<char>('a' + n % 26));
}

// The file as a reader finds it must be a whole profile whose "Blob" is one writer's whole payload.
int ExpectWholeProfile(const fs::path& file, int round) {
    const std::string text = ReadFile(file);
    const auto doc = ParseRegFile(text);
    EXPECT_TRUE(doc) << "round " << round;
    const RegData* blob = doc ? doc->Find(kSettingsKey, "Blob") : nullptr;
    EXPECT_NE(blob, nullptr) << "round " << round << ", file of " << text.size() << " bytes";
    if (blob == nullptr || blob->bytes.empty()) {
        return -1;
    }
    EXPECT_EQ(doc->BadLines(), 0u) << "round " << round;
    // A string value is stored with its closing zero byte, which is not part of the payload.
    const std::string value(blob->bytes.begin(), blob->bytes.end() - 1);
    // The number ends at the colon. From it the whole payload is built again and compared, so the
    // caller need not know which write it caught.
    const int n = std::atoi(value.c_str());
    EXPECT_EQ(value, Payload(n)) << "round " << round;
    return n;
}

TEST_F(ProfileFileTest, AWriterKilledMidWriteLeavesTheOldFileOrTheNew) {
    {
        Profile p(file);
        ASSERT_TRUE(p.store.WriteProfileString("Settings", "Blob", Payload(0)));
    }
    // A fixed seed gives the same delays on each run, though not the same moments in the writer's
    // work.
    std::mt19937 rng(12345);
    int next = 1;
    int writesSeen = 0;
    for (int round = 0; round < 30; ++round) {
        // The writer counts up from here, so a number of at least first in the file shows that
        // this round's writer got through.
        const int first = next;
        Child writer([&] {
            Profile p(file);
            for (int n = first;; ++n) {
                p.store.WriteProfileString("Settings", "Blob", Payload(n));
            }
        });
        ASSERT_TRUE(writer.Started());
        // Its first write landed (a slow build, a sanitizer, a loaded machine may take a while to get
        // there), so that the kill below meets it writing, not starting.
        const auto started = std::chrono::steady_clock::now();
        // Running out of time is no failure by itself: the round goes on, and the count after the
        // loop shows whether any writer ever wrote.
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
            const auto doc = ParseRegFile(ReadFile(file));
            const RegData* blob = doc ? doc->Find(kSettingsKey, "Blob") : nullptr;
            if (blob != nullptr && !blob->bytes.empty() &&
                std::atoi(std::string(blob->bytes.begin(), blob->bytes.end() - 1).c_str()) >= first) {
                break;
            }
        }
        // Read while it writes (a quick look at both ends, often), then kill it at a random moment.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1000 + rng() % 40000);
        // Lasts from 1 ms to just under 41 ms. Only the header and the closing quote are looked
        // at, since a full parse would leave fewer readings; an empty or cut file fails either
        // check.
        while (std::chrono::steady_clock::now() < until) {
            const std::string text = ReadFile(file);
            ASSERT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << "round " << round;
            ASSERT_TRUE(text.ends_with("\"\n"))
                << "round " << round << ", file of " << text.size() << " bytes";
        }
        writer.Kill();
        // After the kill the file holds either this writer's last finished write or an older one;
        // both are whole, and only the first counts as seen.
        if (ExpectWholeProfile(file, round) >= first) {
            ++writesSeen;
        }
        // Keeps the rounds' numbers apart as long as a writer makes fewer than 1000 writes in its
        // round.
        next += 1000;
        // A failed EXPECT in the helper does not stop this function, so the remaining rounds are
        // skipped here.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    EXPECT_GT(writesSeen, 0) << "the writer never got to write";
    // Whatever the kills left behind is cleared at the next start, and the profile still works.
    Profile p(file);
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(e.path().filename().string().find("murello.reg.tmp."), std::string::npos) << e.path();
    }
    // A profile set aside would mean that some start found a file it could not take for a profile.
    EXPECT_FALSE(fs::exists(file.string() + ".bad"));
    ASSERT_TRUE(p.store.WriteProfileInt("Settings", "Minute", 3));
    EXPECT_EQ(p.store.GetProfileInt("Settings", "Minute", 10), 3u);
}

}  // namespace
}  // namespace murello::linuxprofile
