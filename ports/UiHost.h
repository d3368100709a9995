#pragma once
#include <optional>
#include <string>

namespace murello {

class CPropertiesDlg;
class CAboutDlg;

// Message box styles and results, numbered as the window system numbers them.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconExclamation = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The user-interface services of the platform, used on the user-interface thread only.
class UiHost {
  public:
    virtual ~UiHost() = default;
    // A modal message box with no owner window. Returns kIdOk, kIdYes, kIdNo...
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned style) = 0;
    // Runs the dialog modally over its DialogControls; returns kIdOk, kIdCancel or -1.
    virtual int RunPropertiesDialog(CPropertiesDlg& dialog) = 0;
    virtual int RunAboutDialog(CAboutDlg& dialog) = 0;
    // The folder browser, owned by the hidden main window; nothing when cancelled.
    virtual std::optional<std::string> BrowseForFolder(const std::string& title) = 0;
    // The same, opened at startFolder (the folder in the edit field) where the platform can.
    virtual std::optional<std::string> BrowseForFolderFrom(const std::string& title,
                                                           const std::string& /*startFolder*/) {
        return BrowseForFolder(title);
    }
    // Hands an address to the shell (ShellExecute "open", QDesktopServices).
    virtual void OpenAddress(const std::string& address) = 0;
    // A repeating timer whose ticks reach CTrayFrame::OnTimer(id). Returns id, or 0 on failure.
    virtual unsigned SetTimer(unsigned id, unsigned milliseconds) = 0;
    virtual void KillTimer(unsigned id) = 0;
    // Ends the message loop once the current handler returns.
    virtual void Quit() = 0;
    // Brings the program's open dialogs to the front (asked for again while open). Where the window
    // system does it by itself, nothing.
    virtual void RaiseDialogs() {}
};

}  // namespace murello
