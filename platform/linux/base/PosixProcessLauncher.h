#pragma once
// Starts a program on its own (a grandchild in a session of its own, so that nothing is left for us to
// reap), its input from /dev/null; whether the program could be run is known before the call returns.
#include "ports/ProcessLauncher.h"

namespace murello::linuxbase {

class PosixProcessLauncher final : public ProcessLauncher {
  public:
    std::string StartDetached(const std::vector<std::string>& argv) override;
};

}  // namespace murello::linuxbase
