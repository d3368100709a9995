#pragma once
// The single-instance rule on Windows: a top-level window titled "Hide" (ours, visible or hidden, or any
// other program's) means another instance runs.
#include "ports/InstanceGuard.h"

namespace murello::win32 {

inline constexpr wchar_t kFrameTitle[] = L"Hide";

class WindowInstanceGuard final : public InstanceGuard {
  public:
    // Looks once, now: make it before the program's own window titled "Hide" exists.
    WindowInstanceGuard();
    bool AnotherInstanceRuns() override { return found_; }

  private:
    bool found_;
};

}  // namespace murello::win32
