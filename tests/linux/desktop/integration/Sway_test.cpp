// sway through stand-ins of its two programs: a swaymsg that lists outputs as sway's does, and a swaybg
// that records its arguments and stays up a while (long past the back end's look whether it started).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Session.h"
#include "platform/linux/desktop/SwayBackEnd.h"

namespace murello::linuxdesktop::test {
namespace {

namespace fs = std::filesystem;

// Three outputs, listed in an order other than the monitors'; the second scaled, its corner elsewhere.
constexpr const char* kOutputs =
    "Output DP-1 'Dell Inc. DELL U2720Q ABC' (focused)\n"
    "  Current mode: 3840x2160 @ 59.997 Hz\n"
    "  Position: 1920,0\n"
    "  Scale factor: 1.000000\n"
    "\n"
    "Output eDP-1 'Unknown 0x0000 0x00000000'\n"
    "  Current mode: 1920x1080 @ 60.000 Hz\n"
    "  Position: 0,0\n"
    "\n"
    "Output HDMI-A-1 'Some Monitor'\n"
    "  Position: 2880,1080\n";

class SwayStandIns {
  public:
    SwayStandIns() {
        const fs::path dir = fs::path(Session::Get().Root()) / "sway";
        fs::create_directories(dir);
        log_ = dir / "swaybg.log";
        swaybg_ = dir / "swaybg";
        swaymsg_ = dir / "swaymsg";
        Script(swaybg_, "printf '%s\\n' \"$@\" > '" + log_.string() + ".tmp'; mv '" + log_.string() +
                            ".tmp' '" + log_.string() + "'\nexec sleep 3\n");
        std::ofstream(dir / "outputs.txt") << kOutputs;
        Script(swaymsg_,
               "[ \"$*\" = '-t get_outputs -p' ] || exit 1\ncat '" + (dir / "outputs.txt").string() + "'\n");
    }
    std::string Swaybg() const { return swaybg_.string(); }
    std::string Swaymsg() const { return swaymsg_.string(); }
    std::vector<std::string> Arguments() const {
        std::ifstream in(log_);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) {
            args.push_back(line);
        }
        return args;
    }

  private:
    static void Script(const fs::path& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
    }
    fs::path log_, swaybg_, swaymsg_;
};

using Args = std::vector<std::string>;

TEST(Sway, APicturePerMonitorIsOneOutputOptionPerOutput) {
    SwayStandIns sway;
    auto backEnd = MakeSwayBackEnd(sway.Swaybg(), sway.Swaymsg());
    DesktopState state;
    state.wallpaper = "/w/1-A.bmp";
    state.tile = "0";
    state.monitors = {{{0, 0, 1920, 1080}, "/w/1-A.bmp"},
                      {{1920, 0, 5760, 2160}, "/w/2 B.bmp"},
                      {{5760, 0, 7680, 1080}, "/w/3-C.bmp"}};
    ASSERT_TRUE(backEnd->Apply(state, {}));
    // Each output the picture of the monitor at its corner; the scaled one, found at no corner, the
    // picture at its place in the list; every other output the first.
    EXPECT_EQ(sway.Arguments(),
              (Args{"-o", "*",          "-i", "/w/1-A.bmp", "-m", "center",     "-o", "DP-1",
                    "-i", "/w/2 B.bmp", "-m", "center",     "-o", "eDP-1",      "-i", "/w/1-A.bmp",
                    "-m", "center",     "-o", "HDMI-A-1",   "-i", "/w/3-C.bmp", "-m", "center"}));

    // One picture again: every output, from a swaybg of its own.
    state.monitors.clear();
    state.wallpaper = "/w/4-D.bmp";
    ASSERT_TRUE(backEnd->Apply(state, {}));
    EXPECT_EQ(sway.Arguments(), (Args{"-o", "*", "-i", "/w/4-D.bmp", "-m", "center"}));
}

// No swaymsg, one that fails, or one that never answers (given up after two seconds): every output shows
// the first picture.
TEST(Sway, NoOutputListStillShowsTheFirstPictureEverywhere) {
    SwayStandIns sway;
    const fs::path dir = fs::path(Session::Get().Root()) / "sway";
    for (const auto& [name, body] : std::vector<std::pair<std::string, std::string>>{
             {"failing", "echo 'Output DP-1'; exit 1\n"}, {"silent", "exec sleep 30\n"}}) {
        std::ofstream(dir / name) << "#!/bin/sh\n" << body;
        fs::permissions(dir / name, fs::perms::owner_all);
    }
    for (const std::string& swaymsg :
         {std::string("/nonexistent/swaymsg"), (dir / "failing").string(), (dir / "silent").string()}) {
        auto backEnd = MakeSwayBackEnd(sway.Swaybg(), swaymsg);
        DesktopState state;
        state.wallpaper = "/w/1-A.bmp";
        state.tile = "1";
        state.monitors = {{{0, 0, 10, 10}, "/w/1-A.bmp"}, {{10, 0, 20, 10}, "/w/2-B.bmp"}};
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(backEnd->Apply(state, {})) << swaymsg;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << swaymsg;
        EXPECT_EQ(sway.Arguments(), (Args{"-o", "*", "-i", "/w/1-A.bmp", "-m", "tile"})) << swaymsg;
    }
}

}  // namespace
}  // namespace murello::linuxdesktop::test
