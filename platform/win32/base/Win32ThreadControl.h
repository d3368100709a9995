#pragma once
#include "ports/ThreadControl.h"

namespace murello::win32 {

class Win32ThreadControl final : public ThreadControl {
  public:
    // THREAD_PRIORITY_LOWEST for the calling thread.
    void SetLowestPriority() override;
};

}  // namespace murello::win32
