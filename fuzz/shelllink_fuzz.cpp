// Shortcut files: any bytes are read safely, a shortcut's target resolves without harm, and a shortcut
// built from what was read gives back its path and description.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/ShellLinkFormat.h"
#include "fuzz/FuzzCheck.h"
#include "settings/RegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto link = murello::ParseShellLink(std::span<const std::uint8_t>(data, size));
    if (!link) {
        return 0;
    }
    // A folder that does not exist: resolving touches nothing real.
    (void)murello::ShellLinkTarget(*link, "/nonexistent-fuzz-folder");

    // What the writer is given for a real target: an absolute UTF-8 path without zeros, one-line text.
    const std::string& path = link->localPath;
    const bool plainPath = !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos &&
                           murello::IsValidUtf8(path);
    const bool plainName = link->name.find('\0') == std::string::npos && murello::IsValidUtf8(link->name) &&
                           link->name.size() <= 0xFFFF;
    if (plainPath && plainName) {
        const auto built = murello::BuildShellLink(path, link->name);
        const auto again = murello::ParseShellLink(built);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->localPath == path);
        FUZZ_CHECK(again->name == link->name);
    }
    return 0;
}
