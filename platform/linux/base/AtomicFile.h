#pragma once
#include <sys/types.h>
#include <string>

namespace murello::linuxbase {

// Replaces path with text: a temporary file in the same folder, fsync, rename over path, fsync of the
// folder. Either the old or the new content is there afterwards, never a mix. False on any failure
// (the temporary file is then removed).
bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode);

}  // namespace murello::linuxbase
