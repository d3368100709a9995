// Random sequences of what the user and the timer do (Apply of a folder, a layout, an interval; ticks;
// Next, Pause, Resume; Exit) against the whole core with the real worker, while pictures convert on
// the worker's threads. After each sequence: exactly one worker (none after Exit), the folder applied
// last is the one walked, and nothing is applied after the user's wallpaper is put back. Run under the
// tsan preset, every sequence is also a race check.
//
// MURELLO_SEQUENCES sets how many (default 50; scripts/stress runs 1,000), MURELLO_SEQUENCE_SEED the
// first sequence's seed (default: a random one). A failure names the seed that replays it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Composition.h"
#include "engine/RotationWorker.h"
#include "settings/MemoryHive.h"
#include "shell/IntervalTimer.h"
#include "tests/app/FakeInstance.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kOwnWallpaper = "/home/me/own.bmp";
constexpr const char* kPicture = "PICTURE ";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The image library as slow as a real conversion, a few milliseconds: a file that starts with kPicture
// is a picture, anything else is damaged. A saved bitmap names its source, so that the desktop can tell
// which folder a picture it is shown came from.
class SlowImages : public ImageLibrary {
  public:
    ImageObject InitImageObject(const char* path, void*, int, int) override {
        const std::string content = ReadAll(fs::path(path));
        if (content.rfind(kPicture, 0) != 0) {
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        auto picture = std::make_unique<std::string>(path);
        ImageObject object = picture.get();
        open_.emplace(object, std::move(picture));
        return object;
    }
    int ChangeImageFormat(ImageObject, int) override { return 0; }
    int GetWidth(ImageObject) override { return 1600; }
    int GetHeight(ImageObject) override { return 1200; }
    int Stretch(ImageObject, int, int) override {
        std::this_thread::sleep_for(1ms);
        return 0;
    }
    int Crop(ImageObject, int, int, int, int) override { return 1; }
    int Save(ImageObject image, const char* path, int) override {
        std::string source;
        {
            std::lock_guard lock(mutex_);
            source = *open_.at(image);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + source.size() * 40 % 1500));
        WriteAll(fs::path(path), "BM " + source);
        return 0;
    }
    void DeleteImageObject(ImageObject image) override {
        std::lock_guard lock(mutex_);
        open_.erase(image);
    }

  private:
    std::mutex mutex_;
    std::map<ImageObject, std::unique_ptr<std::string>> open_;
};

constexpr const char* kDesktopKey = "Control Panel\\desktop";

// Every picture put on show, with the source its bitmap was made from (empty: not one of ours). The
// desktop key lives in a hive of its own that starts with the user's wallpaper.
class ShowingDesktop : public DesktopWallpaper {
  public:
    ShowingDesktop() { hive_.SetString(kDesktopKey, "Wallpaper", kOwnWallpaper); }
    struct Show {
        std::string path;
        std::string source;
    };
    std::unique_ptr<RegistryKey> OpenDesktopKey() override {
        std::unique_ptr<RegistryKey> key;
        return hive_.OpenKey(kDesktopKey, key) == kErrorSuccess ? std::move(key) : nullptr;
    }
    bool SetDeskWallpaper(std::int32_t, const std::string& path) override {
        const std::string content = ReadAll(fs::path(path));
        std::lock_guard lock(mutex_);
        shows_.push_back({path, content.rfind("BM ", 0) == 0 ? content.substr(3) : std::string()});
        return true;
    }
    Rect WorkArea() override { return {0, 0, 1024, 740}; }
    Size ScreenSize() override { return {1024, 768}; }
    std::vector<Show> Shows() const {
        std::lock_guard lock(mutex_);
        return shows_;
    }

  private:
    MemoryHive hive_;
    mutable std::mutex mutex_;
    std::vector<Show> shows_;
};

// Tips queue up as a front end's would, for the user-interface thread to hand on.
class QueuedTips : public TipSink {
  public:
    void PostTip(const std::string& text) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(text);
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(queue_, {});
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> queue_;
};

class RootPaths : public PlatformPaths {
  public:
    explicit RootPaths(fs::path root) : root_(std::move(root)) {}
    std::string WallpaperFolder() const override { return (root_ / "data" / "Wallpaper").string(); }
    std::string ExecutablePath() const override { return "/usr/bin/murello"; }
    std::string DefaultStartPath() const override { return (root_ / "one").string(); }

  private:
    fs::path root_;
};

// The real worker, its count of running threads kept in view.
class CountedWorker : public WorkerControl {
  public:
    explicit CountedWorker(WorkerPorts ports) : worker_(std::move(ports), Options()) {}
    void Start() override { worker_.Start(); }
    void Restart() override { worker_.Restart(); }
    void Stop() override { worker_.Stop(); }
    int Running() const { return worker_.RunningWorkers(); }

  private:
    static WorkerOptions Options() {
        WorkerOptions options;
        options.idlePause = 5ms;  // an empty folder is walked again soon
        return options;
    }
    RotationWorker worker_;
};

class ScriptLoop : public EventLoop {
  public:
    void Connect(FrameEvents* target) override { events = target; }
    int Run() override {
        if (script && events != nullptr) {
            script(*events);
        }
        return 0;
    }
    std::function<void(FrameEvents&)> script;
    FrameEvents* events = nullptr;
};

// The folders a sequence moves between: three of pictures (one damaged in each, one in a subfolder that
// only "include subfolders" reaches) and an empty one.
struct Folders {
    explicit Folders(const fs::path& base) : root(base) {
        for (const char* name : {"one", "two", "three"}) {
            for (int i = 1; i <= 3; ++i) {
                WriteAll(root / name / (std::string(name) + std::to_string(i) + ".jpg"),
                         std::string(kPicture) + name);
            }
            WriteAll(root / name / "damaged.png", "not a picture");
            WriteAll(root / name / "sub" / (std::string(name) + "-deep.gif"), std::string(kPicture) + "deep");
        }
        fs::create_directories(root / "empty");
        fs::create_directories(root / "data" / "Wallpaper");
    }
    fs::path root;
    std::vector<std::string> names{"one", "two", "three", "empty"};
};

// One sequence, replayable from its seed.
class Sequence {
  public:
    Sequence(const Folders& folders, std::uint64_t seed) : folders_(folders), random_(seed) {
        hive_.SetDword("Software\\Murello\\murello\\Settings", "Minute", 0);
        hive_.SetDword("Software\\Murello\\murello\\Settings", "Seconds", 1);
        ui_.out = &log_;
    }

    void Run() {
        TickEvent().Reset();
        Composition composition(PlatformPorts{instance_, hive_, ui_, tray_, desktop_, autoRun_, paths_,
                                              links_, threads_, tips_, images_, loop_},
                                [this](WorkerPorts ports) -> std::unique_ptr<WorkerControl> {
                                    auto worker = std::make_unique<CountedWorker>(std::move(ports));
                                    worker_ = worker.get();
                                    return worker;
                                });
        loop_.script = [&](FrameEvents& events) { Play(composition, events); };
        composition.Run();
        // Ended without Exit: the worker was stopped all the same.
        if (worker_ != nullptr) {
            EXPECT_EQ(worker_->Running(), 0) << "workers left after the end";
        }
    }

  private:
    void Play(Composition& composition, FrameEvents& events) {
        ASSERT_NE(worker_, nullptr);
        folder_ = (folders_.root / "one").string();
        const int steps = Pick(4, 30);
        for (int step = 0; step < steps; ++step) {
            switch (Pick(0, 9)) {
                case 0:
                case 1:
                    Apply(events, folders_.root / folders_.names[static_cast<std::size_t>(Pick(0, 3))],
                          std::nullopt, std::nullopt);
                    break;
                case 2:
                    Apply(events, fs::path(folder_), Pick(0, 3), std::nullopt);
                    break;
                case 3:
                    Apply(events, fs::path(folder_), std::nullopt, Pick(1, 3));
                    break;
                case 4:
                    events.OnTimer(IDT_INTERVAL);
                    break;
                case 5:
                    composition.Next();
                    break;
                case 6:
                    composition.Pause();
                    break;
                case 7:
                    composition.Resume();
                    break;
                case 8:
                    Pump(events);
                    break;
                default:
                    std::this_thread::sleep_for(std::chrono::microseconds(Pick(0, 3000)));
                    break;
            }
        }
        Settle(composition, events);
        // The end comes while a picture may be converting.
        for (int step = Pick(0, 3); step > 0; --step) {
            if (Pick(0, 1) == 0) {
                composition.Next();
            } else {
                Apply(events, folders_.root / folders_.names[static_cast<std::size_t>(Pick(0, 3))],
                      std::nullopt, std::nullopt);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(Pick(0, 4000)));
        }
        if (Pick(0, 3) == 0) {
            return;  // the loop ends by itself
        }
        ui_.answer = Pick(0, 1) == 0 ? kIdYes : kIdNo;
        events.OnCommand(res::ID_EXIT);
        EXPECT_EQ(worker_->Running(), 0) << "a worker runs on after Exit";
        const std::vector<ShowingDesktop::Show> shows = desktop_.Shows();
        // The worker may show pictures up to the moment Exit stops it, none after: the restore is last.
        if (ui_.answer == kIdYes) {
            ASSERT_FALSE(shows.empty());
            EXPECT_EQ(shows.back().path, kOwnWallpaper) << "a picture came after the restore";
        }
        for (int i = 0; i < 3; ++i) {
            TickEvent().Set();
            events.OnTimer(IDT_INTERVAL);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(desktop_.Shows().size(), shows.size()) << "a picture was applied after Exit";
    }

    // The properties dialog: a folder, a layout button and an interval as given, the rest as it was.
    void Apply(FrameEvents& events, const fs::path& folder, std::optional<int> layout,
               std::optional<int> seconds) {
        ui_.propertiesScript = [&](testing::FakeControls& c) {
            c.Type(res::IDC_FOLDER, folder.string());
            if (layout) {
                constexpr int kLayouts[] = {res::IDC_LAYOUT_CENTER, res::IDC_LAYOUT_TILE, res::IDC_LAYOUT_FIT,
                                            res::IDC_LAYOUT_WORKAREA};
                c.Click(kLayouts[*layout]);
            }
            if (seconds) {
                c.Type(res::IDC_SECONDS, std::to_string(*seconds));
                c.Type(res::IDC_MINUTE, "0");
                c.Type(res::IDC_HOUR, "0");
            }
            if (Pick(0, 4) == 0) {
                c.Click(res::IDC_SUBFOLDERS);
            }
            c.Click(res::IDOK);
        };
        const std::size_t shownBefore = desktop_.Shows().size();
        events.OnCommand(res::ID_PROPERTIES);
        if (folder.string() != folder_) {
            folder_ = folder.string();
            shownWhenApplied_ = shownBefore;
        }
    }

    void Pump(FrameEvents& events) {
        for (const std::string& tip : tips_.Take()) {
            events.OnTrayTip(tip);
        }
    }

    // Waits for the worker to settle on the folder applied last: exactly one worker, and one of that
    // folder's pictures on show and reported (an empty folder: reported as nothing to show). The old
    // worker may still finish the picture it was applying when the Apply came (it had passed its last
    // look at the stop request), but nothing of the old folder comes after the new one's first picture.
    void Settle(Composition& composition, FrameEvents& events) {
        const SharedSettings& shared = composition.App().MainWnd()->Shared();
        const bool empty = fs::path(folder_).filename() == "empty";
        const auto until = Clock::now() + 10s;
        bool settled = false;
        while (!settled && Clock::now() < until) {
            Pump(events);
            const auto shows = desktop_.Shows();
            const bool shown = shows.size() > shownWhenApplied_ && Within(shows.back().source) &&
                               Within(shared.ShownPicture());
            settled = worker_->Running() == 1 && (empty ? shared.NothingToShow() : shown);
            if (!settled) {
                std::this_thread::sleep_for(1ms);
            }
        }
        const auto seen = desktop_.Shows();
        EXPECT_TRUE(settled) << "workers running: " << worker_->Running() << ", folder " << folder_
                             << ", reported " << shared.ShownPicture() << ", " << seen.size() << " shown, "
                             << shownWhenApplied_ << " before the Apply, the last "
                             << (seen.empty() ? std::string("none")
                                              : seen.back().path + " of " + seen.back().source);
        EXPECT_EQ(worker_->Running(), 1);
        const auto shows = desktop_.Shows();
        bool newFolderShown = false;
        for (std::size_t i = shownWhenApplied_; i < shows.size(); ++i) {
            newFolderShown = newFolderShown || Within(shows[i].source);
            EXPECT_TRUE(!newFolderShown || Within(shows[i].source))
                << "after the Apply of " << folder_ << " the desktop showed " << shows[i].source << " ("
                << i + 1 << " of " << shows.size() << ", " << shownWhenApplied_ << " before that Apply)";
        }
    }

    bool Within(const std::string& source) const {
        const std::string inside = (fs::path(folder_) / "").string();  // with the separator at its end
        return !source.empty() && source.rfind(inside, 0) == 0;
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    const Folders& folders_;
    std::mt19937_64 random_;
    MemoryHive hive_;
    testing::FakeInstance instance_;
    testing::Log log_;  // what the tray, the dialogs and the auto-run entry did, on this thread only
    testing::FakeUiHost ui_;
    testing::FakeTray tray_{log_};
    ShowingDesktop desktop_;
    testing::FakeAutoRun autoRun_{log_};
    RootPaths paths_{folders_.root};
    testing::NoLinks links_;
    testing::NoThreads threads_;
    QueuedTips tips_;
    SlowImages images_;
    ScriptLoop loop_;
    CountedWorker* worker_ = nullptr;
    std::string folder_;
    std::size_t shownWhenApplied_ = 0;
};

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

TEST(RandomSequences, OneWorkerTheLastFolderAndNothingAfterTheRestore) {
    const fs::path root =
        fs::temp_directory_path() / ("murello-sequences-" + std::to_string(std::random_device()()) + "-" +
                                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    const Folders folders(root);
    const std::uint64_t count = FromEnvironment("MURELLO_SEQUENCES", 50);
    const std::uint64_t first = FromEnvironment("MURELLO_SEQUENCE_SEED", std::random_device()());
    for (std::uint64_t n = 0; n < count && !::testing::Test::HasFailure(); ++n) {
        const std::uint64_t seed = first + n;
        SCOPED_TRACE("sequence " + std::to_string(n + 1) + " of " + std::to_string(count) +
                     ", replay with MURELLO_SEQUENCE_SEED=" + std::to_string(seed) + " MURELLO_SEQUENCES=1");
        Sequence(folders, seed).Run();
    }
    std::error_code error;
    fs::remove_all(root, error);
}

}  // namespace
}  // namespace murello
