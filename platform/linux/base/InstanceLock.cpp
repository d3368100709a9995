/*
 * Decides once per object whether another process holds the lock file, and keeps the descriptor
 * open for as long as this one holds the lock. The constructor only prepares the path; the first
 * query opens and locks, and later ones return the stored answer.
 */
#include "platform/linux/base/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace murello::linuxbase {

std::string LockFolder(const std::string& runtimeDir, const std::string& cacheHome) {
    if (!runtimeDir.empty()) {
        return runtimeDir;
    }
    if (!cacheHome.empty()) {
        return cacheHome + "/Murello";
    }
    return {};
}

InstanceLock::InstanceLock(std::string lockDir, std::string name) {
    if (!lockDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(lockDir, ec);
        if (!ec) {
            ::chmod(lockDir.c_str(), S_IRWXU);  // best effort; only for folders we may have just made
        }
        path_ = lockDir + "/" + name;
    }
}

// Closing the descriptor releases the lock; the file stays, a later start takes it over.
InstanceLock::~InstanceLock() = default;

bool InstanceLock::AnotherInstanceRuns() {
    if (checked_) {
        return another_;
    }
    checked_ = true;
    if (path_.empty()) {
        return false;
    }
    // O_CLOEXEC matters for the lock: a started program that inherited the descriptor would keep
    // the flock held after this process ends. O_NOFOLLOW makes the open fail when the file's own
    // name is a symbolic link.
    UniqueFd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    if (!fd) {
        return false;
    }
    int rc = 0;
    do {
        rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd_ = std::move(fd);
        return false;
    }
    // Only EWOULDBLOCK means the lock is taken; another flock error counts as no other instance.
    another_ = errno == EWOULDBLOCK;
    return another_;
}

}  // namespace murello::linuxbase
