#pragma once
// What the back ends are chosen from: a snapshot of the environment and of the session bus's names.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace murello::linuxdesktop {

struct Environment {
    std::map<std::string, std::string, std::less<>> vars;
    std::set<std::string, std::less<>> busNames;  // names owned on the session bus (may be empty)

    std::string Get(std::string_view name) const;
    bool Has(std::string_view name) const { return !Get(name).empty(); }
    bool HasBusName(std::string_view name) const { return busNames.contains(name); }

    // XDG_CURRENT_DESKTOP split on ':', then XDG_SESSION_DESKTOP and DESKTOP_SESSION, lower-cased.
    std::vector<std::string> DesktopNames() const;
    bool IsDesktop(std::string_view lowerName) const;

    // The process's own variables; the caller adds the bus names (through a connection it has anyway).
    static Environment FromProcess();
};

}  // namespace murello::linuxdesktop
