/*
 * Maps a bitmap file into memory and has ParseBmp describe its pixel rows in place. The object
 * owns the mapping and rows_ refers to it, so the rows are usable only until the object is
 * reopened, moved from or destroyed.
 */
#include "platform/linux/desktop/MappedBmp.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/linux/base/UniqueFd.h"

namespace murello::linuxdesktop {

MappedBmp::~MappedBmp() {
    Unmap();
}

MappedBmp::MappedBmp(MappedBmp&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)), size_(std::exchange(other.size_, 0)), rows_(other.rows_) {}

MappedBmp& MappedBmp::operator=(MappedBmp&& other) noexcept {
    if (this != &other) {
        Unmap();
        map_ = std::exchange(other.map_, nullptr);
        size_ = std::exchange(other.size_, 0);
        // Moving hands over the same mapped address, so the copied rows stay valid in the new
        // owner.
        rows_ = other.rows_;
    }
    return *this;
}

void MappedBmp::Unmap() {
    if (map_ != nullptr) {
        ::munmap(map_, size_);
        map_ = nullptr;
    }
    rows_ = {};
}

bool MappedBmp::Open(const std::string& path, std::string& error) {
    // The old mapping goes first, so a failed Open leaves the object empty rather than showing the
    // previous picture.
    Unmap();
    const linuxbase::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        error = "cannot open " + path;
        return false;
    }
    struct stat st {};
    const bool sized = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    // Budget plus headers: a bigger file cannot be one of ours.
    if (!sized || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > kMaxBmpPixels * 4 + 4096) {
        error = "bitmap file too large or unreadable: " + path;
        return false;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // The mapping outlives the descriptor, which closes on return.
    void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map == MAP_FAILED) {
        size_ = 0;
        error = "cannot read " + path;
        return false;
    }
    // Stored only after the check, since MAP_FAILED is not null and Unmap would try to release it.
    map_ = map;
    if (!ParseBmp({static_cast<const std::uint8_t*>(map_), size_}, rows_, error)) {
        Unmap();
        error += ": " + path;
        return false;
    }
    return true;
}

}  // namespace murello::linuxdesktop
