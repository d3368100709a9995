#pragma once
// Starts another program on its own: not waited for, not a child the program has to look after, with
// nothing of the program's own input. Any thread may call it.
#include <string>
#include <vector>

namespace murello {

class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // argv[0] is the program (looked up on the search path when it names no folder), the rest its
    // arguments, each passed as it stands. Empty when it started, else why not, in a few words.
    virtual std::string StartDetached(const std::vector<std::string>& argv) = 0;
};

}  // namespace murello
