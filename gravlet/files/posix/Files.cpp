#include <unistd.h>

#include "gravlet/Decoder.h"

namespace gravlet {

FilePtr OpenRead(const std::filesystem::path& file) {
    return FilePtr(std::fopen(file.c_str(), "rb"));
}

FilePtr CreateNew(const std::filesystem::path& file) {
    return FilePtr(std::fopen(file.c_str(), "wbx"));
}

bool FlushToDisk(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0;
}

}  // namespace gravlet
