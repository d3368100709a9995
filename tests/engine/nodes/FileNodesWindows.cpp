#include "tests/engine/nodes/FileNodes.h"

namespace murello::testing {

// Named pipes of Windows live in their own namespace, not in a folder.
bool MakeNamedPipe(const std::filesystem::path&) {
    return false;
}

}  // namespace murello::testing
