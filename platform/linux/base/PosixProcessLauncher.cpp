#include "platform/linux/base/PosixProcessLauncher.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/linux/base/UniqueFd.h"

extern char** environ;

namespace murello::linuxbase {

namespace {

// The file that execv would run for name: name itself when it names a folder, else the first
// executable file of that name on PATH. Looked up before the fork, where only async-signal-safe calls
// are allowed.
std::string Resolve(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): nobody sets the environment
    std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(colon + 1);
    }
}

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string PosixProcessLauncher::StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) {
        return "no program named";
    }
    const std::string program = Resolve(argv[0]);
    if (program.empty()) {
        return "no program " + argv[0] + " on the search path";
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // The grandchild says through this pipe why exec failed; a pipe closed on exec says it ran.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return ErrorText(errno);
    }
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const UniqueFd input(devNull);
    const pid_t child = fork();
    if (child < 0) {
        return ErrorText(errno);
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0) {
            _exit(grandchild < 0 ? 1 : 0);
        }
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
        }
        execve(program.c_str(), args.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(ends[1], &error, sizeof error);
        _exit(127);
    }
    writeEnd.Reset();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "it could not be started (no process)";
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(readEnd.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
        return ErrorText(error);
    }
    return {};
}

}  // namespace murello::linuxbase
