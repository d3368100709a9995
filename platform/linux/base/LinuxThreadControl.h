#pragma once
#include "ports/ThreadControl.h"

namespace murello::linuxbase {

// Linux nice values are per thread: nice 19 for the calling thread only.
class LinuxThreadControl : public ThreadControl {
  public:
    void SetLowestPriority() override;
};

}  // namespace murello::linuxbase
