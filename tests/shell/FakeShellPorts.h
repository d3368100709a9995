#pragma once
// Fakes of every port the frame uses, all recording into one log so that tests can check the order of
// what happens across them. The profile is the real ProfileStore over an in-memory hive.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/MemoryHive.h"
#include "settings/ProfileStore.h"
#include "shell/CTrayFrame.h"
#include "tests/dialogs/FakeDialogHost.h"

namespace murello::testing {

using Log = std::vector<std::string>;

class FakeTray : public TrayIcon {
  public:
    explicit FakeTray(Log& log) : log_(log) {}
    bool Add(unsigned id, const std::string& tip) override {
        log_.push_back("Tray.Add " + std::to_string(id) + " " + tip);
        return true;
    }
    bool Modify(unsigned id, const std::string& tip) override {
        log_.push_back("Tray.Modify " + std::to_string(id) + " " + tip);
        return true;
    }
    bool Remove(unsigned id) override {
        log_.push_back("Tray.Remove " + std::to_string(id));
        return true;
    }
    void ShowMenu(int menuId) override { log_.push_back("Tray.ShowMenu " + std::to_string(menuId)); }
    // Kept apart from the log, which the tests of the original menu check line by line.
    void SetMenuCheck(int command, bool checked) override { checks[command] = checked; }
    bool Shown() const override { return shown; }
    void ShowBalloon(unsigned id, const std::string& title, const std::string& text,
                     const std::string& action) override {
        log_.push_back("Tray.ShowBalloon " + std::to_string(id) + " " + title + " | " + text + " | " +
                       action);
    }

    std::map<int, bool> checks;
    bool shown = true;  // false: no tray host, the icon cannot be seen

  private:
    Log& log_;
};

// The desktop key lives in a hive of its own, so that its writes can be told apart from the profile's.
class FakeDesktop : public DesktopWallpaper {
  public:
    explicit FakeDesktop(Log& log) : log_(log) {
        hive.SetString("Control Panel\\desktop", "Wallpaper", "/home/me/own.bmp");
        hive.SetString("Control Panel\\desktop", "TileWallpaper", "0");
        hive.SetDword("Control Panel\\desktop", "WallpaperStyle", 2);
    }
    std::unique_ptr<RegistryKey> OpenDesktopKey() override {
        std::unique_ptr<RegistryKey> key;
        if (hive.OpenKey("Control Panel\\desktop", key) != kErrorSuccess) {
            return nullptr;
        }
        return key;
    }
    bool SetDeskWallpaper(std::int32_t uiParam, const std::string& path) override {
        log_.push_back("Desktop.Set " + std::to_string(uiParam) + " " + path);
        return !refuses;
    }
    bool refuses = false;  // the desktop takes no picture
    Rect WorkArea() override { return {0, 0, 1024, 748}; }
    Size ScreenSize() override { return {1024, 768}; }

    MemoryHive hive;

  private:
    Log& log_;
};

class FakeAutoRun : public AutoRunStore {
  public:
    explicit FakeAutoRun(Log& log) : log_(log) {}
    std::string EntryPath() const override { return "/autostart/murello.desktop"; }
    bool Create(const std::string& executablePath) override {
        log_.push_back("AutoRun.Create " + executablePath);
        exists = true;
        return true;
    }
    bool Exists() const override { return exists; }
    bool Remove() override {
        log_.push_back("AutoRun.Remove");
        exists = false;
        return true;
    }
    bool exists = false;

  private:
    Log& log_;
};

class FakePaths : public PlatformPaths {
  public:
    std::string WallpaperFolder() const override { return wallpaper; }
    std::string ExecutablePath() const override { return "/usr/bin/murello"; }
    std::string DefaultStartPath() const override { return "/home/me/Pictures"; }
    // Nowhere by default: the lists beside it are then kept in memory only.
    std::string wallpaper = "/data/Murello/Wallpaper";
};

class NoLinks : public ShellLinks {
  public:
    void CreateShortcut(const std::string&, const std::string&, const std::string&) override {}
    void ResolveShortcut(std::string&) override {}
};

class NoThreads : public ThreadControl {
  public:
    void SetLowestPriority() override {}
};

class NoTips : public TipSink {
  public:
    void PostTip(const std::string&) override {}
};

// The pause conditions as the test sets them; counts how often the frame asks, and keeps what it watches.
class FakePause : public PauseConditions {
  public:
    void Watch(bool fullScreenWatched, bool batteryWatched, std::function<void()> onChange) override {
        watches.push_back(std::string(fullScreenWatched ? "F" : "-") + (batteryWatched ? "B" : "-") +
                          (onChange ? "" : " (no handler)"));
        changed = std::move(onChange);
    }
    bool FullScreenShown() override {
        ++asked;
        return fullScreen;
    }
    bool OnBattery() override {
        ++asked;
        return battery;
    }
    // The platform saw a change: tells the frame, as its event loop would.
    void Set(bool full, bool onBattery) {
        fullScreen = full;
        battery = onBattery;
        if (changed) {
            changed();
        }
    }

    bool fullScreen = false;
    bool battery = false;
    int asked = 0;
    std::vector<std::string> watches;
    std::function<void()> changed;
};

// The desktop menu's command and the shortcuts, recorded apart from the log; taken: the shortcuts that
// another program holds.
class FakeExtras : public DesktopExtras {
  public:
    bool SetDesktopMenuCommand(bool on) override {
        calls.push_back(std::string("Menu ") + (on ? "on" : "off"));
        return true;
    }
    std::vector<HotKey> SetHotKeys(const std::vector<HotKey>& keys) override {
        std::string line = "Keys";
        std::vector<HotKey> refused;
        for (const HotKey& key : keys) {
            line += " " + key.keys;
            if (std::find(taken.begin(), taken.end(), key.keys) != taken.end()) {
                refused.push_back(key);
            }
        }
        calls.push_back(line);
        return refused;
    }
    std::vector<std::string> calls;
    std::vector<std::string> taken;
};

// Records what the frame asks of its worker, with the folder the worker would see at that moment.
class FakeWorker : public WorkerControl {
  public:
    FakeWorker(Log& log, WorkerPorts ports, const ShellState& state)
        : log_(log), ports_(std::move(ports)), state_(state) {}
    void Start() override {
        log_.push_back("Worker.Start " + ports_.settings.StartPath() +
                       (state_.g_pTrayFrame != nullptr ? " (frame published)" : ""));
    }
    void Restart() override { log_.push_back("Worker.Restart " + ports_.settings.StartPath()); }
    void Stop() override { log_.push_back("Worker.Stop"); }

  private:
    Log& log_;
    WorkerPorts ports_;
    const ShellState& state_;
};

// Everything a frame needs, set up as a first start: an empty profile, the user's own wallpaper on the
// desktop, no auto-run entry.
struct ShellRig {
    ShellRig() {
        ui.out = &log;
        profile.SetApplicationName("murello");
        profile.SetRegistryKey("Murello");
    }

    FrameServices Services() {
        return FrameServices{
            ui,
            tray,
            desktop,
            autoRun,
            paths,
            links,
            threads,
            tips,
            tick,
            [](const std::string&, const std::string& output, Size) { return std::optional(output); },
            [this](WorkerPorts ports) -> std::unique_ptr<WorkerControl> {
                workerSettings = &ports.settings;
                workerLists = ports.lists;
                return std::make_unique<FakeWorker>(log, std::move(ports), *observedState);
            },
            nullptr,
            {},
            &pause,
            &extras};
    }
    FramePorts Ports() { return FramePorts{Services(), profile, state}; }
    std::unique_ptr<CTrayFrame> MakeFrame() { return std::make_unique<CTrayFrame>(Ports()); }

    static constexpr const char* kSettings = "Software\\Murello\\murello\\Settings";
    static constexpr const char* kStore = "Software\\Murello\\murello\\Store";

    Log log;
    MemoryHive hive;
    ProfileStore profile{hive};
    FakeUiHost ui;
    FakeTray tray{log};
    FakeDesktop desktop{log};
    FakeAutoRun autoRun{log};
    FakePaths paths;
    NoLinks links;
    NoThreads threads;
    NoTips tips;
    FakePause pause;
    FakeExtras extras;
    Event tick;
    ShellState state;
    // The state the worker checks for a published frame (the app keeps its own).
    const ShellState* observedState = &state;
    // What the last worker was given: the picture on show is set here as the worker would.
    SharedSettings* workerSettings = nullptr;
    PictureLists* workerLists = nullptr;
};

}  // namespace murello::testing
