/*
 * Checks which back ends are picked for a given session, and in what order, without touching the
 * real environment. A made-up Environment of variables and bus names goes through DetectBackEnds
 * with the default table, and the names of the chosen rows are compared with a list. The order
 * matters, because the earlier entry is the preferred one. A separate test looks at the desktop
 * names an Environment derives from its variables.
 */
#include <gtest/gtest.h>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {
namespace {

std::vector<std::string> Chosen(std::map<std::string, std::string, std::less<>> vars,
                                std::set<std::string, std::less<>> busNames = {}) {
    // Built once and shared by all calls; the rows come back as pointers, and their names are
    // copied out for comparison.
    static const auto table = DefaultBackEndTable();
    Environment env{std::move(vars), std::move(busNames)};
    std::vector<std::string> names;
    for (const auto* row : DetectBackEnds(table, env)) {
        names.push_back(row->name);
    }
    return names;
}

TEST(Detection, PicksTheDesktopThenTheRootWindow) {
    using V = std::vector<std::string>;
    struct Case {
        std::map<std::string, std::string, std::less<>> vars;
        std::set<std::string, std::less<>> bus;
        V expected;
    };
    // The variables come first, then the bus names, then the expected order. DISPLAY adds x11 at
    // the end, as the fallback behind whatever else was found. In "ubuntu:GNOME" the parts are
    // split at the colon, and the unknown ubuntu adds nothing.
    const Case cases[] = {
        {{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"DISPLAY", ":1"}}, {}, V{"gnome", "x11"}},
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, {}, V{"gnome"}},
        {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}, {"DISPLAY", ":0"}}, {}, V{"cinnamon", "x11"}},
        {{{"XDG_CURRENT_DESKTOP", "MATE"}}, {}, V{"mate"}},
        {{{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DISPLAY", ":0"}}, {}, V{"xfce", "x11"}},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}}, {}, V{"kde"}},
        {{{"XDG_CURRENT_DESKTOP", "sway"}, {"SWAYSOCK", "/run/sway.sock"}}, {}, V{"sway"}},
        {{{"SWAYSOCK", "/run/sway.sock"}}, {}, V{"sway"}},
        // A Wayland session: our own surfaces first, swaybg where the compositor has no layer-shell; GNOME
        // and KDE keep their own.
        {{{"WAYLAND_DISPLAY", "wayland-1"}, {"SWAYSOCK", "/run/sway.sock"}}, {}, V{"layer-shell", "sway"}},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "Hyprland"}, {"DISPLAY", ":0"}},
         {},
         V{"layer-shell", "sway", "x11"}},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, V{"layer-shell"}},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, {}, V{"gnome"}},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, {}, V{"kde"}},
        // No XDG_CURRENT_DESKTOP: the session names, then the bus.
        {{{"XDG_SESSION_DESKTOP", "xfce"}}, {}, V{"xfce"}},
        {{{"DESKTOP_SESSION", "mate"}, {"DISPLAY", ":0"}}, {}, V{"mate", "x11"}},
        {{{"DISPLAY", ":0"}}, {"org.kde.plasmashell"}, V{"kde", "x11"}},
        {{{"DISPLAY", ":5"}}, {}, V{"x11"}},
        {{}, {}, V{}},
        // Case does not matter; unknown parts are skipped; an empty part is no desktop.
        {{{"XDG_CURRENT_DESKTOP", "Unknown::gnome"}}, {}, V{"gnome"}},
    };
    for (const auto& c : cases) {
        // Labels a failure with the value of the first variable in key order, so the GNOME row
        // with a DISPLAY prints ":1". The check for empty is needed because one case has no
        // variables and begin() would then point at nothing.
        EXPECT_EQ(Chosen(c.vars, c.bus), c.expected) << (c.vars.empty() ? "" : c.vars.begin()->second);
    }
}

TEST(Detection, DesktopNamesKeepOrderWithoutDuplicates) {
    // The names are put in lower case and taken variable by variable: "Budgie:GNOME" gives budgie
    // and gnome, the second gnome is dropped, and budgie-desktop stays because only whole names
    // count as duplicates.
    Environment env{{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"},
                     {"XDG_SESSION_DESKTOP", "gnome"},
                     {"DESKTOP_SESSION", "budgie-desktop"}},
                    {}};
    EXPECT_EQ(env.DesktopNames(), (std::vector<std::string>{"budgie", "gnome", "budgie-desktop"}));
}

}  // namespace
}  // namespace murello::linuxdesktop
