#pragma once
// What the program adds to the desktop shell when the user asks for it: a command on the desktop's own
// right-click menu, and keyboard shortcuts. Used on the user-interface thread only; where a platform
// has neither, its object is not given (FrameServices::extras stays null).
#include <string>
#include <vector>

namespace murello {

// The shortcuts, by the id the platform hands back to CTrayFrame::OnHotKey.
inline constexpr int kHotKeyNext = 1;
inline constexpr int kHotKeyPause = 2;
inline constexpr int kHotKeyPrevious = 3;

struct HotKey {
    int id;
    std::string keys;  // as the menu and the balloon say them: "Ctrl+Alt+Shift+N"
};

// Keys no Windows shortcut uses.
inline const std::vector<HotKey>& DefaultHotKeys() {
    static const std::vector<HotKey> keys{{kHotKeyNext, "Ctrl+Alt+Shift+N"},
                                          {kHotKeyPrevious, "Ctrl+Alt+Shift+B"},
                                          {kHotKeyPause, "Ctrl+Alt+Shift+P"}};
    return keys;
}

class DesktopExtras {
  public:
    virtual ~DesktopExtras() = default;
    // Adds the desktop menu's "Next desktop background" (the program with --next), or removes it.
    [[nodiscard]] virtual bool SetDesktopMenuCommand(bool on) = 0;
    // Registers keys, or with an empty list unregisters every one; gives back those that another program
    // holds already.
    virtual std::vector<HotKey> SetHotKeys(const std::vector<HotKey>& keys) = 0;
};

}  // namespace murello
