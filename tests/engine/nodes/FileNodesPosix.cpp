/*
 * Makes a FIFO for its owner only; false if the path already exists.
 */
#include <sys/stat.h>

#include "tests/engine/nodes/FileNodes.h"

namespace murello::testing {

bool MakeNamedPipe(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace murello::testing
