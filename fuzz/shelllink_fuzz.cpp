// Shortcut files: any bytes are read safely, a shortcut's target resolves without harm, and a shortcut
// built from what was read gives back its path and description.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/ShellLinkFormat.h"
#include "fuzz/FuzzCheck.h"
#include "settings/RegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto link = murello::ParseShellLink(std::span<const std::uint8_t>(data, size));
    if (!link) {
        return 0;
    }
    // Texts end at their first zero: a zero inside would cut the path short where the system reads it.
    for (const std::string* text : {&link->localPath, &link->name, &link->relativePath, &link->workingDir}) {
        FUZZ_CHECK(text->find('\0') == std::string::npos);
        // UTF-16 parts come out as UTF-8 (code-page parts are kept as their bytes).
        if ((link->linkFlags & murello::kLinkIsUnicode) != 0 && text != &link->localPath) {
            FUZZ_CHECK(murello::IsValidUtf8(*text));
        }
    }
    // A folder that does not exist: resolving touches nothing real.
    const std::string target = murello::ShellLinkTarget(*link, "/nonexistent-fuzz-folder");
    FUZZ_CHECK(target.find('\0') == std::string::npos);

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
