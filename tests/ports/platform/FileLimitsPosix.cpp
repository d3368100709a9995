#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/ports/platform/FileLimits.h"

namespace murello::testing {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit old{};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0) {
        return;
    }
    // Past the limit a write fails with EFBIG, once the signal that would end the process is ignored.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), old.rlim_max};
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    old_[0] = old.rlim_cur;
    old_[1] = old.rlim_max;
}

FileSizeLimit::~FileSizeLimit() {
    if (active_) {
        const rlimit old{static_cast<rlim_t>(old_[0]), static_cast<rlim_t>(old_[1])};
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, SIG_DFL);
    }
}

Umask::Umask(std::uint32_t mask) : old_(::umask(static_cast<mode_t>(mask))) {}

Umask::~Umask() {
    ::umask(static_cast<mode_t>(*old_));
}

}  // namespace murello::testing
