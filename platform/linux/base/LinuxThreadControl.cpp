#include "platform/linux/base/LinuxThreadControl.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace murello::linuxbase {

void LinuxThreadControl::SetLowestPriority() {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, 19);  // a failure leaves the thread as it was; nothing to report
}

}  // namespace murello::linuxbase
