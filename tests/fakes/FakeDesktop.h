/*
 * Plays the desktop for code that shows wallpapers: setters fix what it reports, and inspection
 * methods return copies of what it was told. One mutex guards the lists, the geometry and the
 * results, while the registry key comes from a hive the test owns. Queries for monitors, work
 * area, screen size and extra names leave no entry in the call list, so tests comparing that list
 * need not account for them.
 */
#pragma once
// A DesktopWallpaper for tests: its desktop key is "Control Panel\desktop" of a MemoryHive (make it fail
// with hive.FailOpen), and every call is recorded in order. Safe to use from several threads.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ports/DesktopWallpaper.h"
#include "settings/MemoryHive.h"

namespace murello::testing {

class FakeDesktop : public DesktopWallpaper {
  public:
    static constexpr const char* kDesktopKey = "Control Panel\\desktop";

    // Comparable, so a test can check a whole list of shown wallpapers at once.
    struct Shown {
        std::int32_t uiParam = 0;
        std::string path;
        bool operator==(const Shown&) const = default;
    };

    // The desktop key is created in the hive unless it is there already.
    explicit FakeDesktop(MemoryHive& hive, bool createKey = true) : hive_(hive) {
        if (createKey) {
            hive_.CreateKey(kDesktopKey);
        }
    }

    std::unique_ptr<RegistryKey> OpenDesktopKey() override {
        // Record releases the mutex before the hive is used, so the lock is not held while the key
        // is opened.
        Record("OpenDesktopKey");
        // Starts as null, so an open that sets nothing hands the caller null.
        std::unique_ptr<RegistryKey> key;
        hive_.OpenKey(kDesktopKey, key);
        return key;
    }

    bool SetDeskWallpaper(std::int32_t uiParam, const std::string& path) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("SetDeskWallpaper");
        // The picture is recorded even when SetShowResult has made the call report failure.
        shown_.push_back({uiParam, path});
        return showResult_;
    }

    std::vector<Rect> Monitors() override {
        std::lock_guard lock(mutex_);
        return monitors_;
    }
    bool SetMonitorWallpapers(std::int32_t uiParam, const std::vector<MonitorPicture>& pictures) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("SetMonitorWallpapers");
        // A refused call is in the call list but adds no monitor set, unlike SetDeskWallpaper,
        // which records its picture either way.
        if (!perMonitorResult_) {
            return false;
        }
        std::vector<std::string> paths;
        for (const MonitorPicture& p : pictures) {
            // Only the paths are kept, in the order given; the rectangles are not recorded.
            paths.push_back(p.path);
        }
        monitorSets_.push_back({uiParam, std::move(paths)});
        return true;
    }

    Rect WorkArea() override {
        std::lock_guard lock(mutex_);
        return workArea_;
    }
    Size ScreenSize() override {
        std::lock_guard lock(mutex_);
        return screen_;
    }

    std::vector<Extra> ReadExtras() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("ReadExtras");
        return extras_;
    }
    void WriteExtras(const std::vector<Extra>& extras) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("WriteExtras");
        // Each write is appended as a list of its own and leaves extras_ alone, so a later
        // ReadExtras still returns what SetExtras gave.
        written_.push_back(extras);
    }
    std::vector<std::string> ExtraNames() const override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& e : extras_) {
            names.push_back(e.name);
        }
        return names;
    }

    // Set-up.
    void SetGeometry(Rect workArea, Size screen) {
        std::lock_guard lock(mutex_);
        workArea_ = workArea;
        screen_ = screen;
    }
    void SetExtras(std::vector<Extra> extras) {
        std::lock_guard lock(mutex_);
        extras_ = std::move(extras);
    }
    // Monitors the desktop reports; perMonitor false: it shows one picture only.
    void SetMonitors(std::vector<Rect> monitors, bool perMonitor = true) {
        std::lock_guard lock(mutex_);
        monitors_ = std::move(monitors);
        perMonitorResult_ = perMonitor;
    }
    struct MonitorSet {
        std::int32_t uiParam = 0;
        std::vector<std::string> paths;
        bool operator==(const MonitorSet&) const = default;
    };
    std::vector<MonitorSet> MonitorSets() const {
        std::lock_guard lock(mutex_);
        return monitorSets_;
    }
    void SetShowResult(bool ok) {
        std::lock_guard lock(mutex_);
        showResult_ = ok;
    }

    // Inspection: call names in order ("OpenDesktopKey", "SetDeskWallpaper", "ReadExtras", "WriteExtras").
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Shown> ShownWallpapers() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::vector<std::vector<Extra>> WrittenExtras() const {
        std::lock_guard lock(mutex_);
        return written_;
    }

  private:
    void Record(std::string call) {
        // std::mutex is not recursive: a method that already holds the lock must append to calls_
        // itself, as the others here do, and not call Record.
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    // Held by reference, so the hive must outlive this object.
    MemoryHive& hive_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<Shown> shown_;
    std::vector<Extra> extras_;
    std::vector<std::vector<Extra>> written_;
    // Empty until SetMonitors is called, so by default no monitors are reported.
    std::vector<Rect> monitors_;
    std::vector<MonitorSet> monitorSets_;
    // Per-monitor pictures are accepted by default, even while monitors_ is empty.
    bool perMonitorResult_ = true;
    Rect workArea_{0, 0, 1024, 768};
    Size screen_{1024, 768};
    bool showResult_ = true;
};

}  // namespace murello::testing
