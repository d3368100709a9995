#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "ports/files/FileCalls.h"

namespace murello::files {

namespace {

int Fd(Handle file) {
    return static_cast<int>(file);
}

}  // namespace

Handle CreateNew(const std::filesystem::path& path, std::optional<std::uint32_t> mode, bool& taken) {
    // O_EXCL refuses any name in use, a dangling link too; a private file is private from the start.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode ? static_cast<mode_t>(*mode & 0600) : 0666);
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0) {
        return kNoHandle;
    }
    if (mode && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return kNoHandle;
    }
    return fd;
}

namespace {

// Writes all of size bytes through write(bytes, count, done), which takes done (what is written so far)
// for writes at an offset; a signal's interruption is tried again.
template <typename WriteCall>
bool WriteLoop(const void* data, std::size_t size, WriteCall write) {
    const auto* bytes = static_cast<const char*>(data);
    std::uint64_t done = 0;
    while (size > 0) {
        const ssize_t n = write(bytes, size, done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool WriteAll(Handle file, const void* data, std::size_t size) {
    return WriteLoop(data, size, [file](const char* bytes, std::size_t count, std::uint64_t) {
        return ::write(Fd(file), bytes, count);
    });
}

bool WriteAllAt(Handle file, std::uint64_t offset, const void* data, std::size_t size) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - size) {
        return false;
    }
    return WriteLoop(data, size, [file, offset](const char* bytes, std::size_t count, std::uint64_t done) {
        return ::pwrite(Fd(file), bytes, count, static_cast<off_t>(offset + done));
    });
}

bool FlushToDisk(Handle file) {
    return ::fsync(Fd(file)) == 0;
}

bool Close(Handle file) {
    return ::close(Fd(file)) == 0;
}

bool Replace(const std::filesystem::path& from, const std::filesystem::path& to, bool durable) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    if (durable) {
        // The new name is in place either way; this only makes it outlast a crash.
        const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

void Remove(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

std::optional<std::uint32_t> ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(st.st_mode & 07777);
}

}  // namespace murello::files
