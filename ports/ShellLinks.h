#pragma once
#include <string>

namespace murello {

// Shell shortcut files (.lnk). The worker resolves shortcuts in the folder while the user-interface
// thread may make the start-at-logon one: the two may call at once, each call standing alone.
class ShellLinks {
  public:
    virtual ~ShellLinks() = default;
    // Writes folder + separator + fileName as a shortcut to target, replacing a file of that name.
    virtual void CreateShortcut(const std::string& target, const std::string& folder,
                                const std::string& fileName) = 0;
    // buffer holds a shortcut's path on entry and its target on return: unchanged when no shell-link
    // object can be had, empty when the file is not a valid shortcut or names no file-system path.
    virtual void ResolveShortcut(std::string& buffer) = 0;
};

}  // namespace murello
