#pragma once
// Start at logon through an XDG autostart entry: $XDG_CONFIG_HOME/autostart/murello.desktop.
#include <string>

#include "ports/AutoRunStore.h"

namespace murello::linuxbase {

class XdgAutoRunStore : public AutoRunStore {
  public:
    // configHome: $XDG_CONFIG_HOME (or ~/.config); fileName: the entry's name.
    explicit XdgAutoRunStore(std::string configHome, std::string fileName = "murello.desktop");

    std::string EntryPath() const override;
    // Writes the entry atomically (temp file, fsync, rename), creating the autostart folder when it is
    // missing: unlike the Windows Startup folder it does not exist on a fresh account.
    bool Create(const std::string& executablePath) override;
    bool Exists() const override;
    // Deletes the file. Disabling by a key inside it is not honoured by every session manager.
    bool Remove() override;

  private:
    std::string folder_;
    std::string path_;
};

// One argument of an Exec key as the Desktop Entry rules want it: always in double quotes, with '"',
// '`', '$' and '\' backslash-escaped inside, and '%' doubled (field codes).
std::string QuoteExecArgument(const std::string& argument);
// A value as a desktop-file string: '\' as "\\", newline, tab and carriage return as \n \t \r.
std::string EscapeDesktopString(const std::string& value);
// The whole entry for executablePath.
std::string AutostartEntryText(const std::string& executablePath);

}  // namespace murello::linuxbase
