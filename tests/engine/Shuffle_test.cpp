// The shuffle's round, the walk with the shuffle and with "All picture types", and the redraw of the
// picture on show.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/FolderWalk.h"
#include "engine/ShellLinkFiles.h"
#include "engine/ShuffleRound.h"
#include "tests/engine/EngineFakes.h"
#include "tests/engine/LnkBuilder.h"
#include "tests/engine/WorkerRig.h"
#include "tests/engine/nodes/FileNodes.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using testing::kPicture;
using testing::TempDir;
using testing::WriteFile;

// The paths need not exist, since the round deals in keys alone. The same number gives the same
// key again, and ranges that do not overlap, such as Keys(10) and Keys(2, 100), stand for
// different pictures.
std::vector<std::uint64_t> Keys(int count, int first = 0) {
    std::vector<std::uint64_t> keys;
    for (int i = first; i < first + count; ++i) {
        keys.push_back(PictureKey("/pics/" + std::to_string(i) + ".jpg"));
    }
    return keys;
}

// BeginDraw and Draw over a listing made for this one pick.
std::optional<std::size_t> Pick(ShuffleRound& round, const std::vector<std::uint64_t>& keys,
                                std::mt19937_64& random) {
    std::vector<std::uint32_t> open = round.BeginDraw(keys);
    return round.Draw(open, keys.size(), random);
}

TEST(ShuffleRound, EveryPictureOnceBeforeAnyRepeat) {
    TempDir tmp;
    ShuffleRound round(tmp.path() / "round");
    std::mt19937_64 random(7);
    const auto keys = Keys(50);
    std::set<std::size_t> seen;
    std::vector<std::size_t> order;
    for (int i = 0; i < 50; ++i) {
        const auto pick = Pick(round, keys, random);
        ASSERT_TRUE(pick);
        EXPECT_TRUE(seen.insert(*pick).second) << "repeat at " << i;
        order.push_back(*pick);
        round.MarkShown(keys[*pick]);
    }
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(order, sorted);  // in random order, not the listing's
    // The 51st pick starts a new round.
    ASSERT_TRUE(Pick(round, keys, random));
    EXPECT_EQ(round.ShownCount(), 0u);
    EXPECT_FALSE(Pick(round, {}, random));
}

TEST(ShuffleRound, NewPicturesJoinTheRoundAndRemovedOnesLeaveIt) {
    TempDir tmp;
    ShuffleRound round(tmp.path() / "round");
    std::mt19937_64 random(1);
    auto keys = Keys(10);
    for (int i = 0; i < 5; ++i) {
        round.MarkShown(keys[*Pick(round, keys, random)]);
    }
    // Three removed (whether shown or not), two added.
    keys.erase(keys.begin(), keys.begin() + 3);
    const auto added = Keys(2, 100);
    keys.insert(keys.end(), added.begin(), added.end());
    std::set<std::uint64_t> rest;
    while (true) {
        const auto pick = Pick(round, keys, random);
        ASSERT_TRUE(pick);
        if (round.ShownCount() == 0) {
            break;  // the round ended: a new one began with this pick
        }
        EXPECT_TRUE(rest.insert(keys[*pick]).second);
        round.MarkShown(keys[*pick]);
        ASSERT_LE(rest.size(), keys.size());
    }
    for (const std::uint64_t key : added) {
        EXPECT_EQ(rest.count(key), 1u);
    }
    // Only what is still listed and was not shown before the change was shown after it.
    EXPECT_LE(rest.size(), keys.size());
}

TEST(ShuffleRound, SurvivesARestartThroughItsFile) {
    TempDir tmp;
    const fs::path file = tmp.path() / "round";
    const auto keys = Keys(20);
    {
        ShuffleRound round(file);
        std::mt19937_64 random(3);
        for (int i = 0; i < 12; ++i) {
            round.MarkShown(keys[*Pick(round, keys, random)]);
        }
        ASSERT_TRUE(round.Save());
    }
    ShuffleRound again(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ShownCount(), 12u);
    std::mt19937_64 random(4);
    std::set<std::uint64_t> rest;
    for (int i = 0; i < 8; ++i) {
        const auto pick = Pick(again, keys, random);
        EXPECT_TRUE(rest.insert(keys[*pick]).second);
        again.MarkShown(keys[*pick]);
    }
    EXPECT_EQ(again.ShownCount(), 20u);
    // No temporary file is left beside it.
    EXPECT_EQ(testing::Listing(tmp.path()), std::vector<std::string>{"round"});
}

// Each save adds the pictures shown since the last one to the file while nothing else touched it; a file
// changed, replaced or made a link meanwhile, and a round that lost pictures, are written whole.
TEST(ShuffleRound, ExtendedWhileUntouchedWrittenWholeOtherwise) {
    TempDir tmp;
    const fs::path file = tmp.path() / "round";
    const fs::path outside = tmp.path() / "outside";
    WriteFile(outside, "murello shuffle round 1\n0000000000000001\n");
    const auto keys = Keys(10);
    ShuffleRound round(file);
    std::mt19937_64 random(5);
    std::vector<std::uint32_t> open = round.BeginDraw(keys);
    const auto showNext = [&] {
        round.MarkShown(keys[*round.Draw(open, keys.size(), random)]);
        ASSERT_TRUE(round.Save());
    };
    const auto expectOnDisk = [&](std::size_t count) {
        ShuffleRound again(file);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.ShownCount(), count);
        EXPECT_EQ(fs::file_size(file), std::string_view("murello shuffle round 1\n").size() + 17 * count);
        EXPECT_FALSE(again.Contains(1));
    };
    showNext();
    showNext();
    expectOnDisk(2);
    // Another round's file put in its place: replaced, not extended.
    WriteFile(file, "murello shuffle round 1\n0000000000000001\n");
    showNext();
    expectOnDisk(3);
    // A link: replaced, not followed (where links cannot be made: a file gone, written anew).
    fs::remove(file);
    std::error_code linkError;
    fs::create_symlink(outside, file, linkError);
    showNext();
    EXPECT_FALSE(fs::is_symlink(file));
    expectOnDisk(4);
    EXPECT_EQ(testing::ReadFile(outside), "murello shuffle round 1\n0000000000000001\n");
    // Pictures no longer listed leave the round and the file.
    const std::vector<std::uint64_t> fewer(keys.begin(), keys.begin() + 2);
    open = round.BeginDraw(fewer);
    round.MarkShown(fewer[*round.Draw(open, fewer.size(), random)]);
    ASSERT_TRUE(round.Save());
    expectOnDisk(round.ShownCount());
    EXPECT_LE(round.ShownCount(), 2u);
    // Read back, then extended again.
    ShuffleRound reread(file);
    ASSERT_TRUE(reread.Load());
    reread.MarkShown(keys[9]);
    ASSERT_TRUE(reread.Save());
    expectOnDisk(round.ShownCount() + 1);
    EXPECT_EQ(testing::Listing(tmp.path()), (std::vector<std::string>{"outside", "round"}));
}

TEST(ShuffleRound, ADamagedHostileOrHugeFileIsNotReadAndIsReplacedCleanly) {
    TempDir tmp;
    const fs::path outside = tmp.path() / "outside";
    // A valid state file with one key. If Load followed the link made to it below, it would
    // succeed and the case would fail.
    WriteFile(outside, "murello shuffle round 1\n0000000000000001\n");
    // Each case puts something unreadable as a round at the path. Load must refuse it and leave
    // the round empty, and Save must then put a good file in its place, the folder excepted.
    const struct {
        const char* name;
        // False: the platform cannot make it, the case is passed over.
        std::function<bool(const fs::path&)> make;
    } cases[] = {
        {"empty", [](const fs::path& p) { return WriteFile(p, ""), true; }},
        {"other header", [](const fs::path& p) { return WriteFile(p, "murello shuffle round 2\n"), true; }},
        {"cut-off line",
         [](const fs::path& p) { return WriteFile(p, "murello shuffle round 1\n00000000000000"), true; }},
        {"not hex",
         [](const fs::path& p) { return WriteFile(p, "murello shuffle round 1\n00000000000000zz\n"), true; }},
        {"too long",
         [](const fs::path& p) {
             // A key is 64 bits, sixteen hex digits; a longer line is refused even though its
             // value would fit.
             return WriteFile(p, "murello shuffle round 1\n000000000000000001\n"), true;
         }},
        {"binary",
         [](const fs::path& p) { return WriteFile(p, std::string("murello\0\xff\xfe", 10)), true; }},
        {"huge",
         [](const fs::path& p) {
             WriteFile(p, "murello shuffle round 1\n");
             // The header is valid and the rest is filled with zeros to one byte over the limit.
             fs::resize_file(p, kMaxShuffleStateBytes + 1);
             return true;
         }},
        {"link elsewhere",
         [&outside](const fs::path& p) {
             // Creating a link may need a right the user lacks, on Windows for one; the error code
             // turns that into a skipped case instead of an exception.
             std::error_code error;
             fs::create_symlink(outside, p, error);
             return !error;
         }},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }},
        {"pipe", [](const fs::path& p) { return testing::MakeNamedPipe(p); }},
    };
    for (const auto& c : cases) {
        const fs::path file = tmp.path() / c.name;
        if (!c.make(file)) {
            continue;
        }
        ShuffleRound round(file);
        EXPECT_FALSE(round.Load()) << c.name;
        EXPECT_EQ(round.ShownCount(), 0u) << c.name;
        // The key is arbitrary; finding it again after the reload proves that this round's state,
        // not the old content, is in the file.
        round.MarkShown(42);
        const bool saved = round.Save();
        if (std::string(c.name) == "folder") {
            EXPECT_FALSE(saved);  // a folder is not replaced; the round goes on in memory
            continue;
        }
        EXPECT_TRUE(saved) << c.name;
        ShuffleRound again(file);
        EXPECT_TRUE(again.Load()) << c.name;
        EXPECT_TRUE(again.Contains(42)) << c.name;
    }
    // The link was replaced, not followed.
    EXPECT_EQ(testing::ReadFile(outside), "murello shuffle round 1\n0000000000000001\n");
}

// Walks of one worker on the test's thread; every wait returns at once.
class Rig : public testing::WalkRig {
  public:
    // tmp belongs to the base class and is therefore ready before round is built from its path.
    Rig() : WalkRig(fs::path("data") / "Wallpaper"), round(tmp.path() / "data" / "round") {}

    std::vector<std::string> Shuffle(int passes) {
        WalkContext context = Context();
        context.round = &round;
        for (int i = 0; i < passes; ++i) {
            ShuffleOnce(settings.StartPath(), context);
        }
        return Prepared();
    }

    ShuffleRound round;
};

TEST(ShuffleWalk, ShowsEachPictureOnceThenBeginsAgainAcrossARestart) {
    Rig rig;
    for (const char* name : {"a.jpg", "b.gif", "c.bmp", "d.tga", "e.pcx"}) {
        WriteFile(rig.root / name, kPicture);
    }
    // An ending that is no picture's: were it taken, the five names expected below would not come
    // out.
    WriteFile(rig.root / "notes.txt", kPicture);
    auto shown = rig.Shuffle(3);
    {
        // A new worker (a restart of the program) goes on with the same round from its file.
        ShuffleRound reloaded(rig.tmp.path() / "data" / "round");
        ASSERT_TRUE(reloaded.Load());
        // The test does not call Save, so the three marks are in the file only because the walk
        // stored them as it went.
        EXPECT_EQ(reloaded.ShownCount(), 3u);
        rig.round = std::move(reloaded);
    }
    shown = rig.Shuffle(2);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 5u);
    // The settings hold the full path of the picture on show, not just its name as the log helper
    // returns it.
    EXPECT_EQ(rig.settings.ShownPicture(), (rig.root / shown.back()).string());
    shown = rig.Shuffle(5);
    // Entries from the sixth on belong to the second round, which again must hold all five names.
    EXPECT_EQ(std::set<std::string>(shown.begin() + 5, shown.end()).size(), 5u);
}

// "p<i>.jpg", appended piece by piece: GCC 12 at -O3 sees a false overlap in "p" + text + ".jpg".
std::string Numbered(int i) {
    std::string name = "p";
    name += std::to_string(i);
    name += ".jpg";
    return name;
}

TEST(ShuffleWalk, AFolderChangingMidRoundJoinsNewAndSkipsRemoved) {
    Rig rig;
    for (int i = 0; i < 6; ++i) {
        WriteFile(rig.root / Numbered(i), kPicture);
    }
    // Between pictures: one removed, one added.
    int waits = 0;
    std::string removed;
    rig.onWait = [&] {
        // The second wait comes with two pictures shown. The first file not yet prepared is
        // deleted, so three old ones and new.jpg remain: 2 + 3 + 1 = 6. Choosing one already shown
        // would not test that a removed picture is skipped.
        if (++waits == 2) {
            for (int i = 0; i < 6; ++i) {
                const fs::path p = rig.root / Numbered(i);
                const auto prepared = rig.Prepared();
                if (std::find(prepared.begin(), prepared.end(), p.filename().string()) == prepared.end()) {
                    removed = p.filename().string();
                    fs::remove(p);
                    break;
                }
            }
            WriteFile(rig.root / "new.jpg", kPicture);
        }
    };
    const auto shown = rig.Shuffle(6);  // 2 before the change, 4 after: the round of 6 ends
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 6u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), removed), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "new.jpg"), 1);
}

// A picture per monitor while shuffling: each set takes the next pictures of the round, so over a round
// of five pictures and two monitors no picture comes twice before every one was shown.
TEST(ShuffleWalk, APicturePerMonitorTakesTheRoundsNextPictures) {
    Rig rig;
    rig.settings.SetPerMonitor(1);
    // Two monitors and six files: the pictures fill three sets exactly, with none left half full
    // at the end.
    rig.desktop.monitors = {{0, 0, 800, 600}, {800, 0, 1400, 800}};
    for (const char* name : {"a.jpg", "b.gif", "c.bmp", "d.tga", "e.pcx", "f.gif"}) {
        WriteFile(rig.root / name, kPicture);
    }
    const auto shown = rig.Shuffle(6);
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 6u);
    std::vector<std::string> sets;
    for (const std::string& line : rig.log.Lines()) {
        if (line.rfind("apply-monitors", 0) == 0) {
            sets.push_back(line);
        }
    }
    // Six pictures at two a set make three calls to the desktop.
    EXPECT_EQ(sets.size(), 3u);
}

// Watches of the shuffle's listing, on the test's thread: each one made is a listing, and a change is seen
// by every watch alive.
struct ListingWatches : FolderWatcher {
    bool covers = true;
    bool give = true;  // false: the folder cannot be watched
    int made = 0;
    std::vector<std::shared_ptr<bool>> changed;
    void Change() {
        for (auto& c : changed) {
            *c = true;
        }
    }
    std::unique_ptr<FolderWatch> Watch(const std::string&, bool, FolderWatchWake) override {
        ++made;
        if (!give) {
            return nullptr;
        }
        struct OneWatch : FolderWatch {
            std::shared_ptr<bool> changed;
            bool covers = false;
            bool Changed() override { return std::exchange(*changed, false); }
            bool CoversTree() const override { return covers; }
        };
        auto watch = std::make_unique<OneWatch>();
        watch->changed = changed.emplace_back(std::make_shared<bool>(false));
        watch->covers = covers;
        return watch;
    }
};

// A watched tree is trusted: its listing serves every pass until the watch sees a change or an option of
// the walk changes; a tree the watch does not cover, or cannot watch, is listed at every pass.
TEST(ShuffleWalk, AWatchedTreeIsListedOnceUntilItChanges) {
    const struct {
        const char* name;
        bool covers, give;
        // Between the second and the third pass.
        std::function<void(Rig&, ListingWatches&)> between;
        int listings;
        std::vector<std::string> alsoShown;
    } cases[] = {
        {"unchanged", true, true, nullptr, 1, {}},
        {"a picture added",
         true,
         true,
         [](Rig& rig, ListingWatches& w) {
             WriteFile(rig.root / "new.jpg", kPicture);
             w.Change();
         },
         2,
         {"new.jpg"}},
        {"all picture types",
         true,
         true,
         [](Rig& rig, ListingWatches&) { rig.settings.SetAllPictureTypes(1); },
         2,
         {"f.png"}},
        {"not covered", false, true, nullptr, 6, {}},
        {"not watched", true, false, nullptr, 6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const char* name : {"a.jpg", "b.gif", "c.bmp", "d.tga", "e.pcx"}) {
            WriteFile(rig.root / name, kPicture);
        }
        WriteFile(rig.root / "f.png", kPicture);
        ListingWatches watches;
        watches.covers = c.covers;
        watches.give = c.give;
        rig.ports.watcher = &watches;
        WalkContext context = rig.Context();
        context.round = &rig.round;
        const std::size_t round = 5 + c.alsoShown.size();
        for (std::size_t pass = 0; pass < round + 1; ++pass) {
            if (pass == 2 && c.between) {
                c.between(rig, watches);
            }
            ASSERT_EQ(ShuffleOnce(rig.settings.StartPath(), context), WalkEnd::Finished);
            EXPECT_TRUE(context.showedPicture);
        }
        EXPECT_EQ(watches.made, c.listings);
        const auto shown = rig.Prepared();
        ASSERT_EQ(shown.size(), round + 1);
        // Each picture once in the round, the one added with it; the next pass begins a new round.
        const std::set<std::string> inRound(shown.begin(),
                                            shown.begin() + static_cast<std::ptrdiff_t>(round));
        EXPECT_EQ(inRound.size(), round);
        for (const std::string& name : c.alsoShown) {
            EXPECT_EQ(inRound.count(name), 1u) << name;
        }
        EXPECT_EQ(rig.round.ShownCount(), 1u);
        // The round on disk is the one in memory.
        ShuffleRound reloaded(rig.tmp.path() / "data" / "round");
        ASSERT_TRUE(reloaded.Load());
        EXPECT_EQ(reloaded.ShownCount(), 1u);
        EXPECT_TRUE(reloaded.Contains(PictureKey((rig.root / shown.back()).string())));
    }
}

TEST(ShuffleWalk, AnEmptyFolderShowsNothing) {
    Rig rig;
    // The context is built here instead of through Shuffle because the test needs the end of the
    // walk and showedPicture. With nothing to pick, the pass must finish normally rather than wait
    // or repeat.
    WalkContext context = rig.Context();
    context.round = &rig.round;
    EXPECT_EQ(ShuffleOnce(rig.settings.StartPath(), context), WalkEnd::Finished);
    EXPECT_FALSE(context.showedPicture);
}

TEST(AllPictureTypes, TakesTheFourEndingsOnlyWhenOnAndOnlyAsTheEnding) {
    for (const bool on : {false, true}) {
        Rig rig;
        rig.settings.SetAllPictureTypes(on ? 1 : 0);
        // Mixed case checks that endings are matched without regard to it. "e.png.txt" and
        // "f.pngx" contain an ending without ending in it, and g.jpg is shown with the option on
        // or off.
        for (const char* name : {"a.jpeg", "b.JPE", "c.png", "d.WebP", "e.png.txt", "f.pngx", "g.jpg"}) {
            WriteFile(rig.root / name, kPicture);
        }
        // The option applies to a shortcut's target as well: when on, c.png comes twice, once as a
        // file and once through the link; when off, not at all.
        testing::WriteBytes(rig.root / "link.lnk", testing::LnkTo((rig.root / "c.png").string()));
        WalkContext context = rig.Context();
        WalkOnce(rig.settings.StartPath(), context);
        auto shown = rig.Prepared();
        // Sorted so that the test does not depend on the order in which the walk meets the files.
        std::sort(shown.begin(), shown.end());
        if (on) {
            EXPECT_EQ(shown,
                      (std::vector<std::string>{"a.jpeg", "b.JPE", "c.png", "c.png", "d.WebP", "g.jpg"}));
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{"g.jpg"});
        }
    }
}

TEST(Redraw, ANewLayoutShowsThePictureOnShowAgainBeforeTheNext) {
    Rig rig;
    WriteFile(rig.root / "a.gif", kPicture);
    WriteFile(rig.root / "b.gif", kPicture);
    int waits = 0;
    rig.onWait = [&] {
        // Only the first wait asks for a redraw; asking at every wait would show the pictures over
        // and over.
        if (++waits == 1) {
            rig.settings.SetLayout(1);
            rig.settings.RequestRedraw();
        }
    };
    WalkContext context = rig.Context();
    WalkOnce(rig.settings.StartPath(), context);
    const auto shown = rig.Prepared();
    ASSERT_EQ(shown.size(), 3u);
    // Which file comes first is left open. What counts is that it is prepared again for the new
    // layout, and that the walk then goes on to the other one instead of losing its place.
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_EQ(rig.desktop.applied.size(), 3u);
}

}  // namespace
}  // namespace murello
