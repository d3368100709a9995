#pragma once
// A program started from Explorer has no standard error: its diagnostics also go to the debugger's
// output (DebugView, a debugger, Wine's +debugstr channel), where they can be read.
#include <string>

#include "ports/Diagnostics.h"

namespace murello::win32 {

class DebugDiagnostics final : public Diagnostics {
  public:
    void Say(const std::string& line) override;

  private:
    StderrDiagnostics stderr_;
};

}  // namespace murello::win32
