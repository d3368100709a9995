#pragma once
#include <string>

namespace murello {

// The start-at-logon entry. Win32: "Murello.lnk" in the Startup folder; Linux: an XDG autostart file.
// Called on the user-interface thread (OK or Apply).
class AutoRunStore {
  public:
    virtual ~AutoRunStore() = default;
    // Where the entry lives (for messages and tests).
    virtual std::string EntryPath() const = 0;
    // Creates or re-creates the entry so that it starts executablePath.
    [[nodiscard]] virtual bool Create(const std::string& executablePath) = 0;
    // Whether a file or folder exists at EntryPath().
    virtual bool Exists() const = 0;
    // Deletes the entry's file.
    [[nodiscard]] virtual bool Remove() = 0;
};

}  // namespace murello
