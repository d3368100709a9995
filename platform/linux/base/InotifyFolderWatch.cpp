#include "platform/linux/base/InotifyFolderWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/linux/base/UniqueFd.h"

namespace murello::linuxbase {

namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_DELETE |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

// File systems whose changes made elsewhere (another machine, a user-space server) inotify does not see.
bool RemoteFileSystem(const char* path) {
    struct statfs fs {};
    if (::statfs(path, &fs) != 0) {
        return true;  // unknown: taken as not watched
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x65735546UL:  // FUSE
        case 0x01021997UL:  // 9P
        case 0x73757245UL:  // Coda
        case 0x564C0000UL:  // VirtualBox shared folders (vboxsf)
            return true;
        default:
            return false;
    }
}

class InotifyFolderWatch final : public FolderWatch {
  public:
    InotifyFolderWatch(UniqueFd inotify, UniqueFd stop, FolderWatchWake wake, bool covers)
        : inotify_(std::move(inotify)), stop_(std::move(stop)), wake_(std::move(wake)), covers_(covers) {}
    ~InotifyFolderWatch() override {
        if (waiter_.joinable()) {
            const std::uint64_t one = 1;
            // An eventfd write of one never blocks short of 2^64 - 2 pending.
            [[maybe_unused]] const ssize_t written = ::write(stop_.get(), &one, sizeof one);
            waiter_.join();
        }
    }
    InotifyFolderWatch(const InotifyFolderWatch&) = delete;
    InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

    void Start() {
        waiter_ = std::thread([this] { Wait(); });
    }

    bool Changed() override { return Drain() || changed_.exchange(false); }
    bool CoversTree() const override { return covers_; }

  private:
    // Every event says the same (walk again): all are read at once. True when there were any, or when
    // the watch is no good (walk again then too).
    bool Drain() {
        bool changed = false;
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t n = ::read(inotify_.get(), buffer.data(), buffer.size());
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return changed || (n < 0 && errno != EAGAIN);
        }
    }

    void Wait() {
        std::array<pollfd, 2> fds{pollfd{inotify_.get(), POLLIN, 0}, pollfd{stop_.get(), POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(fds.data(), fds.size(), -1);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0 || fds[1].revents != 0) {
                return;
            }
            if (fds[0].revents == 0) {
                continue;
            }
            const bool broken = (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            if (Drain() || broken) {
                changed_.store(true);
                if (wake_) {
                    wake_();
                }
            }
            if (broken) {
                return;  // told once; the walk starts a new watch
            }
        }
    }

    UniqueFd inotify_;
    UniqueFd stop_;
    FolderWatchWake wake_;
    bool covers_;
    std::atomic<bool> changed_{false};
    std::thread waiter_;  // last: ends before the rest goes
};

}  // namespace

std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, bool subfolders, FolderWatchWake wake,
                                         std::size_t maxFolders) {
    UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
    if (inotify.get() < 0 || stop.get() < 0) {
        return nullptr;
    }
    if (::inotify_add_watch(inotify.get(), folder.c_str(), kEvents) < 0) {
        return nullptr;
    }
    struct stat top {};
    bool covers = ::stat(folder.c_str(), &top) == 0 && !RemoteFileSystem(folder.c_str());
    if (subfolders) {
        namespace fs = std::filesystem;
        std::error_code error;
        std::size_t folders = 1;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code kindError;
            if (!it->is_directory(kindError)) {
                continue;
            }
            if (it->is_symlink(kindError) || folders >= maxFolders) {
                // Not followed by the watch, or over the bound: the slower re-walk finds what comes there.
                covers = false;
                if (folders >= maxFolders) {
                    break;
                }
                continue;
            }
            // A subfolder made meanwhile is reported by its parent's watch.
            if (::inotify_add_watch(inotify.get(), it->path().c_str(), kEvents) < 0) {
                covers = false;
                continue;
            }
            ++folders;
            struct stat sub {};
            // Another file system mounted below: it may be one whose changes go unreported.
            if (covers && (::stat(it->path().c_str(), &sub) != 0 ||
                           (sub.st_dev != top.st_dev && RemoteFileSystem(it->path().c_str())))) {
                covers = false;
            }
        }
        // A listing that failed part way left folders unwatched.
        covers = covers && !error;
    }
    auto watch =
        std::make_unique<InotifyFolderWatch>(std::move(inotify), std::move(stop), std::move(wake), covers);
    watch->Start();
    return watch;
}

}  // namespace murello::linuxbase
