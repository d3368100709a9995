// What the program remembers of pictures (history, never again, favourites) and the walk's orders: the
// list files and their damage, natural name order, and walks that use them.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "engine/FolderWalk.h"
#include "engine/NaturalOrder.h"
#include "engine/PictureLists.h"
#include "engine/RotationWorker.h"
#include "ports/RotationOptions.h"
#include "tests/engine/EngineFakes.h"
#include "tests/engine/WorkerRig.h"
#include "tests/engine/nodes/FileNodes.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using testing::CollectingDiagnostics;
using testing::kPicture;
using testing::TempDir;
using testing::WriteFile;

TEST(NaturalOrder, NumbersByValueCaseIgnoredAndAStableTie) {
    const std::vector<std::string> sorted = {"1.jpg",
                                             "2.jpg",
                                             "02b.jpg",
                                             "10.jpg",
                                             "99999999999999999999999.jpg",
                                             "a.jpg",
                                             "B.jpg",
                                             "b.jpg",
                                             "img2.jpg",
                                             "IMG10.jpg",
                                             "img10a.jpg",
                                             "z",
                                             "z.jpg",
                                             "\xC3\xA9t\xC3\xA9.jpg"};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_FALSE(NaturalLess(sorted[i], sorted[i])) << sorted[i];
        for (std::size_t j = i + 1; j < sorted.size(); ++j) {
            EXPECT_TRUE(NaturalLess(sorted[i], sorted[j])) << sorted[i] << " < " << sorted[j];
            EXPECT_FALSE(NaturalLess(sorted[j], sorted[i])) << sorted[j] << " !< " << sorted[i];
        }
    }
    // The same value written with zeros: ordered by the bytes, so still a strict order.
    EXPECT_TRUE(NaturalLess("007.jpg", "7.jpg"));
    EXPECT_FALSE(NaturalLess("7.jpg", "007.jpg"));
}

TEST(ListFile, TextBothWaysWithEveryAwkwardCharacter) {
    const std::vector<ShownSet> entries = {
        {"/pics/plain.jpg"},
        {"/pics/tab\there.jpg", "/pics/line\nend.jpg"},
        {"C:\\Bilder\\back\\slash.jpg", "/pics/\r\x1f\x7f.jpg",
         "/pics/Gr\xC3\xBC\xC3\x9F"
         "e.jpg"},
    };
    const std::string text = ListFileText("history", entries);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);  // the header and one line per entry
    EXPECT_EQ(ParseListFile("history", text), entries);
    EXPECT_EQ(ParseListFile("history", ListFileText("history", {})), std::vector<ShownSet>{});
    for (const std::string& bad :
         {std::string(""), std::string("murello favourites 1\n"), std::string("murello history 1"),
          std::string("murello history 1\n/a.jpg"), std::string("murello history 1\n/a\\q.jpg\n"),
          std::string("murello history 1\n/a\\x4.jpg\n"), std::string("murello history 1\n/a\0b.jpg\n", 25),
          std::string("murello history 1\n\n"), std::string("murello history 1\n/a.jpg\t\n"),
          std::string("murello history 1\n/a\\xZZ.jpg\n")}) {
        EXPECT_FALSE(ParseListFile("history", bad)) << bad;
    }
}

// Three pictures that exist, under tmp/pics.
struct ListsRig {
    ListsRig() {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
            WriteFile(tmp.path() / "pics" / name, kPicture);
        }
    }
    std::string Pic(const char* name) const { return (tmp.path() / "pics" / name).string(); }
    PictureLists Load() { return PictureLists(tmp.path(), &diagnostics); }

    TempDir tmp;
    CollectingDiagnostics diagnostics;
};

TEST(PictureLists, HistoryStepsBackPastGoneAndExcludedPicturesAndForwardToTheLatest) {
    ListsRig rig;
    {
        PictureLists lists = rig.Load();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "d.jpg"}) {
            lists.RecordShown({rig.Pic(name)});  // the redraw of d is not a change
        }
    }
    fs::remove(rig.tmp.path() / "pics" / "b.jpg");
    PictureLists lists = rig.Load();  // a restart: the history is kept
    EXPECT_EQ(lists.History().length, 4u);
    EXPECT_FALSE(lists.StepForward());  // the latest is on show: the walk goes on
    EXPECT_EQ(lists.StepBack(), ShownSet{rig.Pic("c.jpg")});
    EXPECT_EQ(lists.StepBack(), ShownSet{rig.Pic("a.jpg")});  // b is gone from disk
    EXPECT_FALSE(lists.CanStepBack());
    EXPECT_FALSE(lists.StepBack());
    EXPECT_EQ(lists.History().back, 3u);
    ASSERT_TRUE(lists.Exclude(rig.Pic("c.jpg")));
    EXPECT_EQ(lists.StepForward(), ShownSet{rig.Pic("d.jpg")});  // c never again, b gone
    EXPECT_EQ(lists.History().back, 0u);
    EXPECT_FALSE(lists.StepForward());
    // A new change starts Previous again from itself.
    lists.StepBack();
    lists.RecordShown({rig.Pic("a.jpg")});
    EXPECT_EQ(lists.History(), (HistoryState{5, 0}));
    EXPECT_TRUE(rig.diagnostics.Lines().empty());
}

TEST(PictureLists, HistoryKeepsTheLastHundredChangesOfAnyNumberOfMonitors) {
    ListsRig rig;
    {
        PictureLists lists = rig.Load();
        for (int i = 0; i < 130; ++i) {
            lists.RecordShown({rig.Pic(i % 2 == 0 ? "a.jpg" : "b.jpg"), rig.Pic("c.jpg")});
            lists.RecordShown({rig.Pic("d.jpg")});
        }
    }
    PictureLists lists = rig.Load();
    EXPECT_EQ(lists.History().length, kHistoryLength);
    EXPECT_EQ(lists.StepBack(), (ShownSet{rig.Pic("b.jpg"), rig.Pic("c.jpg")}));
}

TEST(PictureLists, MarksAreKeptOverARestartAndClearedOnRequest) {
    ListsRig rig;
    {
        PictureLists lists = rig.Load();
        EXPECT_TRUE(lists.Exclude(rig.Pic("a.jpg")));
        EXPECT_TRUE(lists.Exclude(rig.Pic("a.jpg")));  // once
        EXPECT_TRUE(lists.SetFavourite(rig.Pic("b.jpg"), true));
        EXPECT_TRUE(lists.SetFavourite(rig.Pic("c.jpg"), true));
        EXPECT_TRUE(lists.SetFavourite(rig.Pic("c.jpg"), false));
        EXPECT_FALSE(lists.Exclude(""));
    }
    PictureLists lists = rig.Load();
    EXPECT_TRUE(lists.IsExcluded(rig.Pic("a.jpg")));
    EXPECT_TRUE(lists.IsFavourite(rig.Pic("b.jpg")));
    EXPECT_FALSE(lists.IsFavourite(rig.Pic("c.jpg")));
    const std::uint64_t generation = lists.FavouritesGeneration();
    lists.SetFavourite(rig.Pic("d.jpg"), true);
    EXPECT_NE(lists.FavouritesGeneration(), generation);
    lists.ClearExcluded();
    EXPECT_FALSE(rig.Load().IsExcluded(rig.Pic("a.jpg")));
}

TEST(PictureLists, AMarkThatCannotBeWrittenIsNotKept) {
    ListsRig rig;
    PictureLists lists(rig.tmp.path() / "no such folder", &rig.diagnostics);
    EXPECT_FALSE(lists.Exclude(rig.Pic("a.jpg")));
    EXPECT_FALSE(lists.IsExcluded(rig.Pic("a.jpg")));
    EXPECT_FALSE(lists.SetFavourite(rig.Pic("a.jpg"), true));
    EXPECT_FALSE(lists.IsFavourite(rig.Pic("a.jpg")));
    // The history stays in memory.
    lists.RecordShown({rig.Pic("a.jpg")});
    lists.RecordShown({rig.Pic("b.jpg")});
    EXPECT_EQ(lists.StepBack(), ShownSet{rig.Pic("a.jpg")});
}

TEST(PictureLists, ADamagedOrHostileFileIsSaidOnceAndBegunAnew) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
        const char* said;
    } cases[] = {
        {"binary",
         [](const fs::path& f, const fs::path&) { WriteFile(f, std::string("\x89PNG\r\n\x1a\n\0\0", 10)); },
         "is damaged"},
        {"cut off", [](const fs::path& f, const fs::path&) { WriteFile(f, "murello favourites 1\n/a.j"); },
         "is damaged"},
        {"huge",
         [](const fs::path& f, const fs::path&) {
             WriteFile(f, ""), fs::resize_file(f, kMaxListFileBytes + 1);
         },
         "is too big"},
        {"too many",
         [](const fs::path& f, const fs::path&) {
             std::vector<ShownSet> entries(kMaxMarkedPictures + 1);
             for (std::size_t i = 0; i < entries.size(); ++i) {
                 entries[i] = {"/p/" + std::to_string(i)};
             }
             WriteFile(f, ListFileText("favourites", entries));
         },
         "is damaged"},
        {"a link",
         [](const fs::path& f, const fs::path& e) {
             std::error_code error;
             fs::create_symlink(e, f, error);
         },
         "is not a plain file"},
        {"a pipe", [](const fs::path& f, const fs::path&) { testing::MakeNamedPipe(f); },
         "is not a plain file"},
    };
    for (const auto& c : cases) {
        ListsRig rig;
        const fs::path file = rig.tmp.path() / "favourites";
        const fs::path elsewhere = rig.tmp.path() / "elsewhere";
        WriteFile(elsewhere, ListFileText("favourites", {{rig.Pic("a.jpg")}}));
        c.make(file, elsewhere);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(file, error))) {
            continue;  // the platform has no such file
        }
        {
            PictureLists lists = rig.Load();
            EXPECT_EQ(lists.FavouriteCount(), 0u) << c.name;
            ASSERT_EQ(rig.diagnostics.Lines().size(), 1u) << c.name;
            EXPECT_NE(rig.diagnostics.Lines()[0].find(std::string("favourites file ") + file.string() + " " +
                                                      c.said),
                      std::string::npos)
                << rig.diagnostics.Lines()[0];
            EXPECT_NE(rig.diagnostics.Lines()[0].find("begun anew"), std::string::npos) << c.name;
        }
        // Replaced by a plain file of ours; what a link pointed at is untouched.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name;
        EXPECT_EQ(testing::ReadFile(elsewhere), ListFileText("favourites", {{rig.Pic("a.jpg")}})) << c.name;
        rig.Load();
        EXPECT_EQ(rig.diagnostics.Lines().size(), 1u) << c.name << ": said again at the next start";
    }
}

// Walks of "pics" with the lists; each wait for a tick calls the rig's step for that wait, and the walk
// ends after the last.
class ListsWalkRig : public testing::WalkRig {
  public:
    ListsWalkRig()
        : WalkRig(fs::path("data") / "Wallpaper"),
          lists(std::make_unique<PictureLists>(tmp.path() / "data", &diagnostics)) {
        ports.lists = lists.get();
    }
    // Walks (again and again, as the worker does) until waits ticks were waited for; before wait i,
    // steps[i] runs when there is one.
    std::vector<std::string> Walk(int waits, std::vector<std::function<void()>> steps = {}) {
        int waited = 0;
        onWait = [&] {
            if (static_cast<std::size_t>(waited) < steps.size() && steps[waited]) {
                steps[waited]();
            }
            if (++waited >= waits) {
                stop.request_stop();
            }
        };
        WalkContext context = Context();
        for (int walks = 0; walks < 3 * waits && !stop.stop_requested(); ++walks) {
            WalkOnce(settings.StartPath(), context);
        }
        return Prepared();
    }
    void Restart() {
        lists = std::make_unique<PictureLists>(tmp.path() / "data", &diagnostics);
        ports.lists = lists.get();
        stop = std::stop_source();
        log.Clear();
    }
    std::string Pic(const std::string& name) const { return (root / name).string(); }

    std::unique_ptr<PictureLists> lists;
};

std::vector<std::string> Names(std::initializer_list<int> numbers) {
    std::vector<std::string> names;
    for (const int n : numbers) {
        names.push_back(std::to_string(n) + ".jpg");
    }
    return names;
}

TEST(HistoryWalk, PreviousThreeTimesThenNextThreeTimesThenTheWalkGoesOn) {
    ListsWalkRig rig;
    // Made out of order: the listing's order is not the name order.
    for (const int n : {4, 1, 6, 3, 5, 2}) {
        WriteFile(rig.root / (std::to_string(n) + ".jpg"), kPicture);
    }
    rig.settings.SetOrder(OrderByName);
    const auto previous = [&rig] { rig.settings.RequestPrevious(); };
    // Waits 1-3 after 1, 2, 3; 4-6 after going back to 3, 2, 1... the fourth wait follows picture 4.
    const std::vector<std::string> shown =
        rig.Walk(12, {nullptr, nullptr, nullptr, previous, previous, previous});
    EXPECT_EQ(shown, Names({1, 2, 3, 4, 3, 2, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rig.lists->History().length, 6u);
    // Kept over a restart: the walk begins again, and Previous reaches the pictures of before.
    rig.Restart();
    const auto back = [&rig] { rig.settings.RequestPrevious(); };
    EXPECT_EQ(rig.Walk(4, {back, back}), Names({1, 6, 5, 6}));
}

// A picture that cannot be converted names itself in the tip and costs its interval, but it is not on
// show: the status keeps the picture that is, and the history skips it, so Previous goes back to a
// picture that was shown. The same with a picture per monitor, where no picture of the set converted.
TEST(HistoryWalk, APictureThatCouldNotBeConvertedIsNotOnShow) {
    for (const bool perMonitor : {false, true}) {
        SCOPED_TRACE(perMonitor ? "a picture per monitor" : "one picture");
        ListsWalkRig rig;
        if (perMonitor) {
            rig.settings.SetPerMonitor(1);
            rig.desktop.monitors = {{0, 0, 800, 600}};
        }
        WriteFile(rig.root / "1.jpg", kPicture);
        WriteFile(rig.root / "2.jpg", "not a picture");
        WriteFile(rig.root / "3.jpg", kPicture);
        rig.settings.SetOrder(OrderByName);
        std::string shownAtTheSecondWait;
        const auto look = [&rig, &shownAtTheSecondWait] {
            shownAtTheSecondWait = rig.settings.ShownPicture();
        };
        const auto previous = [&rig] { rig.settings.RequestPrevious(); };
        EXPECT_EQ(rig.Walk(4, {nullptr, look, previous}), Names({1, 2, 3, 1}));
        EXPECT_EQ(shownAtTheSecondWait, rig.Pic("1.jpg"));
        const std::vector<std::string> lines = rig.log.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "tip Wallpaper - 2.jpg"), lines.end());
        EXPECT_EQ(rig.lists->History().length, 2u);  // 1 and 3: going back adds no change
    }
}

// With a picture per monitor a change is the whole set: Previous puts the set before back on both
// monitors, and Next after it the latest set.
TEST(HistoryWalk, APicturePerMonitorGoesBackSetBySet) {
    ListsWalkRig rig;
    rig.settings.SetPerMonitor(1);
    rig.desktop.monitors = {{0, 0, 800, 600}, {800, 0, 1400, 800}};
    for (int n = 1; n <= 6; ++n) {
        WriteFile(rig.root / (std::to_string(n) + ".jpg"), kPicture);
    }
    rig.settings.SetOrder(OrderByName);
    const auto back = [&rig] { rig.settings.RequestPrevious(); };
    rig.Walk(4, {nullptr, back});
    std::vector<std::string> sets;
    for (const std::string& line : rig.log.Lines()) {
        if (line.rfind("apply-monitors", 0) == 0) {
            sets.push_back(line.substr(0, line.find(" tile=")));
        }
    }
    EXPECT_EQ(sets,
              (std::vector<std::string>{
                  "apply-monitors 1-1.bmp@0,0 2-2.bmp@800,0", "apply-monitors 1-3.bmp@0,0 2-4.bmp@800,0",
                  "apply-monitors 1-1.bmp@0,0 2-2.bmp@800,0", "apply-monitors 1-3.bmp@0,0 2-4.bmp@800,0"}));
    EXPECT_EQ(rig.lists->History().length, 2u);
}

TEST(HistoryWalk, NothingFurtherBackKeepsThePictureOnShowUntilTheNextTick) {
    ListsWalkRig rig;
    for (const int n : {1, 2}) {
        WriteFile(rig.root / (std::to_string(n) + ".jpg"), kPicture);
    }
    rig.settings.SetOrder(OrderByName);
    const auto back = [&rig] { rig.settings.RequestPrevious(); };
    EXPECT_EQ(rig.Walk(3, {back}), Names({1, 2}));
    EXPECT_EQ(rig.lists->History(), (HistoryState{2, 0}));
}

TEST(HistoryWalk, ANeverAgainPictureIsNotShownInTwoRoundsAfterARestart) {
    ListsWalkRig rig;
    for (int n = 1; n <= 4; ++n) {
        WriteFile(rig.root / (std::to_string(n) + ".jpg"), kPicture);
    }
    rig.settings.SetOrder(OrderByName);
    ASSERT_TRUE(rig.lists->Exclude(rig.Pic("2.jpg")));
    rig.Restart();
    EXPECT_EQ(rig.Walk(6), Names({1, 3, 4, 1, 3, 4}));
}

TEST(HistoryWalk, GoingBackPassesOverANeverAgainPicture) {
    ListsWalkRig rig;
    for (int n = 1; n <= 4; ++n) {
        WriteFile(rig.root / (std::to_string(n) + ".jpg"), kPicture);
    }
    rig.settings.SetOrder(OrderByName);
    EXPECT_EQ(rig.Walk(3), Names({1, 2, 3}));
    ASSERT_TRUE(rig.lists->Exclude(rig.Pic("2.jpg")));
    rig.Restart();
    const auto back = [&rig] { rig.settings.RequestPrevious(); };
    EXPECT_EQ(rig.Walk(3, {back, back}), Names({1, 3, 1}));
}

TEST(HistoryWalk, FavouritesOnlyShowsOnlyThem) {
    ListsWalkRig rig;
    for (int n = 1; n <= 5; ++n) {
        WriteFile(rig.root / (std::to_string(n) + ".jpg"), kPicture);
    }
    rig.settings.SetOrder(OrderByName);
    rig.lists->SetFavourite(rig.Pic("2.jpg"), true);
    rig.lists->SetFavourite(rig.Pic("5.jpg"), true);
    // Off: every picture; turned on during the walk: from the next picture on.
    EXPECT_EQ(rig.Walk(7, {nullptr, [&rig] { rig.settings.SetFavouritesOnly(1); }}),
              Names({1, 2, 5, 2, 5, 2, 5}));
}

TEST(OrderWalk, ByNameAndNewestFirstEachFolderThenItsSubfolders) {
    ListsWalkRig rig;
    rig.settings.SetIncludeSubfolders(1);
    const auto now = fs::file_time_type::clock::now();
    // Created in shuffled order, each older than the one before.
    int age = 0;
    for (const char* name : {"7.jpg", "sub10/1.jpg", "10.jpg", "2.jpg", "sub9/1.jpg", "1.jpg", "9.JPG",
                             "8.jpg", "3.jpg", "Sub11/2.jpg", "5.jpg", "4.jpg", "6.jpg"}) {
        WriteFile(rig.root / name, kPicture);
        fs::last_write_time(rig.root / name, now - std::chrono::hours(++age));
    }
    rig.settings.SetOrder(OrderByName);
    std::vector<std::string> expected = Names({1, 2, 3, 4, 5, 6, 7, 8});
    expected.insert(expected.end(), {"9.JPG", "10.jpg", "1.jpg", "1.jpg", "2.jpg"});  // sub9, sub10, Sub11
    EXPECT_EQ(rig.Walk(13), expected);
    // Newest first: the files as made (the folders' own times are those of their last entry).
    rig.Restart();
    rig.settings.SetIncludeSubfolders(0);
    rig.settings.SetOrder(OrderNewestFirst);
    expected = {"7.jpg", "10.jpg", "2.jpg", "1.jpg", "9.JPG", "8.jpg", "3.jpg", "5.jpg", "4.jpg", "6.jpg"};
    EXPECT_EQ(rig.Walk(10), expected);
}

// The worker's own loop: with favourites only and no favourite to show, the whole folder, said once.
TEST(FavouritesWorker, NoFavouriteMarkedOrNoneInTheFolderShowsTheWholeFolder) {
    for (const bool marked : {false, true}) {
        testing::WorkerRig rig(fs::path("data") / "Wallpaper");
        const fs::path pics = rig.tmp.path() / "pics";
        for (const char* name : {"1.jpg", "2.jpg"}) {
            WriteFile(pics / name, kPicture);
        }
        PictureLists lists(rig.tmp.path() / "data", &rig.diagnostics);
        if (marked) {
            WriteFile(rig.tmp.path() / "elsewhere.jpg", kPicture);
            fs::create_directories(rig.tmp.path() / "data");
            ASSERT_TRUE(lists.SetFavourite((rig.tmp.path() / "elsewhere.jpg").string(), true));
        }
        rig.ports.lists = &lists;
        rig.settings.SetStartPath(pics.string());
        rig.settings.SetOrder(OrderByName);
        rig.settings.SetFavouritesOnly(1);
        RotationWorker worker(rig.ports);
        worker.Start();
        ASSERT_TRUE(rig.log.WaitForLine("tip Wallpaper - 1.jpg")) << marked;
        rig.tick.Set();
        ASSERT_TRUE(rig.log.WaitForLine("tip Wallpaper - 2.jpg")) << marked;
        worker.Stop();
        const std::vector<std::string> said = rig.diagnostics.Lines();
        ASSERT_EQ(said.size(), 1u) << marked;
        EXPECT_NE(said[0].find(marked ? "no favourite is in the folder" : "no picture is a favourite yet"),
                  std::string::npos)
            << said[0];
    }
}

}  // namespace
}  // namespace murello
