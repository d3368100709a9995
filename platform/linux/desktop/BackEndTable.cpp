/*
 * Decides which ways of setting the wallpaper are worth trying in the current session. Each row
 * pairs a test on the environment with a factory, and DetectBackEnds runs the tests without making
 * any back end. Several rows may match, so table order is priority: rows for a particular desktop
 * come before the general ones.
 */
#include "platform/linux/desktop/BackEnd.h"
#include "platform/linux/desktop/GioBackEnds.h"
#include "platform/linux/desktop/LayerShellBackEnd.h"
#include "platform/linux/desktop/SwayBackEnd.h"
#include "platform/linux/desktop/X11RootBackEnd.h"

namespace murello::linuxdesktop {

namespace {

// True when at least one name matches; an empty list matches nothing.
bool AnyDesktop(const Environment& env, std::initializer_list<std::string_view> names) {
    for (auto n : names) {
        if (env.IsDesktop(n)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<BackEndRow> DefaultBackEndTable() {
    return {
        {"kde",
         [](const Environment& env) {
             // The bus name is looked up only when no desktop name matches, and finds a running
             // Plasma shell that the environment does not name.
             return AnyDesktop(env, {"kde", "plasma", "plasmawayland"}) ||
                    env.HasBusName("org.kde.plasmashell");
         },
         [](const Environment&) { return MakeGioBackEnd("kde"); }},
        {"cinnamon",
         [](const Environment& env) {
             return AnyDesktop(env, {"x-cinnamon", "cinnamon"});
         },
         [](const Environment&) { return MakeGioBackEnd("cinnamon"); }},
        {"mate", [](const Environment& env) { return AnyDesktop(env, {"mate"}); },
         [](const Environment&) { return MakeGioBackEnd("mate"); }},
        {"xfce",
         [](const Environment& env) {
             return AnyDesktop(env, {"xfce", "xubuntu"});
         },
         [](const Environment&) { return MakeGioBackEnd("xfce"); }},
        // GNOME and the desktops that keep its settings (Unity, Budgie, Pantheon, ...).
        {"gnome",
         [](const Environment& env) {
             return AnyDesktop(env, {"gnome", "gnome-classic", "gnome-flashback", "ubuntu", "unity", "budgie",
                                     "budgie-desktop", "pantheon", "pop"});
         },
         [](const Environment&) { return MakeGioBackEnd("gnome"); }},
        // Our own background surfaces where the compositor offers layer-shell (the back end finds out at
        // its first call, and gives way to swaybg where not); GNOME and KDE keep their own.
        {"layer-shell",
         [](const Environment& env) {
             // Desktops with a row above that are not excluded here, such as budgie, get this row
             // as a second choice in a Wayland session.
             return env.Has("WAYLAND_DISPLAY") &&
                    !AnyDesktop(env, {"gnome", "gnome-classic", "ubuntu", "kde", "plasma", "plasmawayland"});
         },
         [](const Environment& env) { return MakeLayerShellBackEnd(env.Get("WAYLAND_DISPLAY")); }},
        {"sway",
         [](const Environment& env) {
             // Either sign is enough. With WAYLAND_DISPLAY, SWAYSOCK and DISPLAY all set and no
             // desktop named above, the result is layer-shell, sway, x11.
             return env.Has("SWAYSOCK") ||
                    AnyDesktop(env, {"sway", "wlroots", "river", "hyprland", "labwc", "wayfire"});
         },
         [](const Environment&) { return MakeSwayBackEnd(); }},
        {"x11", [](const Environment& env) { return env.Has("DISPLAY"); },
         [](const Environment& env) {
             // Keeps an unset variable apart from an empty one: the first gives nullopt, the
             // second an empty string. It refers to env, so it must not be used after env is gone.
             const linuxbase::EnvLookup lookup =
                 [&env](const std::string& name) -> std::optional<std::string> {
                 auto it = env.vars.find(name);
                 return it == env.vars.end() ? std::nullopt : std::optional<std::string>(it->second);
             };
             return MakeX11RootBackEnd(env.Get("DISPLAY"), X11KeepFolder(lookup));
         }},
    };
}

// The pointers lead into the caller's table, which must outlive the result and not be resized
// meanwhile; a temporary table would leave them dangling. No match gives an empty vector.
std::vector<const BackEndRow*> DetectBackEnds(const std::vector<BackEndRow>& table, const Environment& env) {
    std::vector<const BackEndRow*> rows;
    for (const auto& row : table) {
        if (row.detect(env)) {
            rows.push_back(&row);
        }
    }
    return rows;
}

}  // namespace murello::linuxdesktop
