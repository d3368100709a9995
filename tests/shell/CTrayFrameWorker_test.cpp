// The frame driving the real rotation worker: tips arrive, a folder change moves the show to the new
// folder, and Exit joins the worker before the restore, so nothing lands after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "shell/CTrayFrame.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ports the worker thread calls, synchronised.
class SyncDesktop : public DesktopWallpaper {
  public:
    // Seeds the user's own wallpaper. The frame backs this value up at start and puts it back on
    // Exit with Yes, so the test looks for the same path at the end.
    SyncDesktop() { hive.SetString("Control Panel\\desktop", "Wallpaper", "/home/me/own.bmp"); }
    std::unique_ptr<RegistryKey> OpenDesktopKey() override {
        std::unique_ptr<RegistryKey> key;
        return hive.OpenKey("Control Panel\\desktop", key) == kErrorSuccess ? std::move(key) : nullptr;
    }
    // The lock lets the test thread read the list while the worker shows pictures. The restore
    // goes through here too, which is why its path can be checked as the last one.
    bool SetDeskWallpaper(std::int32_t, const std::string& path) override {
        std::lock_guard lock(mutex);
        shown.push_back(path);
        return true;
    }
    Rect WorkArea() override { return {0, 0, 1024, 748}; }
    Size ScreenSize() override { return {1024, 768}; }
    // Hands back a copy made under the lock, so the test can hold one snapshot and compare it with
    // a later one.
    std::vector<std::string> Shown() {
        std::lock_guard lock(mutex);
        return shown;
    }

    MemoryHive hive;
    std::mutex mutex;
    std::vector<std::string> shown;
};

// Queues tips as a front end would, for the test (the user-interface thread) to hand to the frame.
class QueuedTips : public TipSink {
  public:
    void PostTip(const std::string& text) override {
        std::lock_guard lock(mutex);
        queue.push_back(text);
    }
    // Empties the queue under the lock and returns what it held. A tip posted meanwhile waits for
    // the next call, and none is handed over twice.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(queue, {});
    }
    std::mutex mutex;
    std::vector<std::string> queue;
};

class TempPaths : public PlatformPaths {
  public:
    // By reference: the fixture makes its folder after the members are built.
    explicit TempPaths(const fs::path& root) : root_(root) {}
    std::string WallpaperFolder() const override { return (root_ / "Wallpaper").string(); }
    std::string ExecutablePath() const override { return "/usr/bin/murello"; }
    std::string DefaultStartPath() const override { return (root_ / "one").string(); }

  private:
    // Must outlive this object. The methods read it at the time of the call and so see the folder
    // that SetUp assigns.
    const fs::path& root_;
};

class FrameWithWorker : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("murello-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run with the same seed and test name uses the same folder, so leftovers go before the
        // pictures are made.
        fs::remove_all(root);
        for (const char* dir : {"one", "two", "Wallpaper"}) {
            fs::create_directories(root / dir);
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the worker starts. One picture per folder lets a tip tell which folder is on show.
        std::ofstream(root / "one" / "first.jpg") << "x";
        std::ofstream(root / "two" / "second.jpg") << "x";
        profile.SetApplicationName("murello");
        profile.SetRegistryKey("Murello");
        // Comes last because construction starts the worker. The converter just hands back the
        // output path, so the one-byte files need not be real pictures.
        frame = std::make_unique<CTrayFrame>(FramePorts{
            {ui, tray, desktop, autoRun, paths, links, threads, tips, tick,
             [](const std::string&, const std::string& output, Size) { return std::optional(output); },
             MakeRotationWorker},
            profile,
            state});
    }
    void TearDown() override {
        frame.reset();
        fs::remove_all(root);
    }
    // Pumps the worker's tips into the frame until one names `name`.
    bool WaitForTip(const std::string& name) {
        // After ten seconds without the tip the result is false, so a stuck worker fails the test
        // instead of hanging it.
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            for (const auto& tip : tips.Take()) {
                frame->SetTrayTip(tip);
                if (tip == "Wallpaper - " + name) {
                    return true;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    fs::path root;
    testing::Log log;
    MemoryHive hive;
    ProfileStore profile{hive};
    testing::FakeUiHost ui;
    testing::FakeTray tray{log};
    SyncDesktop desktop;
    testing::FakeAutoRun autoRun{log};
    TempPaths paths{root};
    testing::NoLinks links;
    testing::NoThreads threads;
    QueuedTips tips;
    Event tick;
    ShellState state;
    std::unique_ptr<CTrayFrame> frame;
};

TEST_F(FrameWithWorker, ShowsTheFolderMovesToANewOneAndStopsBeforeTheRestore) {
    ASSERT_TRUE(WaitForTip("first.jpg"));
    EXPECT_EQ(frame->TrayIconRecord().szTip, "Wallpaper - first.jpg");

    ui.propertiesScript = [this](testing::FakeControls& c) {
        c.Type(res::IDC_FOLDER, (root / "two").string());
        c.Click(res::IDOK);
    };
    frame->OnProperties();
    // second.jpg lies only in the new folder, so its tip proves that the worker moved there.
    ASSERT_TRUE(WaitForTip("second.jpg"));

    ui.answer = kIdYes;
    frame->OnExit();
    const auto shown = desktop.Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "/home/me/own.bmp");  // the restore came last
    // Three ticks with pauses between them would let a worker still running show another picture,
    // which the comparison below would catch.
    for (int i = 0; i < 3; ++i) {
        tick.Set();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(desktop.Shown(), shown);  // and nothing after it
}

}  // namespace
}  // namespace murello
