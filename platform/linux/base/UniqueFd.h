#pragma once
// A file descriptor owned until it goes: closed by the destructor, or by Close, which says whether the
// close succeeded (a delayed write error of some file systems shows only there).
#include <unistd.h>

#include <utility>

namespace murello::linuxbase {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes what it holds (its close result unseen) and takes fd.
    void Reset(int fd = -1) {
        const int old = std::exchange(fd_, fd);
        if (old >= 0) {
            ::close(old);
        }
    }
    // Gives the descriptor up without closing it.
    [[nodiscard]] int Release() { return std::exchange(fd_, -1); }
    // Closes now; true when nothing was held or the close succeeded.
    [[nodiscard]] bool Close() {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_ = -1;
};

}  // namespace murello::linuxbase
