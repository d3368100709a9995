#include "platform/linux/desktop/SwayBackEnd.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace murello::linuxdesktop {

namespace {

// Long enough for swaybg to have mapped its surface on an idle compositor.
constexpr auto kSettle = std::chrono::milliseconds(400);

class SwayBackEnd final : public BackEnd {
  public:
    explicit SwayBackEnd(std::string program) : program_(std::move(program)) {}
    ~SwayBackEnd() override {
        // The wallpaper stays after we leave; only finished children are collected.
        Reap();
    }

    std::string_view Name() const override { return "sway"; }

    Status Read(DesktopState& out) override {
        out = shown_;
        out.style = DwordValue(0);
        if (out.tile.empty()) {
            out.tile.push_back('0');  // not "= \"0\"": GCC 12 warns falsely at -O2
        }
        return Status::Ok();
    }

    Status Apply(const DesktopState& state, const Extras& /*overrides*/) override {
        Reap();
        if (state.wallpaper.empty()) {
            // The compositor's own background shows again once ours is gone.
            EndChild(child_);
            child_ = -1;
            shown_ = state;
            return Status::Ok();
        }
        if (state.wallpaper.front() != '/') {
            return Status::Fail(BackEndError::BadPicture, "not an absolute path: " + state.wallpaper);
        }
        std::vector<std::string> args{program_};
        for (auto& a : SwaybgArguments(state)) {
            args.push_back(std::move(a));
        }
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            return Status::Fail(BackEndError::NotAvailable, "cannot start " + program_);
        }
        std::this_thread::sleep_for(kSettle);
        int status = 0;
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
    static void EndChild(pid_t pid) {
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
    pid_t child_ = -1;
    DesktopState shown_;
};

}  // namespace

std::vector<std::string> SwaybgArguments(const DesktopState& state) {
    std::vector<std::string> args;
    for (const char* a : {"-o", "*", "-i"}) {
        args.emplace_back(a);
    }
    args.push_back(state.wallpaper);
    args.emplace_back("-m");
    args.emplace_back(state.Tiled() ? "tile" : "center");
    return args;
}

std::unique_ptr<BackEnd> MakeSwayBackEnd(std::string program) {
    return std::make_unique<SwayBackEnd>(std::move(program));
}

}  // namespace murello::linuxdesktop
