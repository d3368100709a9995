#pragma once
#include <string>

namespace murello {

// Control notifications as a front end reports them, numbered as the window system numbers them.
inline constexpr int kBnClicked = 0;      // a button, check box or radio button was clicked
inline constexpr int kEnChange = 0x0300;  // an edit's text changed

// The controls of one open dialog, addressed by control id, as data exchange needs them. Setting a
// control from code raises the same change notifications as the user would; the dialog decides
// whether it acts on them. Called on the user-interface thread, while the dialog is open.
class DialogControls {
  public:
    virtual ~DialogControls() = default;
    virtual std::string GetText(int id) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    // 0 cleared, 1 checked (also used for radio buttons).
    virtual int GetCheck(int id) = 0;
    virtual void SetCheck(int id, int state) = 0;
    virtual void Enable(int id, bool enabled) = 0;
    // Keyboard focus to the control and its whole text selected.
    virtual void FocusAndSelectAll(int id) = 0;
    // A message box owned by the dialog.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned style) = 0;
    // Ends the modal loop with result.
    virtual void EndDialog(int result) = 0;
};

}  // namespace murello
