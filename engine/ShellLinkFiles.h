#pragma once
#include <string>

#include "ports/ShellLinks.h"

namespace murello {

// Shortcut files read and written by this program itself, without the platform's shell.
class ShellLinkFiles : public ShellLinks {
  public:
    void CreateShortcut(const std::string& target, const std::string& folder,
                        const std::string& fileName) override;
    void ResolveShortcut(std::string& buffer) override;
};

// Shortcuts are small; a bigger file is not taken for one.
inline constexpr std::size_t kMaxShellLinkBytes = 1 << 20;

}  // namespace murello
