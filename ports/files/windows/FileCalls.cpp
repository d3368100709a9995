// Files by their UTF-16 names, with the W calls.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "ports/files/FileCalls.h"

namespace murello::files {

namespace {

HANDLE Native(Handle file) {
    return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr): a handle kept as a number
}

}  // namespace

Handle CreateNew(const std::filesystem::path& path, std::optional<std::uint32_t>, bool& taken) {
    // CREATE_NEW fails on any name in use, a link too.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return kNoHandle;
    }
    taken = false;
    return reinterpret_cast<Handle>(file);
}

namespace {

// Writes all of size bytes, at most 16 MB a call; at: the offset to write at, none for the file's position.
bool WriteLoop(Handle file, const void* data, std::size_t size, const std::uint64_t* at) {
    const auto* bytes = static_cast<const char*>(data);
    std::uint64_t offset = at != nullptr ? *at : 0;
    while (size > 0) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 24));
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        place.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!::WriteFile(Native(file), bytes, chunk, &written, at != nullptr ? &place : nullptr) ||
            written == 0) {
            return false;
        }
        bytes += written;
        size -= written;
        offset += written;
    }
    return true;
}

}  // namespace

bool WriteAll(Handle file, const void* data, std::size_t size) {
    return WriteLoop(file, data, size, nullptr);
}

bool WriteAllAt(Handle file, std::uint64_t offset, const void* data, std::size_t size) {
    return WriteLoop(file, data, size, &offset);
}

bool FlushToDisk(Handle file) {
    return ::FlushFileBuffers(Native(file)) != 0;
}

bool Close(Handle file) {
    return ::CloseHandle(Native(file)) != 0;
}

bool Replace(const std::filesystem::path& from, const std::filesystem::path& to, bool durable) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    return ::MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
}

void Remove(const std::filesystem::path& path) {
    ::DeleteFileW(path.c_str());
}

std::optional<std::uint32_t> ModeOf(const std::filesystem::path&) {
    return std::nullopt;
}

}  // namespace murello::files
