#include "tests/ports/platform/FileLimits.h"

namespace murello::testing {

// Windows has neither a file size limit of a process nor permission bits.
FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

Umask::Umask(std::uint32_t) {}
Umask::~Umask() = default;

}  // namespace murello::testing
