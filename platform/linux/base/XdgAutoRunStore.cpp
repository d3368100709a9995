/*
 * Writes, looks for and deletes one desktop entry whose path is fixed at construction. An empty
 * configHome leaves path_ empty, and Create, Exists and Remove then return false without touching
 * the disk. Create makes the folder first, then writes the text that AutostartEntryText builds.
 */
#include "platform/linux/base/XdgAutoRunStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ports/AtomicFile.h"

namespace murello::linuxbase {

std::string QuoteExecArgument(const std::string& argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += '\\';
        }
        if (c == '%') {
            out += '%';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string EscapeDesktopString(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string AutostartEntryText(const std::string& executablePath) {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Murello\n";
    text += "Comment=Wallpaper rotator\n";
    // The quoting goes first and the string escape second, because a reader undoes them in the
    // reverse order. A path /a$b becomes "/a\$b" and then "/a\\$b"; swapped, the backslashes added
    // by the quoting would reach the file single and be eaten by the string rules.
    text += "Exec=" + EscapeDesktopString(QuoteExecArgument(executablePath)) + "\n";
    text += "Icon=murello\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

XdgAutoRunStore::XdgAutoRunStore(std::string configHome, std::string fileName) {
    if (!configHome.empty()) {
        folder_ = configHome + "/autostart";
        path_ = folder_ + "/" + fileName;
    }
}

std::string XdgAutoRunStore::EntryPath() const {
    return path_;
}

bool XdgAutoRunStore::Create(const std::string& executablePath) {
    if (path_.empty() || executablePath.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        return false;
    }
    return WriteFileAtomically(path_, AutostartEntryText(executablePath),
                               {AtomicFlush::ContentsAndName, 0644});
}

bool XdgAutoRunStore::Exists() const {
    struct stat st {};
    // lstat does not follow links, so an entry that is a symbolic link counts as present even when
    // its target is gone.
    return !path_.empty() && ::lstat(path_.c_str(), &st) == 0;
}

bool XdgAutoRunStore::Remove() {
    if (path_.empty()) {
        return false;
    }
    // A file that is already gone counts as removed, so a second call also returns true.
    return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
}

}  // namespace murello::linuxbase
