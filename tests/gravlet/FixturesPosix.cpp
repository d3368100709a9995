// The fixtures' process and temporary-folder helpers on Linux.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "Fixtures.h"

namespace fixtures {

bool ToolsAvailable() {
    return true;
}

bool WindowsBuild() {
    return false;
}

bool Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // system() returns a wait status, not an exit code, so a child killed by a signal counts as
    // failure too.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so path_ is taken from the buffer only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "gravlet-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

}  // namespace fixtures
