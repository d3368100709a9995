/*
 * Checks on a real thread that SetLowestPriority brings its caller to nice 19, the weakest on
 * Linux, and leaves the main thread's value alone.
 */
#include "platform/linux/base/LinuxThreadControl.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace murello::linuxbase {
namespace {

int NiceOf(long tid) {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

TEST(LinuxThreadControl, LowersOnlyTheCallingThread) {
    const long mainTid = ::syscall(SYS_gettid);
    const int mainBefore = NiceOf(mainTid);
    int workerNice = 0;
    std::thread worker([&] {
        LinuxThreadControl control;
        control.SetLowestPriority();
        // Read inside the worker, because its thread id is no longer valid after the join.
        workerNice = NiceOf(::syscall(SYS_gettid));
    });
    worker.join();
    EXPECT_EQ(workerNice, 19);
    EXPECT_EQ(NiceOf(mainTid), mainBefore);
}

}  // namespace
}  // namespace murello::linuxbase
