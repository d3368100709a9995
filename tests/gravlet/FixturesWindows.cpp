// The fixtures' process and temporary-folder helpers in the Windows build, which runs under Wine and
// cannot start the Linux encoding tools.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "Fixtures.h"

namespace fixtures {

bool ToolsAvailable() {
    return false;
}

bool WindowsBuild() {
    return true;
}

bool Run(const std::string&) {
    return false;
}

TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / ("gravlet-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                    std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

}  // namespace fixtures
