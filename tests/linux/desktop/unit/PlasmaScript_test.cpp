// The Plasma scripts run for real in a JavaScript interpreter (gjs) against a small stand-in of the
// shell's scripting objects: desktops on screens at given places, their configuration recorded.
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/linux/desktop/KdeBackEnd.h"

namespace murello::linuxdesktop::test {
namespace {

namespace fs = std::filesystem;

struct Desk {
    int screen;  // -1: on no screen
    std::string image;
};

// "screen image fill" per desktop after the script ran on desktops placed on screens at corners.
std::string RunPlasma(const std::string& script, const std::vector<std::array<int, 2>>& corners,
                      const std::vector<Desk>& desks) {
    std::string js = "var corners = [";
    for (const auto& c : corners) {
        js += "{x: " + std::to_string(c[0]) + ", y: " + std::to_string(c[1]) + ", width: 10, height: 10},";
    }
    js += "];\nfunction screenGeometry(n) { return corners[n]; }\nvar all = [";
    for (const auto& d : desks) {
        js += "{screen: " + std::to_string(d.screen) +
              ", wallpaperPlugin: 'org.kde.color', cfg: {Image: " + JsString(d.image) +
              "}, readConfig: function (k, v) { return k in this.cfg ? this.cfg[k] : v; }," +
              " writeConfig: function (k, v) { this.cfg[k] = v; this.log.push(k + '=' + v); }, log: []},";
    }
    js += "];\nfunction desktops() { return all; }\n(function () {\n" + script + "\n})();\n";
    js +=
        "for (var i = 0; i < all.length; i++) print(all[i].screen + ' ' + all[i].wallpaperPlugin + ' ' + "
        "all[i].log.join(','));\n";
    std::string name = (fs::temp_directory_path() / "murello-plasma-XXXXXX").string();
    const int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream(name) << js;
    std::string out;
    if (FILE* p = popen((std::string("gjs ") + name + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr) {
            out += buf;
        }
        pclose(p);
    }
    fs::remove(name);
    return out;
}

bool HaveGjs() {
    return std::system("command -v gjs >/dev/null 2>&1") == 0;
}

TEST(PlasmaScript, EachDesktopTakesItsOwnScreensPicture) {
    if (!HaveGjs()) {
        GTEST_SKIP() << "gjs is not installed";
    }
    const std::string a = "file:///w/1-A.bmp";
    const std::string b = "file:///w/2-\"B\".bmp";
    const std::string c = "file:///w/3-C.bmp";
    const struct {
        const char* what;
        std::vector<PlasmaScreenPicture> screens;
        std::vector<std::array<int, 2>> corners;
        std::vector<Desk> desks;
        std::string expected;
    } cases[] = {
        {"matched by corner, whatever the screen numbers",
         {{0, 0, a}, {1920, 0, b}, {0, 1080, c}},
         {{1920, 0}, {0, 1080}, {0, 0}},
         {{0, ""}, {1, ""}, {2, ""}},
         "0 org.kde.image Image=" + b + ",FillMode=6\n1 org.kde.image Image=" + c + ",FillMode=6\n" +
             "2 org.kde.image Image=" + a + ",FillMode=6\n"},
        // Scaled screens report other corners: the screen's number picks; beyond the list and on no
        // screen, the first picture. The picture a desktop shows already goes through the empty one.
        {"unmatched corners, no screen, the same picture again",
         {{0, 0, a}, {3840, 0, b}},
         {{0, 0}, {1920, 0}, {3840, 0}},
         {{1, ""}, {2, a}, {-1, ""}, {0, a}},
         "1 org.kde.image Image=" + b + ",FillMode=6\n2 org.kde.image Image=" + b + ",FillMode=6\n" +
             "-1 org.kde.image Image=" + a + ",FillMode=6\n0 org.kde.image Image=,Image=" + a +
             ",FillMode=6\n"},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(RunPlasma(PlasmaApplyScript(a, kFillCentred, t.screens), t.corners, t.desks), t.expected)
            << t.what;
    }
    // Without screens every desktop takes the one picture, as before.
    EXPECT_EQ(
        RunPlasma(PlasmaApplyScript(c, kFillTiled), {{0, 0}, {10, 0}}, {{0, ""}, {1, c}}),
        "0 org.kde.image Image=" + c + ",FillMode=3\n1 org.kde.image Image=,Image=" + c + ",FillMode=3\n");
}

}  // namespace
}  // namespace murello::linuxdesktop::test
