// Times a command against the root window: starts it and prints the milliseconds until the root's
// _XROOTPMAP_ID is next set (the picture on show changed) and until the command ended, as
// "CHANGE_MS EXIT_MS"; "-" for a change that never came (with --exit-only it is not waited for).
// Exits 1 when the command fails or nothing happens within 60 s.
// Usage: root_change [--exit-only] COMMAND [ARGS...]   (on the display in DISPLAY)
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool exitOnly = argc > 1 && std::strcmp(argv[1], "--exit-only") == 0;
    first += exitOnly ? 1 : 0;
    if (first >= argc) {
        std::fprintf(stderr, "usage: root_change [--exit-only] COMMAND [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "root_change: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* name = "_XROOTPMAP_ID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t rootPmap = atom != nullptr ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(atom);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // selected before it starts

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[first], argv + first);
        _exit(127);
    }
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    double changeMs = -1;
    double exitMs = -1;
    int status = 0;
    while ((changeMs < 0 && !exitOnly) || exitMs < 0) {
        if (Since(start) > 60000) {
            std::fprintf(stderr, "root_change: nothing within 60 s\n");
            return 1;
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {exited, POLLIN, 0}};
        poll(fds, exitMs < 0 ? 2 : 1, 1000);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && changeMs < 0 &&
                reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == rootPmap) {
                changeMs = Since(start);
            }
            std::free(e);
        }
        if (exitMs < 0 && waitpid(child, &status, WNOHANG) == child) {
            exitMs = Since(start);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "root_change: %s failed\n", argv[first]);
                return 1;
            }
        }
        if (xcb_connection_has_error(c) != 0) {
            return 1;
        }
    }
    if (changeMs < 0) {
        std::printf("- %.1f\n", exitMs);
    } else {
        std::printf("%.1f %.1f\n", changeMs, exitMs);
    }
    xcb_disconnect(c);
    return 0;
}
