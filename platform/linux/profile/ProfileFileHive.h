#pragma once
// The per-user profile on Linux: HKEY_CURRENT_USER as a registry-export text file. Every key operation
// reads the file afresh, so edits made meanwhile by hand or by another process are seen; a snapshot
// reads it once for a run of reads. Changes are
// read-modify-write under an advisory lock on "<file>.lock" and land atomically (temporary file in the
// same folder, fsync, rename, fsync of the folder): a reader finds the old file or the new one, never a
// mix, and two writers lose nothing of each other. A file that is not a registry export is moved aside
// to "<file>.bad" (never overwritten) and the profile starts empty.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ports/RegistryHive.h"

namespace murello {

// $XDG_CONFIG_HOME/Murello/<appName>.reg, with XDG_CONFIG_HOME taken only when it is an absolute path,
// else $HOME/.config. Empty when neither gives a folder.
std::string ProfileFilePath(std::string_view appName, const char* xdgConfigHome, const char* home);
// The same from this process's environment (HOME falling back to the password database).
std::string ProfileFilePathFromEnvironment(std::string_view appName);

// Whether the file at path (links followed) can be taken up as it is now: it is there, can be read and is
// a registry export. Reads only; a bad file is not set aside. why: the reason when it cannot.
bool ProfileFileReadable(const std::string& path, std::string* why);

class ProfileFile;

class ProfileFileHive : public RegistryHive {
  public:
    // Removes temporary files that a writer killed before its rename left next to path.
    explicit ProfileFileHive(std::string path);
    ~ProfileFileHive() override;

    RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override;
    // One reading and parse of the file, for a run of reads (the settings load).
    std::unique_ptr<RegistryHive> Snapshot() override;
    // Writes held and made in one change of the file at Commit (the settings save).
    std::unique_ptr<RegistryHive> WriteBatch() override;
    const std::string& Path() const;

  private:
    std::shared_ptr<ProfileFile> file_;
};

}  // namespace murello
