#include "platform/win32/ui/Win32UiHost.h"

#include <shellapi.h>
#include <shlobj.h>

#include "dialogs/CAboutDlg.h"
#include "dialogs/CPropertiesDlg.h"
#include "platform/win32/base/ComApartment.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"
#include "platform/win32/ui/Win32DialogControls.h"

namespace murello::win32 {

namespace {

// One running dialog: the core's dialog over the window's controls.
struct RunningDialog {
    CDialog& dialog;
    CAboutDlg* about;  // the About box draws its icon itself when minimised
    HINSTANCE instance;
    Win32DialogControls controls{nullptr};
    UniqueIcon bigIcon;
    UniqueIcon smallIcon;
};

// Centred on the work area of the screen it opens on (its owner, the frame, is hidden).
void CentreOnWorkArea(HWND dialog) {
    RECT box{};
    GetWindowRect(dialog, &box);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return;
    }
    const RECT& area = monitor.rcWork;
    const LONG width = box.right - box.left;
    const LONG height = box.bottom - box.top;
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetIcons(HWND dialog, RunningDialog& running) {
    running.bigIcon = LoadMainIcon(running.instance, running.about->IconId(), GetSystemMetrics(SM_CXICON),
                                   GetSystemMetrics(SM_CYICON));
    running.smallIcon = LoadMainIcon(running.instance, running.about->IconId(), GetSystemMetrics(SM_CXSMICON),
                                     GetSystemMetrics(SM_CYSMICON));
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(running.bigIcon.get()));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(running.smallIcon.get()));
}

bool PaintMinimised(HWND dialog, const RunningDialog& running) {
    if (running.about == nullptr || !IsIconic(dialog)) {
        return false;
    }
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(dialog, &paint);
    SendMessageW(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(dialog, &client);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    if (const auto at = running.about->OnPaint(true, client.right - client.left, client.bottom - client.top,
                                               iconWidth, iconHeight)) {
        DrawIcon(dc, at->x, at->y, running.bigIcon.get());
    }
    EndPaint(dialog, &paint);
    return true;
}

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* running = reinterpret_cast<RunningDialog*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        running->controls = Win32DialogControls(dialog);
        running->dialog.AttachControls(&running->controls);
        if (running->about != nullptr) {
            SetIcons(dialog, *running);
        }
        const bool focusFirst = running->dialog.OnInitDialog();
        CentreOnWorkArea(dialog);
        // Opened from the tray, the dialog must not stay behind the window the user works in.
        SetForegroundWindow(dialog);
        // TRUE: the focus goes to the first control with a tab stop.
        return focusFirst ? TRUE : FALSE;
    }
    auto* running = reinterpret_cast<RunningDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (running == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            // Buttons, check boxes and radio buttons send BN_CLICKED, edits EN_CHANGE; Escape and the
            // close box arrive as IDCANCEL, Enter as IDOK.
            running->dialog.OnControlNotify(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_PAINT:
            return PaintMinimised(dialog, *running) ? TRUE : FALSE;
        case WM_DESTROY:
            running->dialog.AttachControls(nullptr);
            SetWindowLongPtrW(dialog, DWLP_USER, 0);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

int Win32UiHost::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    // No owner window: the program has none to show. It comes to the foreground, being asked for.
    return MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), style | MB_SETFOREGROUND);
}

int Win32UiHost::RunDialog(CDialog& dialog, CAboutDlg* about) {
    RunningDialog running{dialog, about, instance_, Win32DialogControls(nullptr), nullptr, nullptr};
    // Owned by the hidden frame, which is disabled while the dialog runs.
    const INT_PTR result = DialogBoxParamW(instance_, MAKEINTRESOURCEW(dialog.TemplateId()), frame_,
                                           &DialogProcedure, reinterpret_cast<LPARAM>(&running));
    dialog.AttachControls(nullptr);
    return static_cast<int>(result);
}

int Win32UiHost::RunPropertiesDialog(CPropertiesDlg& dialog) {
    return RunDialog(dialog, nullptr);
}

int Win32UiHost::RunAboutDialog(CAboutDlg& dialog) {
    return RunDialog(dialog, &dialog);
}

namespace {

// Selects the folder the browser was given (lpData) once it is up.
int CALLBACK SelectStartFolder(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data != 0) {
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
    }
    return 0;
}

}  // namespace

std::optional<std::string> Win32UiHost::BrowseForFolder(const std::string& title) {
    return BrowseForFolderFrom(title, std::string());
}

std::optional<std::string> Win32UiHost::BrowseForFolderFrom(const std::string& title,
                                                            const std::string& startFolder) {
    const ComApartment com;
    const std::wstring start = Wide(startFolder);
    wchar_t name[MAX_PATH] = {};
    const std::wstring wideTitle = Wide(title);
    BROWSEINFOW info{};
    info.hwndOwner = frame_;
    info.pszDisplayName = name;
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    if (!start.empty()) {
        info.lpfn = SelectStartFolder;
        info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    }
    const UniqueTaskMem<ITEMIDLIST> item(SHBrowseForFolderW(&info));
    if (!item) {
        return std::nullopt;
    }
    wchar_t path[MAX_PATH] = {};
    // A choice that has no file-system path changes nothing.
    if (!SHGetPathFromIDListW(item.get(), path) || path[0] == L'\0') {
        return std::nullopt;
    }
    return Utf8(path);
}

void Win32UiHost::OpenAddress(const std::string& address) {
    const ComApartment com;
    ShellExecuteW(nullptr, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOW);
}

unsigned Win32UiHost::SetTimer(unsigned id, unsigned milliseconds) {
    return static_cast<unsigned>(::SetTimer(frame_, id, milliseconds, nullptr));
}

void Win32UiHost::KillTimer(unsigned id) {
    ::KillTimer(frame_, id);
}

void Win32UiHost::Quit() {
    PostQuitMessage(0);
}

}  // namespace murello::win32
