#pragma once
// The small modal-dialog layer the dialogs stand on. A front end runs a dialog like this:
//   1. UiHost::RunPropertiesDialog / RunAboutDialog builds the controls after Template() and calls
//      AttachControls with its DialogControls;
//   2. calls OnInitDialog() (then centres the dialog and focuses the first tab stop when it returns true);
//   3. forwards every control notification to OnControlNotify(id, code): kBnClicked for buttons, check
//      boxes and radio buttons, kEnChange for edits; Escape, the close box and Alt+F4 as
//      OnControlNotify(IDCANCEL, kBnClicked), Enter as OnControlNotify(IDOK, kBnClicked);
//   4. ends its modal loop when the dialog calls DialogControls::EndDialog(result) and returns result;
//   5. calls AttachControls(nullptr) before the controls go away.
#include <string>

#include "dialogs/DataExchange.h"
#include "ports/DialogControls.h"
#include "ports/UiHost.h"
#include "res/Resources.h"

namespace murello {

class CDialog {
  public:
    // appName captions the validation messages (the application's name).
    CDialog(const res::DialogTemplate& dialogTemplate, UiHost* host, std::string appName);
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    const res::DialogTemplate& Template() const { return template_; }
    int TemplateId() const { return template_.id; }

    void AttachControls(DialogControls* controls) { controls_ = controls; }
    DialogControls* Controls() const { return controls_; }

    // Runs the dialog through the host; kIdOk, kIdCancel, or -1 when it could not run.
    virtual int DoModal() = 0;

    // Fills the controls from the members. Returns true: focus goes to the first tab stop.
    virtual bool OnInitDialog();
    // One exchange: true = read and check the controls into the members, false = fill the controls.
    // Returns false when a check failed (its message has been shown) or no controls are attached.
    bool UpdateData(bool saveAndValidate);
    // Entry for every notification of a control of this dialog.
    void OnControlNotify(int id, int code);

    virtual void OnOK();
    virtual void OnCancel();

  protected:
    virtual void DoDataExchange(CDataExchange& dx) = 0;
    // The dialog's own message map; true when it handled the notification.
    virtual bool OnNotify(int /*id*/, int /*code*/) { return false; }
    void EndDialog(int result);

    UiHost* Host() const { return host_; }

  private:
    const res::DialogTemplate& template_;
    UiHost* host_;
    std::string appName_;
    DialogControls* controls_ = nullptr;
    bool inExchange_ = false;
};

}  // namespace murello
