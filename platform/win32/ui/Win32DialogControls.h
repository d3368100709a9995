#pragma once
// The controls of an open dialog for data exchange: GetDlgItemText, SetDlgItemText, IsDlgButtonChecked,
// CheckDlgButton and friends, texts converted between UTF-8 and UTF-16.
#include "platform/win32/base/Windows.h"
#include "ports/DialogControls.h"

namespace murello::win32 {

class Win32DialogControls final : public DialogControls {
  public:
    explicit Win32DialogControls(HWND dialog) : dialog_(dialog) {}

    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override;
    int GetCheck(int id) override;
    void SetCheck(int id, int state) override;
    void Enable(int id, bool enabled) override;
    void FocusAndSelectAll(int id) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
    void EndDialog(int result) override;

  private:
    HWND dialog_;
};

}  // namespace murello::win32
