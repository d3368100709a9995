#pragma once
// While one of these is alive, any attempt of the process to start a program ends the run.
#include <atomic>

namespace murello_fuzz {

extern std::atomic<bool> g_inPicture;

class NoChildProcesses {
  public:
    NoChildProcesses() { g_inPicture = true; }
    ~NoChildProcesses() { g_inPicture = false; }
    NoChildProcesses(const NoChildProcesses&) = delete;
    NoChildProcesses& operator=(const NoChildProcesses&) = delete;
};

}  // namespace murello_fuzz
