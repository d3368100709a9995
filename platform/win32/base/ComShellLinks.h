#pragma once
// Shortcut files through the shell's link object (IShellLinkW + IPersistFile). Each call initialises
// COM for its own thread and releases everything before it returns.
#include "ports/ShellLinks.h"

namespace murello::win32 {

inline constexpr wchar_t kShortcutDescription[] = L"Descriptor";

class ComShellLinks final : public ShellLinks {
  public:
    void CreateShortcut(const std::string& target, const std::string& folder,
                        const std::string& fileName) override;
    void ResolveShortcut(std::string& buffer) override;
};

}  // namespace murello::win32
