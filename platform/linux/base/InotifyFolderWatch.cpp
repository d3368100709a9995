#include "platform/linux/base/InotifyFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace murello::linux_base {

namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_DELETE |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

class InotifyFolderWatch final : public FolderWatch {
  public:
    explicit InotifyFolderWatch(int fd) : fd_(fd) {}
    ~InotifyFolderWatch() override { ::close(fd_); }
    InotifyFolderWatch(const InotifyFolderWatch&) = delete;
    InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

    bool Changed() override {
        // Every event says the same (walk again): drain them all.
        bool changed = false;
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // EAGAIN: nothing more. Anything else: the watch is no good, so walk again.
            return changed || (n < 0 && errno != EAGAIN);
        }
    }

    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, bool subfolders, std::size_t maxFolders) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    auto watch = std::make_unique<InotifyFolderWatch>(fd);
    if (::inotify_add_watch(fd, folder.c_str(), kEvents) < 0) {
        return nullptr;
    }
    if (!subfolders) {
        return watch;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    std::size_t folders = 1;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator() && folders < maxFolders; it.increment(error)) {
        std::error_code kindError;
        if (it->is_directory(kindError) && !it->is_symlink(kindError)) {
            // A subfolder made meanwhile is reported by its parent's watch.
            if (::inotify_add_watch(fd, it->path().c_str(), kEvents) >= 0) {
                ++folders;
            }
        }
    }
    return watch;
}

}  // namespace murello::linux_base
