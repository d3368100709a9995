#include "engine/FolderWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ShellLinkFiles.h"
#include "ports/Layout.h"
#include "tests/engine/EngineFakes.h"
#include "tests/engine/LnkBuilder.h"
#include "tests/engine/WorkerRig.h"
#include "tests/fakes/BmpFixture.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using testing::FakeConvert;
using testing::kPicture;
using testing::Log;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteFile;

TEST(FolderWalkNaming, UpperCasesAsciiOnly) {
    EXPECT_EQ(UpperAscii("/pics/\xc3\xa9t\xc3\xa9-sunset.jpg"), "/PICS/\xc3\xa9T\xc3\xa9-SUNSET.JPG");
    EXPECT_EQ(UpperAscii("az AZ 09 {}"), "AZ AZ 09 {}");
}

TEST(FolderWalkNaming, MatchesTheFirstEndingAnywhereInThePath) {
    const struct {
        const char* path;
        std::optional<std::size_t> ending;
    } cases[] = {
        {"/P/PHOTO.JPEG", std::nullopt},  // ".JPG" is not in ".JPEG"
        {"/P/SCAN.TIFF", 4},
        {"/P/NOTES.BMP.TXT", 1},
        {"/P/PICS.JPG/README", 3},
        {"/P/X.BMP.LNK", 0},  // the shortcut ending is tried first
        {"/P.GIF/A.TGA", 2},  // ".GIF" comes before ".TGA" in the table
        {"/P/A.PNG", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchEnding(c.path), c.ending) << c.path;
    }
    EXPECT_EQ(MatchEnding("/P/X.BMP.LNK", 1), 1u);
}

TEST(FolderWalkNaming, OutputNameIsTheStemWithBmp) {
    const struct {
        const char* source;
        const char* output;
    } cases[] = {
        {"/PICS/SUNSET.JPG", "SUNSET.bmp"}, {"/PICS/NOTES.BMP.TXT", "NOTES.BMP.bmp"},
        {"/PICS.JPG/README", "README.bmp"}, {"/PICS/.HIDDEN.JPG", ".HIDDEN.bmp"},
        {"SUNSET.JPG", "SUNSET.bmp"},       {"/PICS/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputFileName(c.source), c.output) << c.source;
    }
}

// One worker's walk run on the test's thread; every wait for a tick returns at once and is logged.
class WalkHarness : public testing::WalkRig {
  public:
    WalkHarness() : WalkRig("wall", /*logWaits=*/true) {}

    // Runs walks; returns the log with paths relative to the temporary folder.
    std::vector<std::string> Walk(int walks = 1) {
        WalkContext context = Context(options);
        for (int i = 0; i < walks; ++i) {
            lastEnd = WalkOnce(settings.StartPath(), context);
            showed.push_back(context.showedPicture);
        }
        return log.Lines();
    }

    std::optional<std::string> Prepare(const std::string& source, const std::string& output,
                                       Size fit) override {
        if (onPrepare) {
            onPrepare(source);
        }
        if (fit.width != 0 || fit.height != 0) {
            log.Add("fit " + std::to_string(fit.width) + "x" + std::to_string(fit.height));
        }
        return FakeConvert(tmp.path(), log, source, output);
    }

    WorkerOptions options;
    std::function<void(const std::string&)> onPrepare;
    WalkEnd lastEnd = WalkEnd::Finished;
    std::vector<bool> showed;
};

using Block = std::vector<std::string>;

// The log cut into one block per picture shown; the order of the blocks is the file system's.
std::vector<Block> Blocks(const std::vector<std::string>& lines) {
    std::vector<Block> blocks;
    for (const std::string& line : lines) {
        if (line.rfind("prepare ", 0) == 0 || blocks.empty()) {
            blocks.emplace_back();
        }
        blocks.back().push_back(line);
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

Block Shown(const std::string& source, const std::string& output, const std::string& listed, bool converts) {
    Block block{"prepare " + source + " -> " + output};
    if (converts) {
        block.push_back("apply " + output + " tile=0");
    }
    block.push_back("tip Wallpaper - " + listed);
    block.push_back("wait");
    return block;
}

TEST(FolderWalk, EdgeCasesOfMatchingNamingAndShortcuts) {
    struct Case {
        const char* what;
        std::function<void(WalkHarness&)> make;
        bool subfolders;
        std::vector<Block> expected;
    };
    const std::string gif = "elsewhere/beach.gif";
    const Case cases[] = {
        {"photo.jpeg is never taken",
         [](WalkHarness& h) { WriteFile(h.root / "photo.jpeg", kPicture); },
         false,
         {}},
        {"scan.tiff is taken",
         [](WalkHarness& h) { WriteFile(h.root / "scan.tiff", kPicture); },
         false,
         {Shown("pics/scan.tiff", "SCAN.bmp", "scan.tiff", true)}},
        {"notes.bmp.txt is taken and fails: tip and one interval",
         [](WalkHarness& h) { WriteFile(h.root / "notes.bmp.txt", "just notes"); },
         false,
         {Shown("pics/notes.bmp.txt", "NOTES.BMP.bmp", "notes.bmp.txt", false)}},
        {"everything under a folder Pics.jpg matches",
         [](WalkHarness& h) {
             WriteFile(h.root / "Pics.jpg" / "readme", kPicture);
             WriteFile(h.root / "Pics.jpg" / "a.png", kPicture);
         },
         true,
         {Shown("pics/Pics.jpg/a.png", "A.bmp", "a.png", true),
          Shown("pics/Pics.jpg/readme", "README.bmp", "readme", true)}},
        {"a folder Pics.jpg is not itself a picture",
         [](WalkHarness& h) { fs::create_directories(h.root / "Pics.jpg"); },
         false,
         {}},
        {"Sunset.JPG gives SUNSET.bmp",
         [](WalkHarness& h) { WriteFile(h.root / "Sunset.JPG", kPicture); },
         false,
         {Shown("pics/Sunset.JPG", "SUNSET.bmp", "Sunset.JPG", true)}},
        {"a hidden picture is taken",
         [](WalkHarness& h) { WriteFile(h.root / ".sunset.jpg", kPicture); },
         false,
         {Shown("pics/.sunset.jpg", ".SUNSET.bmp", ".sunset.jpg", true)}},
        {"only ASCII letters are upper-cased",
         [](WalkHarness& h) { WriteFile(h.root / PathFromUtf8("\xc3\xa9t\xc3\xa9.gif"), kPicture); },
         false,
         {Shown("pics/\xc3\xa9t\xc3\xa9.gif", "\xc3\xa9T\xc3\xa9.bmp", "\xc3\xa9t\xc3\xa9.gif", true)}},
        {"Beach.lnk to a gif: named after the target, tip after the shortcut",
         [gif](WalkHarness& h) {
             WriteFile(h.tmp.path() / gif, kPicture);
             WriteBytes(h.root / "Beach.lnk", testing::LnkTo((h.tmp.path() / gif).string()));
         },
         false,
         {Shown(gif, "BEACH.bmp", "Beach.lnk", true)}},
        {"a relative shortcut from another machine",
         [gif](WalkHarness& h) {
             WriteFile(h.tmp.path() / gif, kPicture);
             testing::LnkParts parts;
             parts.localBase = "D:\\Photos\\beach.gif";
             parts.relativePath = "..\\elsewhere\\beach.gif";
             WriteBytes(h.root / "Trip.LnK", testing::BuildLnk(parts));
         },
         false,
         {Shown("pics/../" + gif, "BEACH.bmp", "Trip.LnK", true)}},
        {"a shortcut to readme.txt is skipped",
         [](WalkHarness& h) {
             WriteFile(h.root / "readme.txt", kPicture);
             WriteBytes(h.root / "to-readme.lnk", testing::LnkTo((h.root / "readme.txt").string()));
         },
         false,
         {}},
        {"x.bmp.lnk to readme.txt: its own file goes to the conversion",
         [](WalkHarness& h) {
             WriteFile(h.root / "readme.txt", kPicture);
             WriteBytes(h.root / "x.bmp.lnk", testing::LnkTo((h.root / "readme.txt").string()));
         },
         false,
         {Shown("pics/x.bmp.lnk", "X.BMP.bmp", "x.bmp.lnk", false)}},
        {"a shortcut whose picture is gone costs nothing",
         [](WalkHarness& h) {
             WriteBytes(h.root / "gone.lnk", testing::LnkTo((h.root / "gone.gif").string()));
         },
         false,
         {}},
        {"a broken shortcut costs nothing",
         [](WalkHarness& h) { WriteFile(h.root / "Beach.lnk", "not a shortcut"); },
         false,
         {}},
        {"a shortcut of another machine's path alone costs nothing",
         [](WalkHarness& h) {
             testing::LnkParts parts;
             parts.localBase = "C:\\Photos\\beach.gif";
             WriteBytes(h.root / "win.lnk", testing::BuildLnk(parts));
         },
         false,
         {}},
        {"a dangling symbolic link costs nothing",
         [](WalkHarness& h) {
             // Without symbolic links (Windows here) the case holds trivially.
             if (testing::SymlinksCanBeMade(h.tmp.path())) {
                 fs::create_symlink(h.root / "nowhere.jpg", h.root / "dangling.jpg");
             }
         },
         false,
         {}},
        {"same-named pictures in two folders never meet",
         [](WalkHarness& h) {
             WriteFile(h.root / "a" / "sun.jpg", kPicture);
             WriteFile(h.root / "b" / "sun.jpg", kPicture);
         },
         true,
         {Shown("pics/a/sun.jpg", "SUN.bmp", "sun.jpg", true),
          Shown("pics/b/sun.jpg", "SUN.bmp", "sun.jpg", true)}},
        {"subfolders off: only the top level",
         [](WalkHarness& h) {
             WriteFile(h.root / "top.gif", kPicture);
             WriteFile(h.root / "a" / "deep.gif", kPicture);
         },
         false,
         {Shown("pics/top.gif", "TOP.bmp", "top.gif", true)}},
        {"a bitmap name longer than a file name may be is passed over",
         [](WalkHarness& h) {
             // 255 bytes as a source; as a bitmap ".b" grows to ".bmp": 257.
             WriteFile(h.root / "Pics.jpg" / (std::string(253, 'a') + ".b"), kPicture);
         },
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkHarness h;
        c.make(h);
        h.settings.SetIncludeSubfolders(c.subfolders ? 1 : 0);
        EXPECT_EQ(Blocks(h.Walk()), c.expected);
        EXPECT_EQ(h.showed.back(), !c.expected.empty());
    }
}

TEST(FolderWalk, TakesEntriesInTheFileSystemsOrder) {
    WalkHarness h;
    for (int i = 0; i < 40; ++i) {
        WriteFile(h.root / testing::Numbered("p", i * 7919 % 97, ".gif"), kPicture);
    }
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(h.root)) {
        listed.push_back("tip Wallpaper - " + entry.path().filename().string());
    }
    std::vector<std::string> tips;
    for (const std::string& line : h.Walk()) {
        if (line.rfind("tip ", 0) == 0) {
            tips.push_back(line);
        }
    }
    EXPECT_EQ(tips, listed);
}

// The wallpaper folder keeps the bitmap on show, and the files of others, until a whole new bitmap is
// there: only then do the others go. Folders in it stay.
TEST(FolderWalk, TheBitmapOnShowStaysUntilANewOneIsWhole) {
    WalkHarness h;
    WriteFile(h.wall / "CUR.bmp", "BM on show");
    WriteFile(h.wall / "user.txt", "mine");
    WriteFile(h.wall / ".converting" / "HALF.bmp", "BM cut off by a kill");
    fs::create_directories(h.wall / "keep");
    WriteFile(h.wall / "keep" / "inner.txt", "kept");
    const std::vector<std::string> before{".converting/", "CUR.bmp", "keep/", "user.txt"};
    WriteFile(h.root / "damaged.gif", "not a picture");
    h.onPrepare = [&h, before](const std::string&) {
        EXPECT_EQ(testing::Listing(h.wall), before);
        EXPECT_EQ(testing::ReadFile(h.wall / "CUR.bmp"), "BM on show");
    };
    h.Walk();
    EXPECT_EQ(testing::Listing(h.wall), before);
    EXPECT_EQ(testing::ReadFile(h.wall / "CUR.bmp"), "BM on show");
    EXPECT_TRUE(testing::Listing(h.wall / ".converting").empty());
    EXPECT_TRUE(h.desktop.applied.empty());
    EXPECT_EQ(h.log.Count("tip Wallpaper - damaged.gif"), 1u);

    h.onPrepare = nullptr;
    fs::remove(h.root / "damaged.gif");
    WriteFile(h.root / "a.gif", kPicture);
    h.Walk();
    EXPECT_EQ(testing::Listing(h.wall), (std::vector<std::string>{".converting/", "A.bmp", "keep/"}));
    EXPECT_EQ(testing::ReadFile(h.wall / "A.bmp"), "BM a.gif");
    EXPECT_TRUE(fs::exists(h.wall / "keep" / "inner.txt"));
    ASSERT_EQ(h.desktop.applied.size(), 1u);
    EXPECT_EQ(h.desktop.applied[0].path, (fs::canonical(h.wall) / "A.bmp").string());

    // The bitmap before stays until the desktop names the new one: a kill at any moment leaves the
    // desktop naming a file that exists.
    h.desktop.onApply = [&h](const std::string& path) {
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(testing::ReadFile(h.wall / "A.bmp"), "BM a.gif");
    };
    fs::remove(h.root / "a.gif");
    WriteFile(h.root / "c.gif", kPicture);
    h.Walk();
    h.desktop.onApply = nullptr;
    EXPECT_EQ(testing::Listing(h.wall), (std::vector<std::string>{".converting/", "C.bmp", "keep/"}));
    fs::remove(h.root / "c.gif");
    WriteFile(h.root / "a.gif", kPicture);
    h.Walk();

    // A picture of the same name replaces the bitmap on show in one step.
    WriteFile(h.wall / "user.txt", "mine");
    fs::remove(h.root / "a.gif");
    WriteFile(h.root / "sub.jpg" / "a.tga", kPicture);
    h.settings.SetIncludeSubfolders(1);
    h.Walk();
    EXPECT_EQ(testing::Listing(h.wall), (std::vector<std::string>{".converting/", "A.bmp", "keep/"}));
    EXPECT_EQ(testing::ReadFile(h.wall / "A.bmp"), "BM a.tga");

    // A folder of the bitmap's name cannot take it: the bitmap on show stays.
    fs::create_directories(h.wall / "B.bmp");
    WriteFile(h.root / "b.gif", kPicture);
    fs::remove_all(h.root / "sub.jpg");
    h.Walk();
    EXPECT_EQ(testing::Listing(h.wall),
              (std::vector<std::string>{".converting/", "A.bmp", "B.bmp/", "keep/"}));
    EXPECT_EQ(h.desktop.applied.size(), 4u);
}

TEST(FolderWalk, EmptyOrMissingStartShowsNothing) {
    enum class Start { EmptyFolder, Missing, EmptyText, APicture };
    for (const Start start : {Start::EmptyFolder, Start::Missing, Start::EmptyText, Start::APicture}) {
        SCOPED_TRACE(static_cast<int>(start));
        WalkHarness h;
        if (start == Start::Missing) {
            h.settings.SetStartPath((h.tmp.path() / "nothing-here").string());
        } else if (start == Start::EmptyText) {
            h.settings.SetStartPath("");  // handed over as typed
        } else if (start == Start::APicture) {
            WriteFile(h.root / "a.gif", kPicture);  // a file, not a folder
            h.settings.SetStartPath((h.root / "a.gif").string());
        }
        EXPECT_TRUE(h.Walk(3).empty());
        EXPECT_EQ(h.showed, (std::vector<bool>{false, false, false}));
        EXPECT_EQ(h.lastEnd, WalkEnd::Finished);
    }
}

TEST(FolderWalk, SwitchingSubfoldersOnMidWalkCountsFromTheNextEntry) {
    WalkHarness h;
    for (const char* name : {"p1.gif", "p2.gif", "p3.gif", "p4.gif"}) {
        WriteFile(h.root / name, kPicture);
    }
    WriteFile(h.root / "sub" / "s.gif", kPicture);
    std::vector<std::string> order;
    for (const auto& entry : fs::directory_iterator(h.root)) {
        order.push_back(entry.path().filename().string());
    }
    // Switched on at the first wait: a "sub" listed after the first picture is walked in this walk.
    const auto firstPicture =
        std::find_if(order.begin(), order.end(), [](const auto& n) { return n != "sub"; });
    const bool subLater = std::find(firstPicture, order.end(), "sub") != order.end();
    h.onWait = [&h] { h.settings.SetIncludeSubfolders(1); };
    h.Walk();
    EXPECT_EQ(h.log.Count("tip Wallpaper - s.gif"), subLater ? 1u : 0u);
    h.log.Clear();
    h.Walk();
    EXPECT_EQ(h.log.Count("tip Wallpaper - s.gif"), 1u);
}

TEST(FolderWalk, LayoutIsReadAtEachPicture) {
    WalkHarness h;
    WriteFile(h.root / "a.gif", kPicture);
    WriteFile(h.root / "b.gif", kPicture);
    h.settings.SetLayout(1);
    h.onWait = [&h] { h.settings.SetLayout(2); };
    const auto lines = h.Walk();
    std::vector<std::string> applies;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(applies),
                 [](const auto& l) { return l.rfind("apply", 0) == 0; });
    ASSERT_EQ(applies.size(), 2u);
    EXPECT_NE(applies[0].find("tile=1"), std::string::npos);
    EXPECT_NE(applies[1].find("tile=0"), std::string::npos);
}

TEST(FolderWalk, NeverWalksTheWallpaperFolder) {
    WalkHarness h;
    // The wallpaper folder below the start: its own bitmap would otherwise come round as a picture.
    h.settings.SetStartPath(h.tmp.path().string());
    h.settings.SetIncludeSubfolders(1);
    WriteFile(h.root / "a.gif", kPicture);
    // Reached through a link too, where links can be made; below the start in any case.
    if (testing::SymlinksCanBeMade(h.tmp.path())) {
        fs::create_directory_symlink(h.wall, h.root / "wall-link");
    }
    const auto lines = h.Walk(2);
    EXPECT_EQ(h.log.Count("tip Wallpaper - a.gif"), 2u);
    EXPECT_EQ(lines.size(), 8u);
    // Nor as the start itself.
    h.log.Clear();
    h.settings.SetStartPath(h.wall.string());
    EXPECT_TRUE(h.Walk().empty());
}

TEST(FolderWalk, ALinkOrShortcutToTheBitmapOnShowIsPassedOver) {
    WalkHarness h;
    WriteFile(h.wall / "CUR.bmp", kPicture);
    if (testing::SymlinksCanBeMade(h.tmp.path())) {
        fs::create_symlink(h.wall / "CUR.bmp", h.root / "current.bmp");
    }
    WriteBytes(h.root / "current.lnk", testing::LnkTo((h.wall / "CUR.bmp").string()));
    // Taken, they would have their source deleted under them by the emptying of the folder.
    EXPECT_TRUE(h.Walk().empty());
    EXPECT_FALSE(h.showed.back());
    EXPECT_TRUE(fs::exists(h.wall / "CUR.bmp"));

    WriteFile(h.root / "a.gif", kPicture);
    h.Walk();
    EXPECT_EQ(h.log.Count("tip Wallpaper - a.gif"), 1u);
    EXPECT_EQ(h.log.Count("tip Wallpaper - current.bmp"), 0u);
    EXPECT_EQ(h.log.Count("tip Wallpaper - current.lnk"), 0u);
    EXPECT_EQ(h.desktop.applied.size(), 1u);
}

TEST(FolderWalk, DirectoryLinksAreFollowedOnceAndNeverRoundALoop) {
    WalkHarness h;
    if (!testing::SymlinksCanBeMade(h.tmp.path())) {
        GTEST_SKIP() << testing::kNoSymlinks;
    }
    h.settings.SetIncludeSubfolders(1);
    WriteFile(h.root / "a" / "in.gif", kPicture);
    fs::create_directory_symlink(h.root, h.root / "a" / "loop");   // back to the start
    fs::create_directory_symlink(h.root / "a", h.root / "again");  // into the tree
    fs::create_directory_symlink("..", h.root / "a" / "up");       // relative, to the start
    WriteFile(h.tmp.path() / "outside" / "out.gif", kPicture);
    WriteFile(h.tmp.path() / "outside" / "deeper" / "deep.gif", kPicture);
    fs::create_directory_symlink(h.tmp.path() / "outside", h.root / "ext1");
    fs::create_directory_symlink(h.tmp.path() / "outside", h.root / "ext2");             // the same again
    fs::create_directory_symlink(h.tmp.path() / "outside" / "deeper", h.root / "ext3");  // inside it
    fs::create_directory_symlink(h.root, h.tmp.path() / "outside" / "home");             // and back
    h.Walk();
    EXPECT_EQ(h.log.Count("tip Wallpaper - in.gif"), 1u);
    EXPECT_EQ(h.log.Count("tip Wallpaper - out.gif"), 1u);
    // deep.gif once, whether reached through ext1/ext2 or ext3 first.
    EXPECT_EQ(h.log.Count("tip Wallpaper - deep.gif"), 1u) << ::testing::PrintToString(h.log.Lines());
    EXPECT_EQ(h.lastEnd, WalkEnd::Finished);
}

TEST(FolderWalk, AnOutputPathBeyondTheLimitIsPassedOver) {
    WalkHarness h;
    WriteFile(h.root / "short.gif", kPicture);
    WriteFile(h.root / "a-much-longer-name.gif", kPicture);
    h.options.maxPathBytes = (fs::canonical(h.wall) / "SHORT.bmp").string().size();
    h.Walk();
    EXPECT_EQ(h.log.Lines(),
              (std::vector<std::string>{"prepare pics/short.gif -> SHORT.bmp", "apply SHORT.bmp tile=0",
                                        "tip Wallpaper - short.gif", "wait"}));
}

// Whatever one entry's work throws passes over that entry alone, said once however often it comes round.
TEST(FolderWalk, AnEntryWhoseWorkThrowsIsPassedOverAndSaidOnce) {
    WalkHarness h;
    for (const char* name : {"a.gif", "b.gif", "c.gif"}) {
        WriteFile(h.root / name, kPicture);
    }
    h.onPrepare = [](const std::string& source) {
        if (fs::path(source).filename() == "b.gif") {
            throw std::runtime_error("out of memory, say");
        }
    };
    h.Walk(2);
    EXPECT_EQ(h.log.Count("tip Wallpaper - a.gif"), 2u);
    EXPECT_EQ(h.log.Count("tip Wallpaper - c.gif"), 2u);
    EXPECT_EQ(h.log.Count("tip Wallpaper - b.gif"), 0u);
    EXPECT_EQ(h.lastEnd, WalkEnd::Finished);
    const auto said = h.diagnostics.Lines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("b.gif"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("out of memory, say"), std::string::npos) << said[0];
}

TEST(FolderWalk, AWorkerStoppedDuringConversionAppliesAndNamesNothing) {
    WalkHarness h;
    WriteFile(h.root / "a.gif", kPicture);
    WriteFile(h.root / "b.gif", kPicture);
    WriteFile(h.wall / "CUR.bmp", "BM on show");
    h.onPrepare = [&h](const std::string&) { h.stop.request_stop(); };
    const auto lines = h.Walk();
    EXPECT_EQ(h.lastEnd, WalkEnd::Stopped);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("prepare ", 0), 0u);
    EXPECT_TRUE(h.desktop.applied.empty());
    // Stopped (a new folder, the end of the program) with its bitmap written: the one on show stays.
    EXPECT_EQ(testing::Listing(h.wall), (std::vector<std::string>{".converting/", "CUR.bmp"}));
}

// A wallpaper folder that takes no bitmap (read-only, full) is said once per cause, not at every
// interval, and said again when it comes back after a picture was shown; the bitmap on show stays.
TEST(FolderWalk, AWallpaperFolderThatTakesNoBitmapIsSaidOncePerCause) {
    WalkHarness h;
    WriteFile(h.wall / "CUR.bmp", "BM on show");
    WriteFile(h.root / "a.gif", kPicture);
    std::error_code cause = std::make_error_code(std::errc::read_only_file_system);
    bool saveFails = true;
    h.ports.prepare = [&](const std::string& source, const std::string& output,
                          Size) -> std::optional<std::string> {
        if (saveFails) {
            return output;  // the library reports success and writes nothing, as a failed save does
        }
        return h.Prepare(source, output, {});
    };
    h.options.checkFolder = [&cause](const fs::path&) { return cause; };
    const auto said = [&h] { return h.diagnostics.Lines(); };

    h.Walk(3);
    ASSERT_EQ(said().size(), 1u);
    EXPECT_NE(said()[0].find(cause.message()), std::string::npos) << said()[0];
    EXPECT_NE(said()[0].find(fs::canonical(h.wall).string()), std::string::npos) << said()[0];
    cause = std::make_error_code(std::errc::no_space_on_device);
    h.Walk(3);
    ASSERT_EQ(said().size(), 2u);
    EXPECT_NE(said()[1].find(cause.message()), std::string::npos) << said()[1];
    EXPECT_EQ(testing::Listing(h.wall), (std::vector<std::string>{".converting/", "CUR.bmp"}));
    EXPECT_TRUE(h.desktop.applied.empty());
    EXPECT_EQ(h.log.Count("tip Wallpaper - a.gif"), 6u);

    saveFails = false;
    h.Walk();
    EXPECT_EQ(testing::Listing(h.wall), (std::vector<std::string>{".converting/", "A.bmp"}));
    saveFails = true;
    h.Walk(2);
    EXPECT_EQ(said().size(), 3u);

    // A picture that cannot be read is no fault of the folder: nothing is said.
    h.options.checkFolder = [](const fs::path&) { return std::error_code(); };
    h.Walk();
    EXPECT_EQ(said().size(), 3u);
}

// The regular files of a folder with their content.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = testing::ReadFile(entry.path());
        }
    }
    return files;
}

// A desktop that refuses the new picture: the bitmaps on show stay with their content, the status and the
// history keep the picture on show, no tip names the refused one, and the walk waits as after a picture
// that could not be converted. Said once until a picture is shown again.
TEST(FolderWalk, APictureTheDesktopRefusesLeavesTheOneOnShow) {
    for (const bool perMonitor : {false, true}) {
        SCOPED_TRACE(perMonitor);
        WalkHarness h;
        PictureLists lists(h.tmp.path() / "data", &h.diagnostics);
        h.ports.lists = &lists;
        if (perMonitor) {
            h.settings.SetPerMonitor(1);
            h.desktop.monitors = {{0, 0, 1920, 1080}, {1920, 0, 3000, 1920}};
        }
        WriteFile(h.root / "a.gif", kPicture);
        h.Walk();
        const auto onShow = Files(h.wall);
        ASSERT_FALSE(onShow.empty());
        const std::string a = (h.root / "a.gif").string();
        ASSERT_EQ(h.settings.ShownPicture(), a);

        fs::remove(h.root / "a.gif");
        WriteFile(h.root / "b.gif", kPicture);
        h.desktop.refuses = true;
        const std::size_t waits = h.log.Count("wait");
        h.Walk(2);
        EXPECT_EQ(h.log.Count("wait"), waits + 2) << "one wait for each picture tried";
        for (const auto& [name, content] : onShow) {
            EXPECT_EQ(Files(h.wall)[name], content) << name;
        }
        EXPECT_EQ(h.settings.ShownPicture(), a);
        EXPECT_EQ(lists.History().length, 1u);
        const auto lines = h.log.Lines();
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("tip") && l.ends_with("b.gif"); }),
            0);
        ASSERT_EQ(h.diagnostics.Lines().size(), 1u);
        EXPECT_NE(h.diagnostics.Lines()[0].find("refused"), std::string::npos);

        h.desktop.refuses = false;
        h.Walk();
        EXPECT_EQ(h.settings.ShownPicture(), (h.root / "b.gif").string());
        EXPECT_EQ(lists.History().length, 2u);
        for (const auto& [name, content] : onShow) {
            EXPECT_FALSE(fs::exists(h.wall / name)) << name << " is gone once another is on show";
        }
        h.desktop.refuses = true;
        h.Walk();
        EXPECT_EQ(h.diagnostics.Lines().size(), 2u) << "said again after a picture was shown";
    }
}

TEST(FolderWalk, TheFolderCheckFindsAFolderThatCannotBeWrittenOrIsFull) {
    TempDir tmp;
    EXPECT_FALSE(CheckWallpaperFolder(tmp.path(), 1));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_EQ(CheckWallpaperFolder(tmp.path(), std::numeric_limits<std::uintmax_t>::max()),
              std::make_error_code(std::errc::no_space_on_device));
    WriteFile(tmp.path() / "file", "in the folder's place");
    EXPECT_TRUE(CheckWallpaperFolder(tmp.path() / "file", 1));
    EXPECT_TRUE(CheckWallpaperFolder(tmp.path() / "gone", 1));
}

// "A picture per monitor": the walk's pictures in the file system's order, one set of one per monitor
// (each fitted to its own monitor), and a set begun at the end of a walk goes on with the next walk.
class PerMonitorWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        h.settings.SetPerMonitor(1);
        h.desktop.monitors = {{0, 0, 1920, 1080}, {1920, 0, 3000, 1920}};
    }

    // The pictures' names in listing order.
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(h.root)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Only the lines that show what went where.
    std::vector<std::string> Shown(int walks) {
        std::vector<std::string> lines;
        for (const std::string& line : h.Walk(walks)) {
            if (line.rfind("fit ", 0) == 0 || line.rfind("apply", 0) == 0 || line.rfind("tip ", 0) == 0 ||
                line == "wait") {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static std::string Bitmap(std::size_t monitor, const std::string& name) {
        return std::to_string(monitor + 1) + "-" + UpperAscii(fs::path(name).stem().string()) + ".bmp";
    }

    static std::string Set(const std::vector<std::string>& names) {
        std::string line = "apply-monitors";
        const char* corners[] = {"@0,0", "@1920,0", "@3000,0"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            line += " " + Bitmap(i, names[i]) + corners[i];
        }
        return line + " tile=0";
    }

    WalkHarness h;
};

TEST_F(PerMonitorWalk, EachMonitorTakesTheNextPictureFittedToItself) {
    for (const char* name : {"a.gif", "b.jpg", "c.bmp"}) {
        WriteFile(h.root / name, kPicture);
    }
    const auto n = Listed();
    EXPECT_EQ(Shown(2),
              (Block{"fit 1920x1080", "fit 1080x1920", Set({n[0], n[1]}),
                     "tip Wallpaper - " + n[0] + " | " + n[1], "wait",
                     // the third picture and the next walk's first
                     "fit 1920x1080", "fit 1080x1920", Set({n[2], n[0]}),
                     "tip Wallpaper - " + n[2] + " | " + n[0], "wait", "fit 1920x1080", "fit 1080x1920",
                     Set({n[1], n[2]}), "tip Wallpaper - " + n[1] + " | " + n[2], "wait"}));
    // What the status tells: each monitor's picture, and the first as the one on show.
    EXPECT_EQ(h.settings.ShownPictures(), (Block{(h.root / n[1]).string(), (h.root / n[2]).string()}));
    EXPECT_EQ(h.settings.ShownPicture(), (h.root / n[1]).string());
    // Only the bitmaps on show stay in the wallpaper folder.
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(h.wall)) {
        if (entry.is_regular_file()) {
            kept.push_back(entry.path().filename().string());
        }
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (Block{Bitmap(0, n[1]), Bitmap(1, n[2])}));
}

// Fewer pictures than monitors: each walk shows them all, taken again in turn; with one monitor, or with
// the option off, the walk is the one of old (one picture, fitted to the screen).
TEST_F(PerMonitorWalk, FewerPicturesThanMonitorsAndTheOldWalk) {
    h.desktop.monitors.push_back({3000, 0, 4024, 768});
    WriteFile(h.root / "only.gif", kPicture);
    const Block once{"fit 1920x1080",
                     "fit 1080x1920",
                     "fit 1024x768",
                     Set({"only.gif", "only.gif", "only.gif"}),
                     "tip Wallpaper - only.gif | only.gif | only.gif",
                     "wait"};
    Block twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Shown(2), twice);
    EXPECT_EQ(h.showed, (std::vector<bool>{true, true}));

    for (const bool oneMonitor : {true, false}) {
        h.log.Clear();
        h.desktop.monitors = {{0, 0, 1920, 1080}};
        if (!oneMonitor) {
            h.desktop.monitors.push_back({1920, 0, 3000, 1920});
            h.settings.SetPerMonitor(0);
        }
        EXPECT_EQ(Shown(1), (Block{"apply ONLY.bmp tile=0", "tip Wallpaper - only.gif", "wait"}))
            << oneMonitor;
        EXPECT_TRUE(h.settings.ShownPictures().empty()) << oneMonitor;
    }
}

// The monitors change while a set is on show (one rotated, one added) and a redraw is asked for: the same
// pictures again at once, fitted to the new monitors, and then the walk goes on where it was.
TEST_F(PerMonitorWalk, ANewLayoutShowsTheSetOnShowAgainWithoutAdvancing) {
    for (const char* name : {"a.gif", "b.jpg", "c.bmp", "d.gif"}) {
        WriteFile(h.root / name, kPicture);
    }
    const auto n = Listed();
    int waits = 0;
    h.onWait = [&] {
        if (++waits == 1) {
            h.desktop.monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {3840, 0, 4864, 768}};
            h.settings.RequestRedraw();
        }
    };
    const auto three = [&n](std::size_t i, std::size_t j, std::size_t k) {
        return "apply-monitors " + Bitmap(0, n[i]) + "@0,0 " + Bitmap(1, n[j]) + "@1920,0 " +
               Bitmap(2, n[k]) + "@3840,0 tile=0";
    };
    const Block fitThree{"fit 1920x1080", "fit 1920x1080", "fit 1024x768"};
    Block expected{"fit 1920x1080", "fit 1080x1920", Set({n[0], n[1]}),
                   "tip Wallpaper - " + n[0] + " | " + n[1], "wait"};
    // Again at once, now on three monitors, the second turned landscape; then the walk goes on with the
    // third and fourth pictures and the next walk's first.
    for (const auto& [i, j, k] : std::vector<std::array<std::size_t, 3>>{{0, 1, 0}, {2, 3, 0}, {1, 2, 3}}) {
        expected.insert(expected.end(), fitThree.begin(), fitThree.end());
        expected.push_back(three(i, j, k));
        expected.push_back("tip Wallpaper - " + n[i] + " | " + n[j] + " | " + n[k]);
        expected.push_back("wait");
    }
    EXPECT_EQ(Shown(2), expected);
}

// A desktop that takes one picture only is given the first monitor's; a picture gone by the time its set
// is shown is left out, and a set of gone pictures shows nothing.
TEST_F(PerMonitorWalk, OnePictureDesktopsAndPicturesThatWent) {
    h.desktop.perMonitor = false;
    WriteFile(h.root / "a.gif", kPicture);
    WriteFile(h.root / "b.gif", kPicture);
    const auto n = Listed();
    EXPECT_EQ(Shown(1), (Block{"fit 1920x1080", "fit 1080x1920", "apply " + Bitmap(0, n[0]) + " tile=0",
                               "tip Wallpaper - " + n[0] + " | " + n[1], "wait"}));

    h.desktop.perMonitor = true;
    h.log.Clear();
    std::vector<PendingPicture> set{{Utf8FromPath(h.root / "gone.gif"), "GONE.GIF", "gone.gif"},
                                    {Utf8FromPath(h.root / n[1]), UpperAscii(n[1]), n[1]}};
    WalkContext context{.ports = h.ports,
                        .options = h.options,
                        .stop = h.stop.get_token(),
                        .awaitTick = [] { return true; },
                        .desktopLock = h.lock,
                        .wallpaperFolder = fs::canonical(h.wall),
                        .notices = h.notices};
    EXPECT_EQ(ShowMonitorSet(set, context), WalkEnd::Finished);
    EXPECT_EQ(h.log.Lines().back(), "tip Wallpaper - " + n[1]);
    set.pop_back();
    h.log.Clear();
    EXPECT_EQ(ShowMonitorSet(set, context), WalkEnd::Finished);
    EXPECT_TRUE(h.log.Lines().empty());
}

// "Match orientation": a portrait monitor takes the next portrait picture and a landscape one the next
// landscape picture, looking ahead in the walk; with none of a shape, any picture.
TEST_F(PerMonitorWalk, MatchOrientationLooksAheadForEachMonitorsShape) {
    h.settings.SetMatchOrientation(1);
    std::vector<std::string> asked;
    h.ports.pictureSize = [&asked](const std::string& source) -> std::optional<Size> {
        const std::string name = fs::path(source).filename().string();
        asked.push_back(name);
        return name[0] == 'p' ? Size{600, 800} : Size{800, 600};
    };
    for (const char* name : {"l1.gif", "l2.gif", "l3.gif", "p1.gif"}) {
        WriteFile(h.root / name, kPicture);
    }
    std::vector<std::string> sets;
    for (const std::string& line : Shown(1)) {
        if (line.rfind("apply-monitors", 0) == 0) {
            sets.push_back(line);
        }
    }
    // One set in a walk with one portrait picture: the portrait on the portrait monitor.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_NE(sets[0].find(" 2-P1.bmp@1920,0"), std::string::npos) << sets[0];
    EXPECT_NE(sets[0].find(" 1-L"), std::string::npos) << sets[0];
    EXPECT_EQ(asked.size(), 4u);

    // No portrait picture: the portrait monitor takes a landscape one at the walk's end.
    fs::remove(h.root / "p1.gif");
    h.log.Clear();
    sets.clear();
    for (const std::string& line : Shown(1)) {
        if (line.rfind("apply-monitors", 0) == 0) {
            sets.push_back(line);
        }
    }
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().find("P1"), std::string::npos);

    // Far more pictures of one shape than the look-ahead: never more are held than it allows.
    for (int i = 0; i < 40; ++i) {
        WriteFile(h.root / testing::Numbered("m", i, ".gif"), kPicture);
    }
    h.log.Clear();
    const auto lines = Shown(1);
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("apply-monitors", 0) == 0; }),
              10);
}

// One picture for all monitors with the layouts that make a bitmap of a monitor's size: Span fills the box
// around them all and gives each monitor its own part of that one bitmap; Fill and Stretch give monitors
// of other sizes each a bitmap of its own size (with "A picture per monitor" on, Span still spans).
class SpanningWalk : public testing::WalkRig {
  public:
    SpanningWalk() : WalkRig("wall", /*logWaits=*/true) {
        desktop.monitors = {{0, 0, 64, 36}, {64, 0, 100, 64}};
        WriteFile(root / "a.gif", kPicture);
    }

    // A bitmap of the size asked, its pixels those of the picture filled over it (the pattern).
    std::optional<std::string> Prepare(const std::string&, const std::string& output, Size fit) override {
        log.Add("prepare " + std::to_string(fit.width) + "x" + std::to_string(fit.height));
        const Size size = ignoreFit || fit.width == 0 ? Size{40, 30} : fit;
        testing::WriteBytes(PathFromUtf8(output),
                            fixtures::MakeBmp(size.width, size.height, fixtures::Pattern));
        return output;
    }

    std::vector<std::string> Walk() {
        WalkContext context = Context();
        WalkOnce(settings.StartPath(), context);
        return log.Lines();
    }

    std::string Wallpaper(const std::string& name) { return testing::ReadFile(wall / name); }

    bool ignoreFit = false;
};

TEST(SpanningWalkTest, SpanGivesEachMonitorItsPartOfOneFilledBitmap) {
    for (const bool perMonitorOption : {false, true}) {
        SCOPED_TRACE(perMonitorOption);
        SpanningWalk h;
        h.settings.SetLayout(LayoutSpan);
        h.settings.SetPerMonitor(perMonitorOption ? 1 : 0);
        EXPECT_EQ(h.Walk(), (std::vector<std::string>{"prepare 100x64",
                                                      "apply-monitors 1-A.bmp@0,0 2-A.bmp@64,0 tile=0",
                                                      "tip Wallpaper - a.gif", "wait"}));
        const auto left = fixtures::MakeBmp(64, 36, fixtures::Pattern);
        const auto right =
            fixtures::MakeBmp(36, 64, [](int x, int y) { return fixtures::Pattern(x + 64, y); });
        EXPECT_EQ(h.Wallpaper("1-A.bmp"), std::string(left.begin(), left.end()));
        EXPECT_EQ(h.Wallpaper("2-A.bmp"), std::string(right.begin(), right.end()));
        // Only the parts on show stay.
        EXPECT_FALSE(fs::exists(h.wall / "A.bmp"));
        EXPECT_TRUE(fs::is_empty(h.wall / kConvertingFolder));
    }
}

TEST(SpanningWalkTest, FillAndStretchMakeEachMonitorsOwnSizeWhenTheyDiffer) {
    for (const std::int32_t layout : {LayoutFill, LayoutStretch}) {
        SCOPED_TRACE(layout);
        SpanningWalk h;
        h.settings.SetLayout(layout);
        EXPECT_EQ(h.Walk(), (std::vector<std::string>{"prepare 64x36", "prepare 36x64",
                                                      "apply-monitors 1-A.bmp@0,0 2-A.bmp@64,0 tile=0",
                                                      "tip Wallpaper - a.gif", "wait"}));
        // Monitors of one size share one bitmap, as every other layout does.
        SpanningWalk same;
        same.settings.SetLayout(layout);
        same.desktop.monitors = {{0, 0, 64, 36}, {64, 0, 128, 36}};
        EXPECT_EQ(same.Walk(), (std::vector<std::string>{"prepare 0x0", "apply A.bmp tile=0",
                                                         "tip Wallpaper - a.gif", "wait"}));
    }
}

// A bitmap that is not of the monitors' box (the monitors changed meanwhile) is not cut: nothing new is
// shown, nothing half-made is left, and the walk goes on.
TEST(SpanningWalkTest, ABitmapOfAnotherSizeIsNotShown) {
    SpanningWalk h;
    h.settings.SetLayout(LayoutSpan);
    h.ignoreFit = true;
    EXPECT_EQ(h.Walk(), (std::vector<std::string>{"prepare 100x64", "tip Wallpaper - a.gif", "wait"}));
    EXPECT_TRUE(fs::is_empty(h.wall / kConvertingFolder));
    EXPECT_FALSE(fs::exists(h.wall / "1-A.bmp"));
}

}  // namespace
}  // namespace murello
