#include "engine/ShellLinkFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/ShellLinkFormat.h"
#include "ports/AtomicFile.h"
#include "ports/PathText.h"

namespace murello {
namespace {

// Reads the whole file when it is a regular file of at most limit bytes.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(limit + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count > limit || in.bad()) {
        return std::nullopt;
    }
    bytes.resize(count);
    return bytes;
}

}  // namespace

void ShellLinkFiles::ResolveShortcut(std::string& buffer) {
    const std::filesystem::path shortcut = PathFromUtf8(buffer);
    const auto bytes = ReadSmallFile(shortcut, kMaxShellLinkBytes);
    const auto link = bytes ? ParseShellLink(*bytes) : std::nullopt;
    buffer = link ? ShellLinkTarget(*link, Utf8FromPath(shortcut.parent_path())) : std::string();
}

void ShellLinkFiles::CreateShortcut(const std::string& target, const std::string& folder,
                                    const std::string& fileName) {
    // Joined as text, so that a file name can never replace the folder.
    std::filesystem::path path = PathFromUtf8(folder);
    path += std::filesystem::path::preferred_separator;
    path += PathFromUtf8(fileName);
    const std::vector<std::uint8_t> bytes = BuildShellLink(target, "Descriptor");

    // Written aside and renamed over, so a failed write never leaves half a shortcut behind.
    static_cast<void>(WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

}  // namespace murello
