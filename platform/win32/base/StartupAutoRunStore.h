#pragma once
// Auto-run on Windows: "Murello.lnk" in the user's Startup folder. A shortcut left by earlier versions
// in <Windows>\Start Menu\Programs\StartUp counts as part of the entry: it is removed with it.
#include <string>

#include "ports/AutoRunStore.h"
#include "ports/ShellLinks.h"

namespace murello::win32 {

inline constexpr char kShortcutName[] = "Murello.lnk";

class StartupAutoRunStore final : public AutoRunStore {
  public:
    StartupAutoRunStore(ShellLinks& links, std::string startupFolder, std::string oldStartupFolder);

    std::string EntryPath() const override;
    bool Create(const std::string& executablePath) override;
    // Either place.
    bool Exists() const override;
    // Both places; true when neither holds the shortcut afterwards.
    bool Remove() override;

  private:
    std::string OldEntryPath() const;

    ShellLinks& links_;
    std::string folder_;
    std::string oldFolder_;
};

}  // namespace murello::win32
