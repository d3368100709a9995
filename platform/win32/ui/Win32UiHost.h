#pragma once
// The user-interface services on Win32: message boxes, dialogs 255 and 180 from the program's
// resources, the shell's folder browser, ShellExecuteW for addresses, the frame's window timers, and
// the end of the message loop.
#include "platform/win32/base/Windows.h"
#include "ports/UiHost.h"

namespace murello {
class CDialog;
}

namespace murello::win32 {

class Win32UiHost final : public UiHost {
  public:
    Win32UiHost(HINSTANCE instance, HWND frame) : instance_(instance), frame_(frame) {}

    int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
    int RunPropertiesDialog(CPropertiesDlg& dialog) override;
    int RunAboutDialog(CAboutDlg& dialog) override;
    std::optional<std::string> BrowseForFolder(const std::string& title) override;
    // Opened with startFolder selected (the folder in the edit field) when it is one.
    std::optional<std::string> BrowseForFolderFrom(const std::string& title,
                                                   const std::string& startFolder) override;
    void OpenAddress(const std::string& address) override;
    unsigned SetTimer(unsigned id, unsigned milliseconds) override;
    void KillTimer(unsigned id) override;
    void Quit() override;
    // The dialogs of this thread that are on show, to the front.
    void RaiseDialogs() override;

  private:
    int RunDialog(CDialog& dialog, CAboutDlg* about);

    HINSTANCE instance_;
    HWND frame_;
};

}  // namespace murello::win32
