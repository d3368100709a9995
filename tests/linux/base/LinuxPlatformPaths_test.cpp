/*
 * Checks how folder paths are found on Linux from the XDG variables, the user-dirs.dirs text and
 * the folders on disk. Environment values come from a fake lookup handed to LinuxPlatformPaths, so
 * no result depends on the account running the tests. The parser is tested on text alone, and the
 * start path on a temporary home where the file and the folders are really made.
 */
#include "platform/linux/base/LinuxPlatformPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TempDir.h"

namespace murello::linuxbase {
namespace {

namespace fs = std::filesystem;

// The lambda owns the map, so the lookup stays valid after this call returns. A name missing from
// the map gives nullopt, which differs from a variable set to an empty string.
EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

TEST(ParseUserDir, ReadsTheFileTheWayTheShellWould) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder und Fotos\"\n", "/home/u/Bilder und Fotos"},
        {"XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_PICTURES_DIR=\"/a\\\"b\"\n", "/a\"b"},
        {"# XDG_PICTURES_DIR=\"/commented\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"relative/dir\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=/unquoted\n", std::nullopt},
        {"XDG_PICTURES_DIRX=\"/other\"\n", std::nullopt},
        {"XDG_MUSIC_DIR=\"/music\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOMEX/p\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", "/second"},
        {"  XDG_PICTURES_DIR=\"/indented\"  \r\n", "/indented"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseUserDir(c.text, "XDG_PICTURES_DIR", "/home/u"), c.expected) << c.text;
    }
}

// A relative value counts as unset: XDG_DATA_HOME=relative gives the default under HOME, while the
// absolute /cfg is taken as it stands.
TEST(LinuxPlatformPaths, BaseDirectoriesIgnoreRelativeValues) {
    LinuxPlatformPaths paths(FakeEnv({{"HOME", "/home/u"},
                                      {"XDG_DATA_HOME", "relative"},
                                      {"XDG_CONFIG_HOME", "/cfg"},
                                      {"XDG_RUNTIME_DIR", "run"}}));
    EXPECT_EQ(paths.DataHome(), "/home/u/.local/share");
    EXPECT_EQ(paths.WallpaperFolder(), "/home/u/.local/share/Murello/Wallpaper");
    EXPECT_EQ(paths.ConfigHome(), "/cfg");
    EXPECT_EQ(paths.CacheHome(), "/home/u/.cache");
    // The runtime folder has no default under HOME, so the relative "run" leaves it empty.
    EXPECT_EQ(paths.RuntimeDir(), "");

    LinuxPlatformPaths custom(FakeEnv({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}}));
    EXPECT_EQ(custom.WallpaperFolder(), "/data/Murello/Wallpaper");
}

TEST(LinuxPlatformPaths, ExecutablePathIsThisProgram) {
    LinuxPlatformPaths paths(FakeEnv({}));
    const std::string exe = paths.ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::path(exe).is_absolute());
    // This is the file name of the test executable, so renaming that build target means changing
    // it here too.
    EXPECT_EQ(fs::path(exe).filename(), "murello_linux_base_tests");
}

class DefaultStartPathTest : public ::testing::Test {
  protected:
    murello::testing::TempDir home;
    // Declaration order matters: config is built from home, and paths from both.
    std::string config = home / ".config";
    LinuxPlatformPaths paths{FakeEnv({{"HOME", home.path()}, {"XDG_CONFIG_HOME", config}})};

    void WriteUserDirs(const std::string& text) {
        fs::create_directories(config);
        std::ofstream(config + "/user-dirs.dirs") << text;
    }
};

TEST_F(DefaultStartPathTest, PicturesDirFromUserDirs) {
    // Both folders exist, so Bilder can only have come from the file and not from the fallback.
    fs::create_directories(home / "Bilder");
    fs::create_directories(home / "Pictures");
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(paths.DefaultStartPath(), home / "Bilder");
}

TEST_F(DefaultStartPathTest, MissingUserDirFallsBackToHomePictures) {
    fs::create_directories(home / "Pictures");
    WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(paths.DefaultStartPath(), home / "Pictures");
}

TEST_F(DefaultStartPathTest, NoPicturesFolderAtAllGivesHome) {
    EXPECT_EQ(paths.DefaultStartPath(), home.path());
    // A plain file named Pictures must not pass for the folder, so the result stays the home
    // folder.
    std::ofstream(home / "Pictures") << "a file, not a folder";
    EXPECT_EQ(paths.DefaultStartPath(), home.path());
}

}  // namespace
}  // namespace murello::linuxbase
