#include "platform/linux/qt/TerminationSignals.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace murello::linuxqt {

namespace {

int g_pipe[2] = {-1, -1};
constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// The event loop ends the program cleanly. While it cannot come to it (the start-up still reading a
// huge profile, a desktop call that hangs, a conversion being joined), the program ends anyway this
// long after the first signal: everything it writes survives a kill at any moment.
constexpr unsigned kGraceSeconds = 1;

// Ended as a kill would end it, without the exit handlers (and the sanitizers' checks, which would
// report the threads that are on purpose not joined).
extern "C" void OnGraceOver(int) {
    ::syscall(SYS_exit_group, 0);
}

extern "C" void OnTerminationSignal(int signalNumber) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    static volatile sig_atomic_t armed = 0;
    if (armed == 0) {
        armed = 1;
        ::alarm(kGraceSeconds);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        ::sigaction(sig, &action, nullptr);
    }
    struct sigaction grace {};
    grace.sa_handler = OnGraceOver;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
    // A write to a socket whose other end is gone (the X server or the session bus died) fails with
    // EPIPE, and the toolkit then ends the program cleanly; by default the signal would kill it first.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // The loop has ended the program the clean way: what is left of the exit takes its own time.
    ::alarm(0);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) {
        ::sigaction(sig, &action, nullptr);
    }
    ::sigaction(SIGALRM, &action, nullptr);
    notifier_.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void TerminationSignals::OnReadable() {
    unsigned char byte = 0;
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        last = byte;
    }
    if (last != 0) {
        emit terminationRequested(last);
    }
}

}  // namespace murello::linuxqt
