/*
 * Writes the text to a uniquely named file beside the target, flushes it, then renames it over the
 * target. An Fd owns each descriptor, so early returns still close it. The rename comes only after
 * WriteAll, the flush and the close have all succeeded.
 */
#include "platform/linux/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace murello::linuxbase {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        // Cleared before closing, so the destructor cannot close the same number again, even when
        // close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take fewer bytes than asked: after 4 of 10, the next pass sends 6 from offset
        // 4.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
    const auto slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", "/etc/a.txt" gives "/etc".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Fd file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return false;
    }
    const std::string tmp(name.data());
    // mkostemp creates the file as 0600; fchmod then sets mode exactly, whatever the umask.
    const bool written = ::fchmod(file.get(), mode) == 0 && WriteAll(file.get(), text) &&
                         ::fsync(file.get()) == 0 && file.Close();
    if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return true;
}

}  // namespace murello::linuxbase
