/*
 * Keeps an autostart entry and the platform's folder paths in memory, so that nothing on the real
 * system is touched. A test sets the state, hands the object over as the port, then reads back the
 * outcome and the calls. One mutex guards the autostart state across threads; the paths have no
 * lock, so set them before other threads read them.
 */
#pragma once
// An AutoRunStore and a PlatformPaths for tests: the entry is a flag, every call is recorded in order.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ports/AutoRunStore.h"
#include "ports/PlatformPaths.h"

namespace murello::testing {

class FakeAutoRun : public AutoRunStore {
  public:
    std::string EntryPath() const override { return "autostart/murello.desktop"; }
    bool Create(const std::string& executablePath) override {
        std::lock_guard lock(mutex_);
        // Recorded ahead of the refusal check, so a refused attempt still appears in Calls().
        calls_.push_back("Create " + executablePath);
        if (refuses_) {
            return false;
        }
        exists_ = true;
        target_ = executablePath;
        return true;
    }
    bool Exists() const override {
        std::lock_guard lock(mutex_);
        calls_.push_back("Exists");
        return exists_;
    }
    bool Remove() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("Remove");
        // A refusal leaves the entry alone: after Create, then SetRefuses(true), Remove gives
        // false and Exists still gives true.
        if (refuses_) {
            return false;
        }
        // target_ is kept, so Target() still gives the last path created.
        exists_ = false;
        return true;
    }

    // Sets the flag without recording a call or touching target_, so Exists() can be true while
    // Target() is empty.
    void SetExists(bool exists) {
        std::lock_guard lock(mutex_);
        exists_ = exists;
    }
    // A store that can neither make nor delete the entry (a read-only folder): both give false.
    void SetRefuses(bool refuses) {
        std::lock_guard lock(mutex_);
        refuses_ = refuses;
    }
    // Unlike Exists(), adds nothing to the calls, so checking the flag does not alter the list
    // under test.
    bool HasEntry() const {
        std::lock_guard lock(mutex_);
        return exists_;
    }
    std::string Target() const {
        std::lock_guard lock(mutex_);
        return target_;
    }
    // "Create <path>", "Exists", "Remove", in call order.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    mutable std::mutex mutex_;
    // Mutable because the const Exists() records itself too.
    mutable std::vector<std::string> calls_;
    bool exists_ = false;
    bool refuses_ = false;
    std::string target_;
};

class FakePaths : public PlatformPaths {
  public:
    FakePaths() = default;
    FakePaths(std::string wallpaperDir, std::string executablePath, std::string defaultStartPath)
        : wallpaperFolder(std::move(wallpaperDir)),
          executable(std::move(executablePath)),
          defaultStart(std::move(defaultStartPath)) {}
    std::string WallpaperFolder() const override { return wallpaperFolder; }
    std::string ExecutablePath() const override { return executable; }
    std::string DefaultStartPath() const override { return defaultStart; }

    // Read afresh at each call, so an assignment here shows in the next one.
    std::string wallpaperFolder = "wallpaper";
    std::string executable = "/usr/bin/murello";
    std::string defaultStart = "/home/user/Pictures";
};

}  // namespace murello::testing
