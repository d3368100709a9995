#pragma once
// What the writer's tests need the platform for: a write that fails, and the permission bits.
#include <cstdint>
#include <optional>

namespace murello::testing {

// Writes past bytes fail for as long as it lives (POSIX: the process's file size limit); Active is false
// where there is no such limit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Active() const { return active_; }

  private:
    bool active_ = false;
    std::uint64_t old_[2] = {0, 0};
};

// Sets the umask for as long as it lives; Active is false where files have no permission bits.
class Umask {
  public:
    explicit Umask(std::uint32_t mask);
    ~Umask();
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    bool Active() const { return old_.has_value(); }

  private:
    std::optional<std::uint32_t> old_;
};

}  // namespace murello::testing
