/*
 * Gives the test process a private desktop session and runs the tests inside it. The gtest
 * environment calls Start before the first test and Stop after the last, while an X server comes
 * up when a test calls StartX. Both servers are started through SpawnWithPipe, which waits for the
 * line they print, and their addresses reach libraries and child processes through environment
 * variables. Start therefore has to run before anything that reads those variables.
 */
#include "Session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace murello::linuxdesktop::test {

namespace {

// Spawns argv with the write end of a pipe open in the child; returns what the child writes up to a newline.
int SpawnWithPipe(std::vector<std::string> args, const std::string& fdPlaceholder, std::string& line) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe");
    }
    // The read end closes on exec, while the write end stays inheritable because the child must
    // write to it.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The descriptor may be a whole argument, as for Xvfb, or part of one: with descriptor 5,
    // "--print-address=@FD@" becomes "--print-address=5".
    for (auto& a : args) {
        if (a == fdPlaceholder) {
            a = std::to_string(fds[1]);
        } else if (auto at = a.find(fdPlaceholder); at != std::string::npos) {
            a.replace(at, fdPlaceholder.size(), std::to_string(fds[1]));
        }
    }
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    // With our copy of the write end open, a child that died without writing would leave the read
    // below blocked forever instead of at end of file.
    close(fds[1]);
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(fds[0]);
    if (line.empty()) {
        throw std::runtime_error(args[0] + " did not start");
    }
    return pid;
}

void StopPid(int& pid) {
    // The guard matters: kill with -1 would signal every process we may signal. Waiting reaps the
    // child, and resetting the pid makes a second call do nothing.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

class SessionEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override { Session::Get().Start(); }
    void TearDown() override { Session::Get().Stop(); }
};

}  // namespace

Session& Session::Get() {
    static Session s;
    return s;
}

void Session::Start() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/murello-desktop-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so tmpl afterwards holds the real path.
    if (mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    root_ = tmpl;
    namespace fs = std::filesystem;
    const std::pair<const char*, const char*> dirs[] = {{"HOME", "home"},
                                                        {"XDG_CONFIG_HOME", "config"},
                                                        {"XDG_DATA_HOME", "data"},
                                                        {"XDG_CACHE_HOME", "cache"},
                                                        {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& [var, dir] : dirs) {
        fs::create_directories(root_ + "/" + dir);
        setenv(var, (root_ + "/" + dir).c_str(), 1);
    }
    // The XDG specification wants the runtime folder open to its owner alone.
    chmod((root_ + "/run").c_str(), 0700);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "dconf", 1);
    // The developer's own display, desktop and bus must not be found by the tests. This comes
    // before the first spawn because children inherit the environment.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                          "DESKTOP_SESSION", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS"}) {
        unsetenv(v);
    }
    std::string address;
    busPid_ = SpawnWithPipe({"dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=@FD@"},
                            "@FD@", address);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

std::string Session::StartX(int width, int height) {
    // A running server keeps its size: width and height count only when none is up, so another
    // size needs StopX first.
    if (xPid_ > 0) {
        return display_;
    }
    std::string number;
    // With -displayfd Xvfb picks a free display number itself and writes it to the pipe, so
    // parallel runs do not collide; "99" becomes ":99".
    xPid_ = SpawnWithPipe(
        {"Xvfb", "-displayfd", "@FD@", "-screen", "0",
         std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
        "@FD@", number);
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    return display_;
}

void Session::StopX() {
    StopPid(xPid_);
    unsetenv("DISPLAY");
}

void Session::Stop() {
    // GLib ends the process with SIGTERM when its shared bus connection closes, unless told otherwise.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
    StopPid(xPid_);
    StopPid(busPid_);
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ec;
    if (!root_.empty()) {
        std::filesystem::remove_all(root_, ec);
    }
}

}  // namespace murello::linuxdesktop::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(
        new murello::linuxdesktop::test::SessionEnvironment);  // gtest owns it
    return RUN_ALL_TESTS();
}
