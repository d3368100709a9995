#include "platform/win32/ui/Win32UiHost.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <utility>
#include <vector>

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
    std::vector<UniqueBitmap> pictures;  // shown by the dialog's pictures, scaled to its DPI
};

// Dots per inch of the window: its monitor's where Windows tells (10 and later, per-monitor aware),
// else the system's.
UINT WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return dpi;
        }
    }
    HDC dc = GetDC(window);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc != nullptr) {
        ReleaseDC(window, dc);
    }
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// The picture at width x height, smoothed (halftone) rather than with doubled pixels.
UniqueBitmap ScaledBitmap(HBITMAP picture, const BITMAP& info, int width, int height) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return nullptr;
    }
    const UniqueDc from(CreateCompatibleDC(screen));
    const UniqueDc to(CreateCompatibleDC(screen));
    UniqueBitmap scaled(CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(nullptr, screen);
    if (!from || !to || !scaled) {
        return nullptr;
    }
    const HGDIOBJ oldFrom = SelectObject(from.get(), picture);
    const HGDIOBJ oldTo = SelectObject(to.get(), scaled.get());
    SetStretchBltMode(to.get(), HALFTONE);
    SetBrushOrgEx(to.get(), 0, 0, nullptr);
    const bool drawn = StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, info.bmWidth,
                                  info.bmHeight, SRCCOPY) != FALSE;
    SelectObject(from.get(), oldFrom);
    SelectObject(to.get(), oldTo);
    return drawn ? std::move(scaled) : nullptr;
}

// The template's pictures (bitmap 159 in Properties) come at their own pixels while the dialog's units
// grow with the DPI: at 150 % the picture would fill two thirds of its frame. Each is shown scaled by the
// dialog's DPI instead.
void ScalePictures(HWND dialog, RunningDialog& running) {
    const UINT dpi = WindowDpi(dialog);
    if (dpi == USER_DEFAULT_SCREEN_DPI) {
        return;
    }
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) {
            continue;
        }
        auto* shown = reinterpret_cast<HBITMAP>(SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
        BITMAP info{};
        if (shown == nullptr || GetObjectW(shown, sizeof info, &info) == 0) {
            continue;
        }
        UniqueBitmap scaled = ScaledBitmap(shown, info, MulDiv(info.bmWidth, static_cast<int>(dpi), 96),
                                           MulDiv(info.bmHeight, static_cast<int>(dpi), 96));
        if (!scaled) {
            continue;  // the picture at its own size, as before
        }
        // The control hands back the bitmap it loaded from the template, which is ours to delete now.
        const auto replaced = reinterpret_cast<HBITMAP>(
            SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(scaled.get())));
        if (replaced != nullptr && replaced != scaled.get()) {
            DeleteObject(replaced);
        }
        running.pictures.push_back(std::move(scaled));
    }
}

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
        ScalePictures(dialog, *running);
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
    RunningDialog running{dialog, about, instance_, Win32DialogControls(nullptr), nullptr, nullptr, {}};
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

namespace {

BOOL CALLBACK RaiseIfDialog(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (IsWindowVisible(window) && GetClassNameW(window, name, 16) > 0 && std::wcscmp(name, L"#32770") == 0) {
        SetForegroundWindow(window);
    }
    return TRUE;
}

}  // namespace

void Win32UiHost::RaiseDialogs() {
    EnumThreadWindows(GetCurrentThreadId(), &RaiseIfDialog, 0);
}

}  // namespace murello::win32
