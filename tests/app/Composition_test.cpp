#include "app/Composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "ports/Layout.h"
#include "tests/app/FakeInstance.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

using testing::FakeInstance;
using testing::Log;
using testing::ShellRig;

// Records the sizes pictures are stretched to; every picture reports 2000 x 1000.
class FakeImages : public ImageLibrary {
  public:
    explicit FakeImages(Log& log) : log_(log) {}
    ImageObject InitImageObject(const char*, void*, int, int) override { return this; }
    int ChangeImageFormat(ImageObject, int) override { return 0; }
    int GetWidth(ImageObject) override { return 2000; }
    int GetHeight(ImageObject) override { return 1000; }
    int Stretch(ImageObject, int width, int height) override {
        log_.push_back("Stretch " + std::to_string(width) + "x" + std::to_string(height));
        return 0;
    }
    int Crop(ImageObject, int, int, int, int) override { return 1; }
    int Save(ImageObject, const char* path, int) override {
        log_.push_back(std::string("Save ") + path);
        return 0;
    }
    void DeleteImageObject(ImageObject) override {}

  private:
    Log& log_;
};

// The platform's loop: while it runs it plays what the platform would deliver.
class FakeLoop : public EventLoop {
  public:
    explicit FakeLoop(Log& log) : log_(log) {}
    void Connect(FrameEvents* target) override {
        log_.push_back(target != nullptr ? "Loop.Connect" : "Loop.Disconnect");
        events = target;
    }
    int Run() override {
        log_.push_back("Loop.Run");
        // An empty script plays a loop that ends by itself, with no event delivered.
        if (script && events != nullptr) {
            script(*events);
        }
        return status;
    }
    std::function<void(FrameEvents&)> script;
    FrameEvents* events = nullptr;
    int status = 0;

  private:
    Log& log_;
};

class CompositionTest : public ::testing::Test {
  protected:
    Composition& Make() {
        composition.emplace(PlatformPorts{instance, rig.hive, rig.ui, rig.tray, rig.desktop, rig.autoRun,
                                          rig.paths, rig.links, rig.threads, rig.tips, images, loop, nullptr,
                                          nullptr, nullptr, nullptr, watcher},
                            [this](WorkerPorts ports) -> std::unique_ptr<WorkerControl> {
                                worker.emplace(ports);
                                return std::make_unique<testing::FakeWorker>(rig.log, std::move(ports),
                                                                             composition->App().State());
                            });
        return *composition;
    }
    // What the worker would do with one picture: prepare it through the composition's function.
    void PreparePicture() { worker->prepare("/pics/a.jpg", "/data/Murello/Wallpaper/A.bmp", Size{}); }

    ShellRig rig;
    FakeInstance instance;
    FakeImages images{rig.log};
    FakeLoop loop{rig.log};
    FolderWatcher* watcher = nullptr;
    std::optional<WorkerPorts> worker;
    // Declared last and so destroyed first, while the fakes it was given still exist.
    std::optional<Composition> composition;
};

// The platform's folder watch is what the worker asks for a watch: without it an empty folder would be
// walked again every second.
TEST_F(CompositionTest, TheWorkerAsksThePlatformsFolderWatcher) {
    struct Watcher : FolderWatcher {
        std::unique_ptr<FolderWatch> Watch(const std::string&, bool, FolderWatchWake) override {
            return nullptr;
        }
    } platformWatcher;
    for (FolderWatcher* given :
         {static_cast<FolderWatcher*>(nullptr), static_cast<FolderWatcher*>(&platformWatcher)}) {
        watcher = given;
        composition.reset();
        Make().Run();
        ASSERT_TRUE(worker);
        EXPECT_EQ(worker->watcher, given);
    }
}

TEST_F(CompositionTest, EventsReachTheFrameWhileItsWindowLivesAndNothingAfterExit) {
    // Not 0, so that Run is seen to hand back the loop's own status.
    loop.status = 3;
    loop.script = [this](FrameEvents& events) {
        events.OnTrayTip("Wallpaper - a.jpg");
        events.OnTrayNotify(kTrayIconId, kWmRButtonUp);
        // Hide and Close leave no line in the log: the window is never shown, so neither has
        // anything to do.
        events.OnCommand(res::ID_HIDE);
        events.OnClose();
        // The shell restarted: the icon comes back with the tip on show.
        events.OnTaskbarCreated();
        rig.log.push_back("-- Exit");
        events.OnCommand(res::ID_EXIT);
        rig.log.push_back("-- after Exit");
        // The window is gone, so none of these may add a line between the marker and
        // Loop.Disconnect.
        events.OnTimer(IDT_INTERVAL);
        events.OnTrayTip("Wallpaper - late.jpg");
        events.OnTrayNotify(kTrayIconId, kWmLButtonDblClk);
        events.OnTaskbarCreated();
        events.OnEndSession();
    };
    EXPECT_EQ(Make().Run(), 3);
    EXPECT_EQ(rig.log, (Log{"Tray.Add 130 Murello", "SetTimer 3359 1000",
                            "Worker.Start /home/me/Pictures (frame published)", "Loop.Connect", "Loop.Run",
                            "Tray.Modify 130 Wallpaper - a.jpg", "Tray.ShowMenu 149",
                            "Tray.Add 130 Wallpaper - a.jpg", "-- Exit", "KillTimer 3359", "Worker.Stop",
                            "MessageBox Want you restore the old wallpaper?", "Tray.Remove 130", "Quit",
                            "-- after Exit", "Loop.Disconnect"}));
}

TEST_F(CompositionTest, TheTimerCountsThroughTheComposition) {
    rig.hive.SetDword(ShellRig::kSettings, "Minute", 0);
    rig.hive.SetDword(ShellRig::kSettings, "Seconds", 2);
    // The event is not the rig's own, and a signal left over from before would make the first Poll
    // true.
    TickEvent().Reset();
    loop.script = [](FrameEvents& events) {
        // The interval is 2 seconds: the first tick counts to 1, the foreign id is passed over,
        // and the next tick reaches 2 and sets the event.
        events.OnTimer(IDT_INTERVAL);
        EXPECT_FALSE(TickEvent().Poll());
        events.OnTimer(IDT_INTERVAL + 1);  // not ours: not counted
        events.OnTimer(IDT_INTERVAL);
        EXPECT_TRUE(TickEvent().Poll());
    };
    Make().Run();
}

// The toolkit may end its loop by itself, and the session may end: either way the worker is stopped
// and the icon removed, nobody is asked, and the backup stays for the next run.
TEST_F(CompositionTest, AnEndWithoutExitStopsCleanlyWithoutTheQuestion) {
    const std::vector<std::pair<const char*, std::function<void(FrameEvents&)>>> cases{
        {"the loop ends by itself", nullptr},
        {"the session ends", [](FrameEvents& events) { events.OnEndSession(); }},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        rig.log.clear();
        rig.ui.boxes.clear();
        // The old composition goes before its successor is built, since both use the same fakes.
        composition.reset();
        loop.script = script;
        Make().Run();
        EXPECT_TRUE(rig.ui.boxes.empty());
        // Start-up lines come earlier in the log, so just the last five are compared. A question
        // would stand between Worker.Stop and Tray.Remove.
        const Log tail(rig.log.end() - 5, rig.log.end());
        EXPECT_EQ(tail, (Log{"KillTimer 3359", "Worker.Stop", "Tray.Remove 130", "Quit", "Loop.Disconnect"}));
        EXPECT_EQ(rig.hive.GetDword(ShellRig::kStore, "NeedStore"), 0u);
    }
}

TEST_F(CompositionTest, ASecondInstanceRunsNoLoop) {
    instance.another = true;
    EXPECT_EQ(Make().Run(), 0);
    EXPECT_EQ(rig.log, Log{});
}

// The worker's pictures are fitted with the layout in force at that moment, not the one at start.
TEST_F(CompositionTest, PicturesArePreparedWithTheFramesLiveLayout) {
    rig.hive.SetDword(ShellRig::kSettings, "Layout", LayoutFitDesktop);
    loop.script = [this](FrameEvents& events) {
        // The width is the limit here: 1024 / 2000 is 0.512, and 1000 * 0.512 gives a height of
        // 512, which is within 768.
        PreparePicture();
        // Set before the double click, as the dialog is modal: by the time OnTrayNotify returns,
        // the script has clicked OK and the new layout is in force.
        rig.ui.propertiesScript = [](testing::FakeControls& controls) {
            controls.Click(res::IDC_LAYOUT_CENTER);
            controls.Click(res::IDOK);
        };
        events.OnTrayNotify(kTrayIconId, kWmLButtonDblClk);
        rig.log.push_back("-- centred");
        PreparePicture();
    };
    Make().Run();
    const auto from = std::find(rig.log.begin(), rig.log.end(), "Loop.Run");
    Log prepared;
    // Tray and timer lines are left out. A layout that keeps the picture's size shows as a Save
    // with no Stretch before it.
    std::copy_if(from, rig.log.end(), std::back_inserter(prepared), [](const std::string& line) {
        return line.starts_with("Stretch") || line.starts_with("Save") || line.starts_with("--");
    });
    // 2000 x 1000 fitted to the 1024 x 768 screen, then kept at its own size.
    EXPECT_EQ(prepared, (Log{"Stretch 1024x512", "Save /data/Murello/Wallpaper/A.bmp", "-- centred",
                             "Save /data/Murello/Wallpaper/A.bmp"}));
}

}  // namespace
}  // namespace murello
