#pragma once
// The three settings the worker reads while the user-interface thread may change them, behind a lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace murello {

class SharedSettings {
  public:
    std::string StartPath() const {
        std::lock_guard lock(mutex_);
        return startPath_;
    }
    void SetStartPath(std::string path) {
        std::lock_guard lock(mutex_);
        startPath_ = std::move(path);
    }
    std::int32_t IncludeSubfolders() const { return includeSubfolders_.load(); }
    void SetIncludeSubfolders(std::int32_t value) { includeSubfolders_.store(value); }
    std::int32_t Layout() const { return layout_.load(); }
    void SetLayout(std::int32_t value) { layout_.store(value); }

  private:
    mutable std::mutex mutex_;
    std::string startPath_;
    std::atomic<std::int32_t> includeSubfolders_{0};
    std::atomic<std::int32_t> layout_{0};
};

}  // namespace murello
