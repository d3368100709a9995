#pragma once
// The per-user profile on Linux: HKEY_CURRENT_USER as a registry-export text file. Every key operation
// looks at the file, so edits made meanwhile by hand or by another process are seen, but reads it again
// only when it changed (another inode, size or time) or the watch said so (Forget). Changes are
// read-modify-write under an advisory lock on "<file>.lock" and land atomically (temporary file in the
// same folder, fsync, rename, fsync of the folder): a reader finds the old file or the new one, never a
// mix, and two writers lose nothing of each other. A file that is not a registry export (or is larger
// than kMaxProfileBytes) is moved aside to "<file>.bad" (never overwritten) and the profile starts
// empty; one that leads elsewhere through a link is left as it is. Nothing that can block is opened: a
// pipe, a device, a folder or a loop of links in the profile's place is left alone. Each cause is said
// once on diagnostics.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ports/Diagnostics.h"
#include "ports/RegistryHive.h"

namespace murello::linuxprofile {

// $XDG_CONFIG_HOME/Murello/<appName>.reg, with XDG_CONFIG_HOME taken only when it is an absolute path,
// else $HOME/.config. Empty when neither gives a folder.
std::string ProfileFilePath(std::string_view appName, const char* xdgConfigHome, const char* home);
// The same from this process's environment (HOME falling back to the password database).
std::string ProfileFilePathFromEnvironment(std::string_view appName);

// Far above what years of use make (a 50 MB profile of other programs' keys still loads in a second).
inline constexpr std::uintmax_t kMaxProfileBytes = std::uintmax_t{64} << 20;

class ProfileFile;

class ProfileFileHive : public RegistryHive {
  public:
    // Removes temporary files that a writer killed before its rename left next to path. diagnostics:
    // where a profile that cannot be taken up is said; null: standard error.
    explicit ProfileFileHive(std::string path, Diagnostics* diagnostics = nullptr);
    ~ProfileFileHive() override;

    RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override;
    // One reading and parse of the file, for a run of reads (the settings load).
    std::unique_ptr<RegistryHive> Snapshot() override;
    // Writes held and made in one change of the file at Commit (the settings save).
    std::unique_ptr<RegistryHive> WriteBatch() override;
    const std::string& Path() const;
    // Whether the file (links followed) can be taken up as it is now: it is there, can be read and is a
    // registry export. Reads only; a bad file is not set aside. why: the reason when it cannot, for the
    // caller to say (the hive does not say it again).
    bool Readable(std::string* why);
    // The file changed (the watch said so): the next look reads it again even if it looks the same.
    void Forget();

  private:
    std::shared_ptr<ProfileFile> file_;
};

}  // namespace murello::linuxprofile
