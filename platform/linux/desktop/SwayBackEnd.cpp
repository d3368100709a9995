/*
 * Shows a wallpaper by keeping one child process running that draws it, and answers reads from a
 * remembered copy of the last state applied. Apply turns the state into arguments with
 * SwaybgArguments, starts a new child, and ends the old one only once the new one has outlived a
 * short wait. For a state with pictures per monitor, Outputs first runs a second program and
 * ParseSwayOutputs turns its text into names and corners, which are then matched to the monitors'
 * rectangles.
 */
#include "platform/linux/desktop/SwayBackEnd.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

#include "platform/linux/base/UniqueFd.h"

extern char** environ;

namespace murello::linuxdesktop {

namespace {

// Long enough for swaybg to have mapped its surface on an idle compositor.
constexpr auto kSettle = std::chrono::milliseconds(400);
constexpr auto kOutputsTimeout = std::chrono::milliseconds(2000);

class SwayBackEnd final : public BackEnd {
  public:
    SwayBackEnd(std::string program, std::string outputs)
        : program_(std::move(program)), outputsProgram_(std::move(outputs)) {}
    ~SwayBackEnd() override {
        // The wallpaper stays after we leave; only finished children are collected.
        Reap();
    }

    std::string_view Name() const override { return "sway"; }

    // Style is forced to 0 and an empty tile becomes "0", so a read before the first Apply still
    // gives both values.
    Status Read(DesktopState& out) override {
        out = shown_;
        out.style = DwordValue(0);
        if (out.tile.empty()) {
            out.tile.push_back('0');  // not "= \"0\"": GCC 12 warns falsely at -O2
        }
        return Status::Ok();
    }

    // A failed return leaves shown_ and a still running old child as they were.
    Status Apply(const DesktopState& state, const Extras& /*overrides*/) override {
        Reap();
        if (state.wallpaper.empty()) {
            // The compositor's own background shows again once ours is gone.
            EndChild(child_);
            // The pid has been collected and the system may give it to another process, so it must
            // not be signalled again.
            child_ = -1;
            shown_ = state;
            return Status::Ok();
        }
        if (state.wallpaper.front() != '/') {
            return Status::Fail(BackEndError::BadPicture, "not an absolute path: " + state.wallpaper);
        }
        std::vector<std::string> args{program_};
        // The listing program is only run when there are pictures per monitor; otherwise the one
        // for every output is enough.
        for (auto& a :
             SwaybgArguments(state, state.monitors.empty() ? std::vector<SwayOutput>{} : Outputs())) {
            args.push_back(std::move(a));
        }
        // These pointers lead into the strings of args, which must not change or grow until the
        // spawn is done.
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            return Status::Fail(BackEndError::NotAvailable, "cannot start " + program_);
        }
        // A successful spawn only says that the program started; one that rejects its arguments or
        // finds no compositor ends shortly after. The caller is blocked for this time.
        std::this_thread::sleep_for(kSettle);
        int status = 0;
        // With WNOHANG the result is 0 while the child runs. A match means that it has ended and
        // is collected already.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return Status::Fail(BackEndError::Failed, program_ + " ended at once");
        }
        EndChild(child_);
        child_ = pid;
        shown_ = state;
        return Status::Ok();
    }

    Status ReadExtras(Extras& /*out*/) override { return Status::Ok(); }
    std::vector<std::string> ExtraNames() const override { return {}; }

  private:
    // The compositor's outputs now; none when it cannot be asked (then every output shows the first).
    std::vector<SwayOutput> Outputs() const {
        int pipeEnds[2];
        // Close-on-exec keeps both original ends out of the child; the duplicate made as its
        // standard output does not inherit the flag.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return {};
        }
        linuxbase::UniqueFd readEnd(pipeEnds[0]);
        linuxbase::UniqueFd writeEnd(pipeEnds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
        std::string program = outputsProgram_;
        std::string a1 = "-t", a2 = "get_outputs", a3 = "-p";
        char* argv[] = {program.data(), a1.data(), a2.data(), a3.data(), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // While our own write end is open, read would never report the end of the listing.
        writeEnd.Reset();
        std::string text;
        bool complete = false;
        if (spawned == 0) {
            // Bounded in size and time: a listing of outputs is small, and a compositor that does not
            // answer must not hold up the change.
            const auto deadline = std::chrono::steady_clock::now() + kOutputsTimeout;
            char buf[4096];
            while (text.size() < (1u << 20)) {
                // Worked out anew each turn, so the limit covers the whole listing: after 1500 ms
                // of waiting, poll gets the last 500.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd fd{readEnd.get(), POLLIN, 0};
                const int ready = left.count() > 0 ? poll(&fd, 1, static_cast<int>(left.count())) : 0;
                if (ready < 0 && errno == EINTR) {
                    continue;
                }
                if (ready <= 0) {
                    break;
                }
                const ssize_t n = read(readEnd.get(), buf, sizeof buf);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    // Only end of file counts as complete; an error, a timeout or reaching the
                    // size limit discards the text.
                    complete = n == 0;
                    break;
                }
                text.append(buf, static_cast<std::size_t>(n));
            }
            if (!complete) {
                // Without this the waitpid below could block for as long as the program hangs.
                kill(pid, SIGKILL);
            }
        }
        readEnd.Reset();
        int status = 0;
        // The spawn result is tested first: after a failed start pid may still be -1, and waitpid
        // would then take any child, the wallpaper's included.
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !complete || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            return {};
        }
        return ParseSwayOutputs(text);
    }

    static void EndChild(pid_t pid) {
        // kill with 0 or -1 would signal a whole group of processes, or every one we may reach.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    void Reap() {
        if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == child_) {
            child_ = -1;
        }
    }

    std::string program_;
    std::string outputsProgram_;
    pid_t child_ = -1;
    DesktopState shown_;
};

}  // namespace

// "Output DP-1 ..." followed by "  Position: 1920,0" gives {DP-1, 1920, 0}. An output with no
// readable position stays at 0,0.
std::vector<SwayOutput> ParseSwayOutputs(std::string_view text) {
    std::vector<SwayOutput> outputs;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with("Output ")) {
            line.remove_prefix(7);
            outputs.push_back({std::string(line.substr(0, line.find(' '))), 0, 0});
            continue;
        }
        const std::size_t at = line.find("Position: ");
        // The label must be the first text on its line and follow an output, so the same words
        // inside another field are ignored.
        if (at == std::string_view::npos || outputs.empty() || line.find_first_not_of(' ') != at) {
            continue;
        }
        line.remove_prefix(at + 10);
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            continue;
        }
        const auto number = [](std::string_view s, std::int32_t& out) {
            const char* first = s.data();
            return std::from_chars(first, first + s.size(), out).ec == std::errc();
        };
        std::int32_t x = 0;
        std::int32_t y = 0;
        const std::string_view ys = line.substr(comma + 1);
        // Both numbers are parsed before either is stored, so a half-readable position changes
        // nothing. Text after y is cut off.
        if (number(line.substr(0, comma), x) &&
            number(ys.substr(0, ys.find_first_not_of("-0123456789")), y)) {
            outputs.back().x = x;
            outputs.back().y = y;
        }
    }
    // A name swaybg would take for an option, or none at all, is not an output.
    std::erase_if(outputs, [](const SwayOutput& o) { return o.name.empty() || o.name.front() == '-'; });
    return outputs;
}

std::vector<std::string> SwaybgArguments(const DesktopState& state, const std::vector<SwayOutput>& outputs) {
    const std::string mode = state.Tiled() ? "tile" : "center";
    std::vector<std::string> args;
    const auto add = [&args, &mode](const std::string& output, const std::string& picture) {
        for (const std::string& a :
             {std::string("-o"), output, std::string("-i"), picture, std::string("-m"), mode}) {
            args.push_back(a);
        }
    };
    add("*", state.wallpaper);
    // With a.bmp at 0,0 and b.bmp at 1920,0, an output listed first but lying at 1920,0 gets
    // b.bmp. An output with neither a matching corner nor a monitor at its index gets no entry of
    // its own.
    for (std::size_t i = 0; i < outputs.size() && !state.monitors.empty(); ++i) {
        const auto at = std::find_if(state.monitors.begin(), state.monitors.end(), [&](const auto& m) {
            return m.area.left == outputs[i].x && m.area.top == outputs[i].y;
        });
        if (at != state.monitors.end()) {
            add(outputs[i].name, at->path);
        } else if (i < state.monitors.size()) {
            add(outputs[i].name, state.monitors[i].path);
        }
    }
    return args;
}

std::unique_ptr<BackEnd> MakeSwayBackEnd(std::string program, std::string outputs) {
    return std::make_unique<SwayBackEnd>(std::move(program), std::move(outputs));
}

}  // namespace murello::linuxdesktop
