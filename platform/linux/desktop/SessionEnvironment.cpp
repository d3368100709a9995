/*
 * Looks up variables in an environment snapshot and derives from them the lower-case desktop
 * names. FromProcess fills the snapshot, and IsDesktop searches the list that DesktopNames builds.
 */
#include "platform/linux/desktop/SessionEnvironment.h"

#include <algorithm>

#include "ports/AsciiCase.h"

extern char** environ;

namespace murello::linuxdesktop {

std::string Environment::Get(std::string_view name) const {
    auto it = vars.find(name);
    // A missing variable and an empty one look the same to callers.
    return it == vars.end() ? std::string() : it->second;
}

std::vector<std::string> Environment::DesktopNames() const {
    std::vector<std::string> names;
    auto add = [&names](std::string_view part) {
        std::string s = LowerAscii(part);
        if (!s.empty() && std::find(names.begin(), names.end(), s) == names.end()) {
            names.push_back(std::move(s));
        }
    };
    std::string current = Get("XDG_CURRENT_DESKTOP");
    // A view into current, which must stay alive while the loop cuts names off the front.
    // "ubuntu:GNOME" gives "ubuntu" and "gnome"; empty parts and repeats are dropped by add.
    std::string_view rest = current;
    while (!rest.empty()) {
        auto colon = rest.find(':');
        add(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    add(Get("XDG_SESSION_DESKTOP"));
    add(Get("DESKTOP_SESSION"));
    return names;
}

bool Environment::IsDesktop(std::string_view lowerName) const {
    auto names = DesktopNames();
    return std::find(names.begin(), names.end(), lowerName) != names.end();
}

Environment Environment::FromProcess() {
    Environment env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        // Splits at the first '=', so a value may itself contain more of them.
        auto eq = entry.find('=');
        if (eq != std::string_view::npos) {
            env.vars.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        }
    }
    return env;
}

}  // namespace murello::linuxdesktop
