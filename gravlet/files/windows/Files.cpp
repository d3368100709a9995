// Files by their UTF-16 names. A new file is made with CreateFileW (CREATE_NEW): the C runtime that
// mingw-w64 targets (msvcrt.dll) knows no "x" in fopen's mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "gravlet/Decoder.h"

namespace gravlet {

FilePtr OpenRead(const std::filesystem::path& file) {
    return FilePtr(::_wfopen(file.c_str(), L"rb"));
}

FilePtr CreateNew(const std::filesystem::path& file) {
    const HANDLE handle =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        ::CloseHandle(handle);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, "wb");
    if (f == nullptr) {
        ::_close(fd);  // closes the handle too
    }
    return FilePtr(f);
}

bool FlushToDisk(std::FILE* file) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(file));
    return handle != -1 && ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

}  // namespace gravlet
