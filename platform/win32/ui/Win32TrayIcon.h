#pragma once
// The notification-area icon: NOTIFYICONDATAW in its first form, icon 128 loaded for each call and
// destroyed after it (the shell keeps its own copy), the tip cut to what the record holds.
#include <map>
#include <string>

#include "platform/win32/base/Windows.h"
// After windows.h:
#include <shellapi.h>

#include "ports/TrayIcon.h"

namespace murello::win32 {

class Win32TrayIcon final : public TrayIcon {
  public:
    Win32TrayIcon(HINSTANCE instance, HWND frame) : instance_(instance), frame_(frame) {}
    ~Win32TrayIcon() override;
    Win32TrayIcon(const Win32TrayIcon&) = delete;
    Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

    bool Add(unsigned id, const std::string& tip) override;
    bool Modify(unsigned id, const std::string& tip) override;
    // The record as last sent.
    bool Remove(unsigned id) override;
    // Menu menuId's first popup at the cursor. The frame comes to the foreground first and a WM_NULL is
    // posted after, so that the menu closes when the user clicks elsewhere.
    void ShowMenu(int menuId) override;
    // Kept here and set on the menu each time it is loaded.
    void SetMenuCheck(int command, bool checked) override { checks_[command] = checked; }
    // The icon's balloon (the record's second form, NIF_INFO); the action said at its end, the click on
    // it coming back as NIN_BALLOONUSERCLICK.
    void ShowBalloon(unsigned id, const std::string& title, const std::string& text,
                     const std::string& actionLabel) override;

  private:
    bool Send(DWORD message, unsigned id, const std::string& tip);

    HINSTANCE instance_;
    HWND frame_;
    NOTIFYICONDATAW last_{};
    std::map<int, bool> checks_;
    bool added_ = false;
};

// The tip as the record holds it: at most 63 UTF-16 units, never half a character.
std::wstring TrayTipText(const std::string& tip);

}  // namespace murello::win32
