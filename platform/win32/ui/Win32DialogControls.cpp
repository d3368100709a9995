/*
 * Carries text, check states and focus between a dialog's controls and the core, looking each
 * control up by its id on every call. The dialog window is borrowed, not owned. Reading or
 * enabling a control that does not exist does nothing or gives an empty result.
 */
#include "platform/win32/ui/Win32DialogControls.h"

#include "platform/win32/base/WideText.h"

namespace murello::win32 {

std::string Win32DialogControls::GetText(int id) {
    HWND control = GetDlgItem(dialog_, id);
    if (control == nullptr) {
        return {};
    }
    // The whole text, of any length.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    const int length = GetDlgItemTextW(dialog_, id, text.data(), static_cast<int>(text.size()));
    // Drops the closing zero and any unused room; a failed read gives 0 and so an empty string.
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return Utf8(text);
}

void Win32DialogControls::SetText(int id, const std::string& text) {
    SetDlgItemTextW(dialog_, id, Wide(text).c_str());
}

int Win32DialogControls::GetCheck(int id) {
    // The third, indeterminate state of a check box also reads as 0.
    return IsDlgButtonChecked(dialog_, id) == BST_CHECKED ? 1 : 0;
}

void Win32DialogControls::SetCheck(int id, int state) {
    CheckDlgButton(dialog_, id, state != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void Win32DialogControls::Enable(int id, bool enabled) {
    if (HWND control = GetDlgItem(dialog_, id)) {
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

void Win32DialogControls::FocusAndSelectAll(int id) {
    HWND control = GetDlgItem(dialog_, id);
    if (control == nullptr) {
        return;
    }
    // The dialog's own way of moving the focus keeps its default button right.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    // From 0 to -1 selects the whole text, so that typing replaces it.
    SendMessageW(control, EM_SETSEL, 0, -1);
}

int Win32DialogControls::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    return MessageBoxW(dialog_, Wide(text).c_str(), Wide(caption).c_str(), style);
}

// Ends the modal loop, and result becomes what DialogBoxParamW returns to the code that opened the
// dialog.
void Win32DialogControls::EndDialog(int result) {
    ::EndDialog(dialog_, result);
}

}  // namespace murello::win32
