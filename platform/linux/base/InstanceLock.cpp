#include "platform/linux/base/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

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

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock; the file stays, a later start takes it over
    }
}

bool InstanceLock::AnotherInstanceRuns() {
    if (checked_) {
        return another_;
    }
    checked_ = true;
    if (path_.empty()) {
        return false;
    }
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd_ = fd;
        return false;
    }
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    another_ = busy;
    return another_;
}

}  // namespace murello::linuxbase
