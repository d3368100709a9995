#include "platform/linux/qt/ToolkitExit.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace murello::linuxqt {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<FrameEvents*> g_session{nullptr};
std::thread::id g_uiThread;

// The toolkit gives 1 when its display goes away.
constexpr int kToolkitExitStatus = 1;

extern "C" void OnToolkitExit() {
    if (!g_armed.exchange(false) || std::this_thread::get_id() != g_uiThread) {
        return;  // main returned (the normal end), or not the toolkit's thread
    }
    if (FrameEvents* events = g_session.exchange(nullptr)) {
        events->OnEndSession();
    }
    std::cerr << "murello: the display went away; the program ends, its settings and backup kept"
              << std::endl;
    (void)std::fflush(nullptr);  // nothing left to tell of a failure
    // Not _exit(): the sanitizers' hooks on it would run the exit-time checks over a toolkit that
    // never got to tear itself down.
    ::syscall(SYS_exit_group, kToolkitExitStatus);
}

}  // namespace

ToolkitExitGuard::ToolkitExitGuard() {
    static const bool registered = std::atexit(OnToolkitExit) == 0;
    if (registered) {
        g_uiThread = std::this_thread::get_id();
        g_armed = true;
    }
}

ToolkitExitGuard::~ToolkitExitGuard() {
    g_session = nullptr;
    g_armed = false;
}

void ToolkitExitGuard::SetSession(FrameEvents* events) {
    g_session = events;
}

}  // namespace murello::linuxqt
