/*
 * Keeps the auto-run entry as a shortcut file and judges the outcome by looking at the disk, since
 * CreateShortcut's call here yields no result. Create writes to the current folder only, while
 * Exists and Remove take in the old one too.
 */
#include "platform/win32/base/StartupAutoRunStore.h"

#include "platform/win32/base/Windows.h"

#include "platform/win32/base/WideText.h"

namespace murello::win32 {

namespace {

bool PathExists(const std::string& path) {
    return !path.empty() && GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void DeleteIfThere(const std::string& path) {
    if (PathExists(path)) {
        DeleteFileW(Wide(path).c_str());
    }
}

}  // namespace

StartupAutoRunStore::StartupAutoRunStore(ShellLinks& links, std::string startupFolder,
                                         std::string oldStartupFolder)
    : links_(links), folder_(std::move(startupFolder)), oldFolder_(std::move(oldStartupFolder)) {}

std::string StartupAutoRunStore::EntryPath() const {
    // Without the check, an empty folder would give "\Murello.lnk", a path at the root of the
    // current drive. The empty path counts as not there in PathExists.
    return folder_.empty() ? std::string() : folder_ + "\\" + kShortcutName;
}

std::string StartupAutoRunStore::OldEntryPath() const {
    return oldFolder_.empty() ? std::string() : oldFolder_ + "\\" + kShortcutName;
}

bool StartupAutoRunStore::Create(const std::string& executablePath) {
    if (folder_.empty()) {
        return false;
    }
    // The folder is not made when it is missing: the shortcut is then simply not there.
    links_.CreateShortcut(executablePath, folder_, kShortcutName);
    return PathExists(EntryPath());
}

bool StartupAutoRunStore::Exists() const {
    return PathExists(EntryPath()) || PathExists(OldEntryPath());
}

bool StartupAutoRunStore::Remove() {
    DeleteIfThere(EntryPath());
    DeleteIfThere(OldEntryPath());
    // Looking again catches a deletion that was refused, and gives true when there was nothing to
    // delete.
    return !Exists();
}

}  // namespace murello::win32
