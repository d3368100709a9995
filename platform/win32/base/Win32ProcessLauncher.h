#pragma once
// Starts a program on its own with CreateProcessW: no console, a process group of its own, not waited
// for; its handles are closed at once.
#include "ports/ProcessLauncher.h"

namespace murello::win32 {

class Win32ProcessLauncher final : public ProcessLauncher {
  public:
    std::string StartDetached(const std::vector<std::string>& argv) override;
};

// The command line that gives argv back to a program that splits its own the usual way (quotes
// around arguments with spaces, tabs or quotes; backslashes before a quote doubled).
std::wstring QuotedCommandLine(const std::vector<std::string>& argv);

}  // namespace murello::win32
