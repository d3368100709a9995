#pragma once
// The desktop's right-click menu command, under the user's own classes key
// (HKCU\Software\Classes\DesktopBackground\Shell\Murello.Next), and the keyboard shortcuts, registered
// for the frame window (WM_HOTKEY comes to it).
#include <string>
#include <vector>

#include "platform/win32/base/Windows.h"
#include "ports/DesktopExtras.h"

namespace murello::win32 {

// The key under HKEY_CURRENT_USER, for the uninstaller and the tests too.
inline constexpr wchar_t kDesktopMenuKey[] = L"Software\\Classes\\DesktopBackground\\Shell\\Murello.Next";
inline constexpr wchar_t kDesktopMenuVerb[] = L"Next desktop background";

// "Ctrl+Alt+Shift+N" as RegisterHotKey takes it; false for a text it does not know.
bool ParseHotKey(const std::string& keys, UINT& modifiers, UINT& key);

class Win32DesktopExtras final : public DesktopExtras {
  public:
    // exe: the program's own path, which the menu's command runs.
    Win32DesktopExtras(HWND frame, std::wstring exe) : frame_(frame), exe_(std::move(exe)) {}
    ~Win32DesktopExtras() override;
    Win32DesktopExtras(const Win32DesktopExtras&) = delete;
    Win32DesktopExtras& operator=(const Win32DesktopExtras&) = delete;

    bool SetDesktopMenuCommand(bool on) override;
    std::vector<HotKey> SetHotKeys(const std::vector<HotKey>& keys) override;

  private:
    HWND frame_;
    std::wstring exe_;
    std::vector<int> registered_;
};

}  // namespace murello::win32
