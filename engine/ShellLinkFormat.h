#pragma once
// The shell-link (.lnk) binary format: a reader for untrusted bytes and a small writer. Every length and
// offset is checked against the bytes given; anything that does not fit makes the file invalid.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace murello {

// What a shortcut says about its target. Texts are UTF-8 (UTF-16 parts converted; code-page parts kept
// as their bytes).
struct ShellLinkData {
    std::uint32_t linkFlags = 0;
    // LinkInfo's LocalBasePath followed by its CommonPathSuffix; empty when absent or ignored.
    std::string localPath;
    // StringData.
    std::string name;
    std::string relativePath;
    std::string workingDir;
};

inline constexpr std::uint32_t kLinkHasTargetIdList = 0x1;
inline constexpr std::uint32_t kLinkHasLinkInfo = 0x2;
inline constexpr std::uint32_t kLinkHasName = 0x4;
inline constexpr std::uint32_t kLinkHasRelativePath = 0x8;
inline constexpr std::uint32_t kLinkHasWorkingDir = 0x10;
inline constexpr std::uint32_t kLinkHasArguments = 0x20;
inline constexpr std::uint32_t kLinkHasIconLocation = 0x40;
inline constexpr std::uint32_t kLinkIsUnicode = 0x80;
inline constexpr std::uint32_t kLinkForceNoLinkInfo = 0x100;

// Nothing when the bytes are not a valid shortcut.
std::optional<ShellLinkData> ParseShellLink(std::span<const std::uint8_t> bytes);

// The target as a path of this machine, for a shortcut file in shortcutFolder (UTF-8): the local path
// when it is absolute here and exists, else the relative path (Windows separators taken as separators)
// resolved against shortcutFolder when that exists, else the first of them that was given. Empty when
// the shortcut names no file-system path.
std::string ShellLinkTarget(const ShellLinkData& link, const std::string& shortcutFolder);

// A minimal valid shortcut to target (an absolute path, UTF-8) with the given description.
std::vector<std::uint8_t> BuildShellLink(const std::string& target, const std::string& description);

}  // namespace murello
