#include "engine/RotationWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/ShellLinkFiles.h"
#include "tests/engine/EngineFakes.h"
#include "tests/engine/ProcessCpu.h"
#include "tests/engine/WorkerRig.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kPicture;
using testing::Log;
using testing::WriteFile;

using Lines = std::vector<std::string>;

std::size_t CountPrefix(const Lines& lines, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; }));
}

// A gate a fake conversion can be held at.
class Gate {
  public:
    void Arrive() {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    bool WaitArrived() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 10s, [this] { return arrived_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool arrived_ = false;
    bool open_ = false;
};

// Folders a (a1, a2), b (b1, b2), empty, and the path of a missing one.
class WorkerTest : public ::testing::Test, public testing::WorkerRig {
  protected:
    WorkerTest() : WorkerRig("wall") {
        for (const char* name : {"a/a1.gif", "a/a2.gif", "b/b1.gif", "b/b2.gif"}) {
            WriteFile(tmp.path() / name, kPicture);
        }
        fs::create_directories(tmp.path() / "empty");
    }

    std::string Folder(const char* name) const { return (tmp.path() / name).string(); }

    // Waits are generous: a loaded machine (sanitizers, two cores) may be slow, never wrong.
    bool WaitForWalks(int n) {
        for (int i = 0; i < 500 && threads.walks.load() < n; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return threads.walks.load() >= n;
    }
    // The count above is of walks begun; a test that changes the folder after a walk waits for its end.
    bool WaitForWalksEnded(std::uint64_t n) {
        for (int i = 0; i < 500 && settings.WalksEnded() < n; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return settings.WalksEnded() >= n;
    }

    std::optional<std::string> Prepare(const std::string& source, const std::string& output, Size) override {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(hookMutex);
            hook = onPrepare;
        }
        if (hook) {
            hook(source);
        }
        return testing::FakeConvert(tmp.path(), log, source, output);
    }

    bool WaitRunning(RotationWorker& worker, int count) {
        for (int i = 0; i < 1000; ++i) {
            if (worker.RunningWorkers() == count) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::mutex hookMutex;
    std::function<void(const std::string&)> onPrepare;
};

auto TipsFrom(char folder) {
    return [folder](const Lines& lines) {
        return std::count_if(lines.begin(), lines.end(), [folder](const auto& l) {
            return l.rfind(std::string("tip Wallpaper - ") + folder, 0) == 0;
        });
    };
}

TEST_F(WorkerTest, ShowsTheFirstPictureAtOnceAndTheNextAtTheTick) {
    settings.SetStartPath(Folder("a"));
    RotationWorker worker(ports);
    worker.Start();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('a')(l) == 1; }));
    EXPECT_TRUE(fs::exists(wall));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(TipsFrom('a')(log.Lines()), 1);
    tick.Set();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('a')(l) == 2; }));
    worker.Start();  // already going on: no second worker
    EXPECT_EQ(worker.RunningWorkers(), 1);
}

TEST_F(WorkerTest, RestartWhileWaitingLeavesOneWorkerAndNoStrayTick) {
    settings.SetStartPath(Folder("a"));
    RotationWorker worker(ports);
    worker.Start();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('a')(l) == 1; }));
    // A tick that falls just before the change (the timer's, say), then the new folder and the restart.
    // The old worker may still take that tick and show its next picture before it is told to stop; what
    // must hold is that it shows nothing once the restart is made, and that no tick is left over to cut
    // the new folder's first picture short.
    tick.Set();
    settings.SetStartPath(Folder("b"));
    worker.Restart();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('b')(l) == 1; }));
    EXPECT_TRUE(WaitRunning(worker, 1));
    const auto tipsOfA = TipsFrom('a')(log.Lines());
    EXPECT_LE(tipsOfA, 2);
    // The new folder's first picture stays up until the next real tick.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(TipsFrom('b')(log.Lines()), 1);
    EXPECT_EQ(TipsFrom('a')(log.Lines()), tipsOfA);
    tick.Set();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('b')(l) == 2; }));
    EXPECT_EQ(TipsFrom('a')(log.Lines()), tipsOfA);
}

TEST_F(WorkerTest, RestartWhileConvertingAppliesOnlyTheNewFolder) {
    settings.SetStartPath(Folder("a"));
    Gate gate;
    onPrepare = [&gate](const std::string& source) {
        if (PathFromUtf8(source).parent_path().filename() == "a") {
            gate.Arrive();
        }
    };
    RotationWorker worker(ports);
    worker.Start();
    ASSERT_TRUE(gate.WaitArrived());
    settings.SetStartPath(Folder("b"));
    worker.Restart();
    gate.Open();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('b')(l) == 1; }));
    EXPECT_TRUE(WaitRunning(worker, 1));
    const Lines lines = log.Lines();
    EXPECT_EQ(TipsFrom('a')(lines), 0);
    EXPECT_EQ(CountPrefix(lines, "apply A"), 0u);
    EXPECT_EQ(CountPrefix(lines, "apply B"), 1u);
}

TEST_F(WorkerTest, RestartWhileWalkingAMissingFolder) {
    settings.SetStartPath(Folder("missing"));
    RotationWorker worker(ports);
    worker.Start();
    while (threads.walks.load() < 1) {
        std::this_thread::sleep_for(1ms);
    }
    settings.SetStartPath(Folder("b"));
    worker.Restart();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('b')(l) == 1; }, 900ms));
    EXPECT_TRUE(WaitRunning(worker, 1));
}

TEST_F(WorkerTest, StopDuringConversionWaitsAndNothingIsAppliedAfterIt) {
    settings.SetStartPath(Folder("a"));
    Gate gate;
    onPrepare = [&gate](const std::string&) { gate.Arrive(); };
    RotationWorker worker(ports);
    worker.Start();
    ASSERT_TRUE(gate.WaitArrived());
    std::atomic<bool> stopped{false};
    std::thread exiting([&] {
        worker.Stop();
        stopped = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(stopped.load());  // the conversion is waited for, not abandoned
    gate.Open();
    exiting.join();
    EXPECT_EQ(worker.RunningWorkers(), 0);
    EXPECT_EQ(CountPrefix(log.Lines(), "apply"), 0u);
    EXPECT_EQ(CountPrefix(log.Lines(), "tip"), 0u);
}

TEST_F(WorkerTest, StopEndsAWaitAndAPause) {
    for (const char* folder : {"a", "empty", "missing"}) {
        SCOPED_TRACE(folder);
        settings.SetStartPath(Folder(folder));
        RotationWorker worker(ports);
        worker.Start();
        while (threads.walks.load() < 1) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(20ms);
        const auto before = std::chrono::steady_clock::now();
        worker.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 900ms);  // well inside the pause
        EXPECT_EQ(worker.RunningWorkers(), 0);
        threads.walks = 0;
    }
}

TEST_F(WorkerTest, AnIntervalShorterThanAConversionShowsPicturesBackToBack) {
    settings.SetStartPath(Folder("a"));
    onPrepare = [this](const std::string&) { tick.Set(); };  // the timer fired while converting
    RotationWorker worker(ports);
    worker.Start();
    EXPECT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('a')(l) >= 4; }));
}

// The rotation never stops while the program runs: a picture whose work throws is passed over, said
// once, and the others keep coming.
TEST_F(WorkerTest, AnExceptionPassesOverThatPictureAndTheWorkerGoesOn) {
    settings.SetStartPath(Folder("a"));
    onPrepare = [](const std::string& source) {
        if (fs::path(source).filename() == "a1.gif") {
            throw std::runtime_error("out of memory, say");
        }
    };
    RotationWorker worker(ports);
    worker.Start();
    for (int shown = 1; shown <= 3; ++shown) {
        ASSERT_TRUE(log.WaitUntil([shown](const Lines& l) {
            return std::count(l.begin(), l.end(), "tip Wallpaper - a2.gif") == shown;
        }));
        tick.Set();
    }
    EXPECT_EQ(worker.RunningWorkers(), 1);
    const Lines lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "tip Wallpaper - a1.gif"), 0);
    const auto said = diagnostics.Lines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("a1.gif"), std::string::npos) << said[0];
}

TEST_F(WorkerTest, AnEmptyOrMissingFolderCostsNoProcessor) {
    for (const char* folder : {"empty", "missing"}) {
        SCOPED_TRACE(folder);
        threads.walks = 0;
        settings.SetStartPath(Folder(folder));
        RotationWorker worker(ports);
        const double cpuBefore = testing::ProcessCpuSeconds();
        worker.Start();
        std::this_thread::sleep_for(1200ms);
        const double cpu = testing::ProcessCpuSeconds() - cpuBefore;
        EXPECT_LE(threads.walks.load(), 3);
        EXPECT_GE(threads.walks.load(), 1);
        EXPECT_LT(cpu, 0.25);
        // A tick ends the pause at once.
        const int walks = threads.walks.load();
        tick.Set();
        EXPECT_TRUE(WaitForWalks(walks + 1));
    }
}

TEST_F(WorkerTest, AFolderThatAppearsIsTakenUpWithinAboutASecond) {
    settings.SetStartPath(Folder("later"));
    RotationWorker worker(ports);
    worker.Start();
    std::this_thread::sleep_for(100ms);
    WriteFile(tmp.path() / "later" / "l1.gif", kPicture);
    EXPECT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('l')(l) == 1; }, 2500ms));
}

// Watches the test changes by hand. Change() does what a watch's thread does when the kernel reports; the
// watch that is going lets go of its wake first, as a real one stops its thread.
struct FakeWatches {
    std::mutex mutex;
    std::atomic<bool> changed{false};
    bool covers = false;
    FolderWatchWake wake;  // the live watch's
    std::vector<std::pair<std::string, bool>> asked;
    void Change() {
        changed = true;
        std::lock_guard lock(mutex);
        if (wake) {
            wake();
        }
    }
    // What the worker has asked for once it has asked n times (or after five seconds).
    std::vector<std::pair<std::string, bool>> WaitForAsked(std::size_t n) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex);
                if (asked.size() >= n) {
                    return asked;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        std::lock_guard lock(mutex);
        return asked;
    }
};

struct FakeWatch : FolderWatch {
    FakeWatch(FakeWatches& all, FolderWatchWake wake) : all_(all) {
        std::lock_guard lock(all_.mutex);
        all_.wake = std::move(wake);
    }
    ~FakeWatch() override {
        std::lock_guard lock(all_.mutex);
        all_.wake = nullptr;
    }
    FakeWatch(const FakeWatch&) = delete;
    FakeWatch& operator=(const FakeWatch&) = delete;
    bool Changed() override { return all_.changed.exchange(false); }
    bool CoversTree() const override { return all_.covers; }
    FakeWatches& all_;
};

// Records what the worker asks for; a folder named "missing" gets no watch.
struct RecordingWatcher : FolderWatcher {
    explicit RecordingWatcher(FakeWatches& all) : watches(all) {}
    std::unique_ptr<FolderWatch> Watch(const std::string& folder, bool subfolders,
                                       FolderWatchWake wake) override {
        {
            std::lock_guard lock(watches.mutex);
            watches.asked.emplace_back(folder, subfolders);
        }
        if (folder.ends_with("missing")) {
            return nullptr;
        }
        return std::make_unique<FakeWatch>(watches, std::move(wake));
    }
    FakeWatches& watches;
};

// Options of a worker over watched folders: a short idle pause, the re-walk pause given.
WorkerOptions WatchedOptions(std::chrono::milliseconds rewalkPause) {
    WorkerOptions options;
    options.idlePause = 20ms;
    options.rewalkPause = rewalkPause;
    return options;
}

// An empty folder under a watch is walked again at a change, a tick, a change of the walk's options or
// after the re-walk pause, and the worker sleeps in between (the idle pause is not looked at); a folder
// that cannot be watched (no watch given) keeps the idle pause.
TEST_F(WorkerTest, AWatchedEmptyFolderIsWalkedAgainOnlyWhenItChanges) {
    FakeWatches watches;
    RecordingWatcher watcher(watches);
    ports.watcher = &watcher;
    const WorkerOptions options = WatchedOptions(60s);
    settings.SetStartPath(Folder("empty"));
    settings.SetIncludeSubfolders(1);
    {
        RotationWorker worker(ports, options);
        worker.Start();
        ASSERT_TRUE(WaitForWalks(1));
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(threads.walks.load(), 1);  // twenty idle pauses, one walk
        {
            const auto asked = watches.WaitForAsked(1);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], std::pair(Folder("empty"), true));
        }
        tick.Set();  // a tick still walks at once
        EXPECT_TRUE(WaitForWalks(2));
        EXPECT_EQ(threads.walks.load(), 2);
        // An option of the walk changed, announced as the shell does: walked again with the new option.
        settings.SetIncludeSubfolders(0);
        tick.WakeAll();
        EXPECT_TRUE(WaitForWalks(3));
        {
            const auto asked = watches.WaitForAsked(3);
            ASSERT_EQ(asked.size(), 3u);
            EXPECT_EQ(asked[2], std::pair(Folder("empty"), false));
        }
        WriteFile(tmp.path() / "empty" / "e1.gif", kPicture);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(TipsFrom('e')(log.Lines()), 0);
        // The watch wakes the worker at once (the re-walk pause is a minute).
        watches.Change();
        EXPECT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('e')(l) == 1; }, 5000ms));
    }
    threads.walks = 0;
    settings.SetStartPath(Folder("missing"));
    RotationWorker worker(ports, options);
    worker.Start();
    // Nothing to watch: walked again at every idle pause.
    EXPECT_TRUE(WaitForWalks(5));
}

// An option of the walk changed while the walk ran (set here as the walk begins, no wake sent) has the
// empty folder walked again at once with it, not after the re-walk pause.
TEST_F(WorkerTest, AnOptionChangedWhileTheWalkRanIsNotMissed) {
    FakeWatches watches;
    RecordingWatcher watcher(watches);
    ports.watcher = &watcher;
    const WorkerOptions options = WatchedOptions(60s);
    settings.SetStartPath(Folder("empty"));
    settings.SetIncludeSubfolders(1);
    threads.onWalk = [this] {
        if (threads.walks.load() == 1) {
            settings.SetIncludeSubfolders(0);
        }
    };
    RotationWorker worker(ports, options);
    worker.Start();
    const auto asked = watches.WaitForAsked(2);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], std::pair(Folder("empty"), false));
}

// A watch that never reports still has the tree walked again after the re-walk pause, unless it covers
// the whole tree: that one is trusted, and only a change walks again (not the timer's ticks).
TEST_F(WorkerTest, AQuietWatchHasTheTreeWalkedAgainAfterTheRewalkPauseUnlessItCoversTheTree) {
    for (const bool covers : {false, true}) {
        SCOPED_TRACE(covers ? "covers the tree" : "does not cover the tree");
        const char prefix = covers ? 'c' : 'e';
        const std::string folder = covers ? "covered" : "empty";
        FakeWatches watches;
        watches.covers = covers;
        RecordingWatcher watcher(watches);
        ports.watcher = &watcher;
        const WorkerOptions options = WatchedOptions(50ms);
        // Deep in the tree, where the start folder's own time does not show it.
        fs::create_directories(tmp.path() / folder / "deep");
        settings.SetStartPath(Folder(folder.c_str()));
        settings.SetIncludeSubfolders(1);
        threads.walks = 0;
        const std::uint64_t ended = settings.WalksEnded();
        RotationWorker worker(ports, options);
        worker.Start();
        // Written once the first walk is over: a walk still listing the folder would find it.
        ASSERT_TRUE(WaitForWalksEnded(ended + 1));
        WriteFile(tmp.path() / folder / "deep" / (std::string(1, prefix) + "1.gif"), kPicture);
        const auto shown = [prefix](const Lines& l) { return TipsFrom(prefix)(l) == 1; };
        if (!covers) {
            EXPECT_TRUE(log.WaitUntil(shown, 2000ms));
            continue;
        }
        // Ten re-walk pauses and the timer's ticks: the watch said nothing, so the tree stays as walked.
        for (int i = 0; i < 10; ++i) {
            tick.Set();
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(threads.walks.load(), 1);
        EXPECT_FALSE(shown(log.Lines()));
        watches.Change();
        EXPECT_TRUE(log.WaitUntil(shown, 5000ms));
    }
}

// A picture put into the start folder itself (before the watch began, or past a watch that missed its
// folder being made anew) is taken up at the next tick: the tick looks at the folder's own time.
TEST_F(WorkerTest, AtATickAQuietTrustedWatchStillSeesTheStartFolderChange) {
    FakeWatches watches;
    watches.covers = true;
    fs::create_directories(tmp.path() / "covered");
    settings.SetStartPath(Folder("covered"));
    RecordingWatcher watcher(watches);
    ports.watcher = &watcher;
    RotationWorker worker(ports, WatchedOptions(50ms));
    worker.Start();
    ASSERT_TRUE(WaitForWalks(1));
    // File times are coarse: the folder made anew must not share the old one's.
    const auto made = fs::last_write_time(tmp.path() / "covered");
    do {
        WriteFile(tmp.path() / "probe", "x");
    } while (fs::last_write_time(tmp.path() / "probe") <= made);
    fs::remove_all(tmp.path() / "covered");
    WriteFile(tmp.path() / "covered" / "c1.gif", kPicture);
    tick.Set();
    EXPECT_TRUE(log.WaitUntil([](const Lines& l) { return TipsFrom('c')(l) == 1; }, 5000ms));
}

TEST_F(WorkerTest, ThousandRandomFolderChangesAndExits) {
    for (int f = 0; f < 4; ++f) {
        for (int p = 0; p < 3; ++p) {
            WriteFile(tmp.path() / testing::Numbered("f", f) /
                          (testing::Numbered("f", f, "_") + testing::Numbered("", p, ".gif")),
                      kPicture);
        }
    }
    const std::vector<std::string> folders = {Folder("f0"), Folder("f1"),    Folder("f2"),
                                              Folder("f3"), Folder("empty"), Folder("missing")};
    std::atomic<bool> stopped{true};
    std::atomic<int> appliedWhileStopped{0};
    desktop.onApply = [&](const std::string&) {
        if (stopped.load()) {
            appliedWhileStopped.fetch_add(1);
        }
    };
    std::atomic<unsigned> conversions{0};
    onPrepare = [&](const std::string&) {
        if (conversions.fetch_add(1) % 3 == 0) {
            std::this_thread::sleep_for(200us);  // busy converting
        }
    };
    std::atomic<bool> ticking{true};
    std::thread ticker([&] {
        while (ticking.load()) {
            tick.Set();
            // Not shorter: Windows sleeps no less than about a millisecond, and shorter requests come
            // back at once there, so the ticker would spin and starve a two-core machine.
            std::this_thread::sleep_for(1ms);
        }
    });

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    RotationWorker worker(ports);
    settings.SetStartPath(folders[0]);
    stopped = false;
    worker.Start();
    for (int i = 0; i < 1000; ++i) {
        const unsigned action = random() % 10;
        if (action < 6) {
            settings.SetStartPath(folders[random() % folders.size()]);
            worker.Restart();
        } else if (action < 8) {
            worker.Stop();
            stopped = true;
            ASSERT_EQ(worker.RunningWorkers(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            stopped = false;
            worker.Start();
        } else if (action == 8) {
            worker.Start();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    }
    // The last change: exactly one worker goes on, on its folder, and only its pictures come.
    settings.SetStartPath(Folder("f2"));
    worker.Restart();
    ASSERT_TRUE(WaitRunning(worker, 1));
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) {
        return std::count(l.begin(), l.end(), "apply F2_0.bmp tile=0") +
                   std::count(l.begin(), l.end(), "apply F2_1.bmp tile=0") +
                   std::count(l.begin(), l.end(), "apply F2_2.bmp tile=0") >
               0;
    }));
    log.Clear();
    ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return CountPrefix(l, "apply") >= 6; }));
    worker.Stop();
    stopped = true;
    const Lines lines = log.Lines();
    EXPECT_EQ(CountPrefix(lines, "apply F2_"), CountPrefix(lines, "apply"));
    EXPECT_EQ(worker.RunningWorkers(), 0);
    std::this_thread::sleep_for(20ms);
    ticking = false;
    ticker.join();
    EXPECT_EQ(appliedWhileStopped.load(), 0);
}

// A walk that finds no picture at all says why (missing, empty, other types, types the option would
// show, with their count) once in the tip and in the report the frame reads, not again at each idle
// walk; a picture shown clears it, and the next empty walk says it again.
TEST_F(WorkerTest, AFolderWithNoPictureIsReportedOnceWithItsCause) {
    for (const char* name : {"others/notes.txt", "others/sub/deep.png", "types/a.png", "types/b.JPEG",
                             "types/c.jpe", "types/d.webp", "types/e.txt", "plain-file"}) {
        WriteFile(tmp.path() / name, kPicture);
    }
    const struct {
        const char* folder;
        EmptyCause cause;
        std::uint32_t otherTypes;
    } cases[] = {
        {"missing", EmptyCause::Missing, 0}, {"plain-file", EmptyCause::Missing, 0},
        {"empty", EmptyCause::Empty, 0},     {"others", EmptyCause::OtherTypes, 0},  // no subfolders
        {"types", EmptyCause::TypesOff, 4},
    };
    WorkerOptions options;
    options.idlePause = 20ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        log.Clear();
        threads.walks = 0;
        settings.SetStartPath(Folder(c.folder));
        RotationWorker worker(ports, options);
        worker.Start();
        const std::string tip = "tip Murello - no pictures in " + Folder(c.folder);
        ASSERT_TRUE(log.WaitForLine(tip));
        ASSERT_TRUE(WaitForWalks(4));
        worker.Stop();
        EXPECT_EQ(log.Count(tip), 1u);
        EXPECT_EQ(settings.EmptyFolderReport(), (EmptyFolder{Folder(c.folder), c.cause, c.otherTypes}));
        EXPECT_TRUE(settings.NothingToShow());
    }

    // With "All picture types" on they are pictures: nothing to report.
    settings.SetAllPictureTypes(1);
    log.Clear();
    {
        RotationWorker worker(ports, options);
        worker.Start();
        ASSERT_TRUE(log.WaitUntil([](const Lines& l) { return CountPrefix(l, "tip Wallpaper - ") > 0; }));
    }
    EXPECT_EQ(settings.EmptyFolderReport(), std::nullopt);
    settings.SetAllPictureTypes(0);

    // Emptied after a picture: said again.
    settings.SetStartPath(Folder("empty"));
    WriteFile(tmp.path() / "empty" / "only.gif", kPicture);
    log.Clear();
    threads.walks = 0;
    RotationWorker worker(ports, options);
    worker.Start();
    ASSERT_TRUE(log.WaitForLine("tip Wallpaper - only.gif"));
    fs::remove(tmp.path() / "empty" / "only.gif");
    tick.Set();
    ASSERT_TRUE(log.WaitForLine("tip Murello - no pictures in " + Folder("empty")));
    EXPECT_EQ(settings.EmptyFolderReport(), (EmptyFolder{Folder("empty"), EmptyCause::Empty, 0}));
}

}  // namespace
}  // namespace murello
