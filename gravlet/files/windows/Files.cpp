// Files by their UTF-16 names.
#include "gravlet/Decoder.h"

namespace gravlet {

FilePtr OpenRead(const std::filesystem::path& file) {
    return FilePtr(::_wfopen(file.c_str(), L"rb"));
}

}  // namespace gravlet
