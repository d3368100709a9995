#pragma once
// Small fakes and fixtures shared by the engine's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ports/DesktopWallpaper.h"
#include "ports/Diagnostics.h"
#include "ports/PathText.h"
#include "ports/PlatformPaths.h"
#include "ports/RegistryHive.h"
#include "ports/ThreadControl.h"
#include "ports/TipSink.h"

namespace murello::testing {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("murello-engine-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
            }
        }
        if (path_.empty()) {
            ADD_FAILURE() << "no temporary folder could be made";
        }
    }
    ~TempDir() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Symbolic links: the mingw run-time makes none (and Windows lets only administrators and developer
// mode make them), so what needs them is left out there, and said so.
inline bool SymlinksCanBeMade(const fs::path& folder) {
    std::error_code error;
    fs::create_symlink(folder / "probe-target", folder / "probe-link", error);
    if (error) {
        return false;
    }
    fs::remove(folder / "probe-link", error);
    return true;
}
inline constexpr const char* kNoSymlinks = "symbolic links cannot be made on this system";

// prefix, the number and suffix: "p7.gif". Appended in place (GCC 12 for mingw sees a false overlap in
// "p" + std::to_string(n) at -O3).
inline std::string Numbered(std::string_view prefix, int number, std::string_view suffix = {}) {
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names in a folder, sorted, folders marked with a trailing "/".
inline std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(Utf8FromPath(entry.path().filename()) + (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An ordered record of what the engine did, readable from other threads.
class Log {
  public:
    void Add(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        cv_.notify_all();
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    // Waits until pred holds over the lines, up to timeout.
    bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return pred(lines_); });
    }
    bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return WaitUntil(
            [&](const auto& lines) { return std::find(lines.begin(), lines.end(), line) != lines.end(); },
            timeout);
    }
    std::size_t Count(const std::string& line) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

struct SetValueCall {
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

// The desktop key: records every write; reads back what was written.
class RecordingKey : public RegistryKey {
  public:
    explicit RecordingKey(std::vector<SetValueCall>& calls) : calls_(calls) {}
    RegStatus QueryValue(std::string_view, std::uint32_t*, std::uint8_t*, std::uint32_t*) override {
        return kErrorFileNotFound;
    }
    RegStatus SetValue(std::string_view name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size) override {
        calls_.push_back({std::string(name), type, std::vector<std::uint8_t>(data, data + size)});
        return kErrorSuccess;
    }
    RegStatus OpenSubKey(std::string_view, std::unique_ptr<RegistryKey>&) override {
        return kErrorFileNotFound;
    }
    RegStatus CreateSubKey(std::string_view, std::unique_ptr<RegistryKey>&) override {
        return kErrorAccessDenied;
    }

  private:
    std::vector<SetValueCall>& calls_;
};

// Records key writes and "apply now" calls; the log gets "apply <file name> tile=<n>".
class FakeDesktop : public DesktopWallpaper {
  public:
    explicit FakeDesktop(Log* log = nullptr) : log_(log) {}
    std::unique_ptr<RegistryKey> OpenDesktopKey() override {
        std::lock_guard lock(mutex_);
        if (!keyOpens) {
            return nullptr;
        }
        return std::make_unique<RecordingKey>(keyWrites);
    }
    bool SetDeskWallpaper(std::int32_t uiParam, const std::string& path) override {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(mutex_);
            applied.push_back({uiParam, path});
            hook = onApply;
        }
        if (log_ != nullptr) {
            log_->Add("apply " + Utf8FromPath(PathFromUtf8(path).filename()) +
                      " tile=" + std::to_string(uiParam));
        }
        if (hook) {
            hook(path);
        }
        std::lock_guard lock(mutex_);
        return !refuses;
    }
    Rect WorkArea() override { return {0, 0, 1024, 740}; }
    Size ScreenSize() override { return {1024, 768}; }
    std::vector<Rect> Monitors() override {
        std::lock_guard lock(mutex_);
        return monitors;
    }
    // Logs "apply-monitors <bitmap>@<left>,<top> ... tile=<n>"; false (nothing logged) when perMonitor is
    // off.
    bool SetMonitorWallpapers(std::int32_t uiParam, const std::vector<MonitorPicture>& pictures) override {
        std::string line = "apply-monitors";
        {
            std::lock_guard lock(mutex_);
            if (!perMonitor || refuses) {
                return false;
            }
        }
        for (const MonitorPicture& p : pictures) {
            line += " " + Utf8FromPath(PathFromUtf8(p.path).filename()) + "@" + std::to_string(p.area.left) +
                    "," + std::to_string(p.area.top);
        }
        if (log_ != nullptr) {
            log_->Add(line + " tile=" + std::to_string(uiParam));
        }
        return true;
    }

    struct Applied {
        std::int32_t tile;
        std::string path;
    };
    std::mutex mutex_;
    bool keyOpens = true;
    std::vector<SetValueCall> keyWrites;
    std::vector<Applied> applied;
    std::function<void(const std::string&)> onApply;  // runs on the applying thread
    std::vector<Rect> monitors;                       // none: the desktop tells no monitors apart
    bool perMonitor = true;                           // false: it shows one picture only
    bool refuses = false;                             // every picture is refused (after it is logged)

  private:
    Log* log_;
};

// Keeps every line said, readable from other threads.
class CollectingDiagnostics : public Diagnostics {
  public:
    void Say(const std::string& line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class LogTips : public TipSink {
  public:
    explicit LogTips(Log& log) : log_(log) {}
    void PostTip(const std::string& text) override { log_.Add("tip " + text); }

  private:
    Log& log_;
};

class FakePaths : public PlatformPaths {
  public:
    explicit FakePaths(fs::path wallpaper) : wallpaper_(std::move(wallpaper)) {}
    std::string WallpaperFolder() const override { return Utf8FromPath(wallpaper_); }
    std::string ExecutablePath() const override { return "/usr/bin/murello"; }
    std::string DefaultStartPath() const override { return "/"; }

  private:
    fs::path wallpaper_;
};

// Counts walks (the priority is lowered before each) and keeps the hook for tests that measure them.
class CountingThreads : public ThreadControl {
  public:
    void SetLowestPriority() override {
        walks.fetch_add(1);
        if (onWalk) {
            onWalk();
        }
    }
    std::atomic<int> walks{0};
    std::function<void()> onWalk;  // set before the worker starts
};

// Content that the fake conversion takes for a picture.
inline constexpr const char* kPicture = "PICTURE";

// The image step as the walk sees it: logs "prepare <source relative to base> -> <output name>"; a source
// whose content starts with kPicture gives a bitmap holding "BM" and the source's file name.
inline std::optional<std::string> FakeConvert(const fs::path& base, Log& log, const std::string& source,
                                              const std::string& output) {
    // Paths are UTF-8 inside the program; the log shows them with "/" on every platform.
    const fs::path from = PathFromUtf8(source);
    const std::u8string relative = from.lexically_relative(base).generic_u8string();
    log.Add("prepare " + std::string(relative.begin(), relative.end()) + " -> " +
            Utf8FromPath(PathFromUtf8(output).filename()));
    if (ReadFile(from).rfind(kPicture, 0) != 0) {
        return std::nullopt;
    }
    WriteFile(PathFromUtf8(output), "BM " + Utf8FromPath(from.filename()));
    return output;
}

}  // namespace murello::testing
