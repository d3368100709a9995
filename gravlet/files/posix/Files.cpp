/*
 * Opens a file for binary reading by its native narrow path.
 */
#include "gravlet/Decoder.h"

namespace gravlet {

FilePtr OpenRead(const std::filesystem::path& file) {
    return FilePtr(std::fopen(file.c_str(), "rb"));
}

}  // namespace gravlet
