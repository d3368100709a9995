#pragma once
// The single-instance rule on Linux: an exclusive flock on a per-user lock file. The kernel drops the
// lock when the process ends, however it ends, so a crash never leaves a stale lock behind.
#include <string>

#include "platform/linux/base/UniqueFd.h"
#include "ports/InstanceGuard.h"

namespace murello::linuxbase {

class InstanceLock : public InstanceGuard {
  public:
    // lockDir: where the lock file lives ($XDG_RUNTIME_DIR); created (mode 700) when missing.
    explicit InstanceLock(std::string lockDir, std::string name = "murello.lock");
    ~InstanceLock() override;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True only when another process holds the lock. When the lock file cannot be made at all this
    // instance runs anyway: refusing to start on a broken runtime folder would help nobody.
    bool AnotherInstanceRuns() override;

    bool Held() const { return static_cast<bool>(fd_); }

  private:
    std::string path_;
    UniqueFd fd_;
    bool checked_ = false;
    bool another_ = false;
};

// The folder for the lock: $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME/Murello (never a shared /tmp name).
std::string LockFolder(const std::string& runtimeDir, const std::string& cacheHome);

}  // namespace murello::linuxbase
