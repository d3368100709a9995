/*
 * Shows the program's icon in the notification area, with its tip, balloon and popup menu. Add and
 * Modify both go through Send, which keeps the record it sent; Remove and the destructor delete
 * the icon with that record. Menu checks are held apart from the menu, since ShowMenu loads a new
 * one each time.
 */
#include "platform/win32/ui/Win32TrayIcon.h"

#include <cwchar>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"
#include "res/Resources.h"
#include "shell/CTrayFrame.h"

namespace murello::win32 {

// The first form of the record holds 64 units of tip, its zero included.
constexpr std::size_t kTipUnits = 63;

std::wstring TrayTipText(const std::string& tip) {
    return CutWide(Wide(tip), kTipUnits);
}

Win32TrayIcon::~Win32TrayIcon() {
    // An icon left behind would stay in the notification area until the mouse passes over it.
    if (added_) {
        Shell_NotifyIconW(NIM_DELETE, &last_);
    }
}

// Builds the whole record anew for both adding and changing, so icon, tip and callback message are
// set together each time. The shell finds the icon by window and id.
bool Win32TrayIcon::Send(DWORD message, unsigned id, const std::string& tip) {
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = frame_;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYNOTIFY;
    const UniqueIcon icon = LoadMainIcon(instance_, res::IDI_MAINICON, GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON));
    data.hIcon = icon.get();
    const std::wstring text = TrayTipText(tip);
    // At most 63 units plus the zero, which just fills the 64 of szTip.
    std::wmemcpy(data.szTip, text.c_str(), text.size() + 1);
    const bool sent = Shell_NotifyIconW(message, &data) != FALSE;
    last_ = data;
    last_.hIcon = nullptr;  // destroyed with icon; the record is kept for NIM_DELETE only
    return sent;
}

bool Win32TrayIcon::Add(unsigned id, const std::string& tip) {
    const bool added = Send(NIM_ADD, id, tip);
    // Once an icon was added, a later failed add does not clear this, so the destructor still
    // removes the first one.
    added_ = added_ || added;
    return added;
}

bool Win32TrayIcon::Modify(unsigned id, const std::string& tip) {
    return Send(NIM_MODIFY, id, tip);
}

bool Win32TrayIcon::Remove(unsigned id) {
    last_.uID = id;
    // Cleared so that the destructor does not delete the icon a second time.
    added_ = false;
    return Shell_NotifyIconW(NIM_DELETE, &last_) != FALSE;
}

void Win32TrayIcon::ShowBalloon(unsigned id, const std::string& title, const std::string& text,
                                const std::string& actionLabel) {
    // A record of its own with only NIF_INFO set: the icon and tip stay as they are, and last_ is
    // not overwritten.
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = frame_;
    data.uID = id;
    data.uFlags = NIF_INFO;
    const std::wstring wideTitle = CutWide(Wide(title), std::size(data.szInfoTitle) - 1);
    // With text "Done" and label "Undo" the balloon reads "Done", then "Click here: Undo." on a
    // second line. The cut comes after joining, so a very long text loses its end, the action
    // included.
    const std::wstring wideText =
        CutWide(Wide(actionLabel.empty() ? text : text + "\nClick here: " + actionLabel + "."),
                std::size(data.szInfo) - 1);
    std::wmemcpy(data.szInfoTitle, wideTitle.c_str(), wideTitle.size() + 1);
    std::wmemcpy(data.szInfo, wideText.c_str(), wideText.size() + 1);
    data.uTimeout = 15000;  // ignored from Vista on, where the system decides
    data.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void Win32TrayIcon::ShowMenu(int menuId) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // Owns the loaded menu, popup included, until the function returns, which is after
    // TrackPopupMenu has closed it.
    const UniqueMenu menu(LoadMenuW(instance_, MAKEINTRESOURCEW(menuId)));
    HMENU popup = menu ? GetSubMenu(menu.get(), 0) : nullptr;
    if (popup == nullptr) {
        return;
    }
    // A freshly loaded menu has only the checks of its resource. Commands that this popup lacks
    // are passed over by CheckMenuItem.
    for (const auto& [command, checked] : checks_) {
        CheckMenuItem(popup, static_cast<UINT>(command),
                      MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
    SetForegroundWindow(frame_);
    // The choice reaches the frame as WM_COMMAND.
    TrackPopupMenu(popup, 0, cursor.x, cursor.y, 0, frame_, nullptr);
    PostMessageW(frame_, WM_NULL, 0, 0);
}

}  // namespace murello::win32
