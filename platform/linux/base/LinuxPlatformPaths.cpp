/*
 * Works out per-user folders from an environment lookup and the file system. The object holds only
 * the lookup, and an empty string stands for a folder that cannot be told. DefaultStartPath joins
 * the parts: it reads user-dirs.dirs below ConfigHome, has ParseUserDir expand the entry against
 * Home, and takes the result only if that folder exists.
 */
#include "platform/linux/base/LinuxPlatformPaths.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace murello::linuxbase {

namespace fs = std::filesystem;

namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(path), ec);
}

std::string Trim(const std::string& text) {
    // getline removes only the newline, so '\r' is trimmed here to let a text with CRLF line ends
    // parse.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> ParseUserDir(const std::string& fileText, const std::string& key,
                                        const std::string& home) {
    std::istringstream lines(fileText);
    std::string line;
    std::optional<std::string> found;
    while (std::getline(lines, line)) {
        line = Trim(line);
        // The '=' must follow the key at once: with key XDG_PICTURES_DIR, a line starting
        // XDG_PICTURES_DIR_OLD= is skipped although its beginning matches.
        if (line.empty() || line.front() == '#' || line.compare(0, key.size(), key) != 0 ||
            line.size() <= key.size() || line[key.size()] != '=') {
            continue;
        }
        const std::string raw = line.substr(key.size() + 1);
        if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') {
            continue;
        }
        std::string value;
        // Walks the characters between the quotes. A backslash is dropped and the character after
        // it taken as it is, so "a\"b" gives a"b; a backslash right before the closing quote has
        // nothing to escape and is kept.
        for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 2 < raw.size()) {
                ++i;
            }
            value += raw[i];
        }
        // $HOME counts only as a whole first component: with home /home/u, $HOME/Pics becomes
        // /home/u/Pics, while $HOMEX/Pics goes to the branch below and is skipped for not starting
        // with '/'.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) {
                continue;
            }
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        found = value;  // the shell sources the file: the last assignment wins
    }
    return found;
}

LinuxPlatformPaths::LinuxPlatformPaths(EnvLookup env) : env_(std::move(env)) {}

std::string LinuxPlatformPaths::Home() const {
    return HomeDir(env_);
}
std::string LinuxPlatformPaths::ConfigHome() const {
    return XdgBaseDir(env_, "XDG_CONFIG_HOME", ".config");
}
std::string LinuxPlatformPaths::DataHome() const {
    return XdgBaseDir(env_, "XDG_DATA_HOME", ".local/share");
}
std::string LinuxPlatformPaths::CacheHome() const {
    return XdgBaseDir(env_, "XDG_CACHE_HOME", ".cache");
}

std::string LinuxPlatformPaths::RuntimeDir() const {
    auto value = env_("XDG_RUNTIME_DIR");
    if (value && !value->empty() && value->front() == '/') {
        return *value;
    }
    return {};
}

std::string LinuxPlatformPaths::WallpaperFolder() const {
    const std::string data = DataHome();
    if (data.empty()) {
        return {};
    }
    return data + "/Murello/Wallpaper";
}

std::string LinuxPlatformPaths::ExecutablePath() const {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return exe.string();
}

std::string LinuxPlatformPaths::DefaultStartPath() const {
    const std::string home = Home();
    const std::string config = ConfigHome();
    if (!config.empty()) {
        std::ifstream file(fs::path(config + "/user-dirs.dirs"), std::ios::binary);
        if (file) {
            std::ostringstream text;
            text << file.rdbuf();
            // With an empty home an entry that starts with $HOME is skipped, but an absolute one
            // still counts.
            if (auto pictures = ParseUserDir(text.str(), "XDG_PICTURES_DIR", home);
                pictures && IsFolder(*pictures)) {
                return *pictures;
            }
        }
    }
    if (!home.empty() && IsFolder(home + "/Pictures")) {
        return home + "/Pictures";
    }
    return home;
}

}  // namespace murello::linuxbase
