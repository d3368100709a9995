/*
 * Runs the exchange between members and controls, and routes notifications for the derived
 * dialogs. UpdateData builds a CDataExchange and calls the derived DoDataExchange, with
 * inExchange_ raised so that nested exchanges and notifications are turned away. Other
 * notifications go to the derived OnNotify first, then to OK or Cancel.
 */
#include "dialogs/CDialog.h"

namespace murello {

CDialog::CDialog(const res::DialogTemplate& dialogTemplate, UiHost* host, std::string appName)
    : template_(dialogTemplate), host_(host), appName_(std::move(appName)) {}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool CDialog::UpdateData(bool saveAndValidate) {
    if (controls_ == nullptr || inExchange_) {
        return false;
    }
    inExchange_ = true;
    CDataExchange dx(*controls_, template_, saveAndValidate, appName_);
    bool ok = true;
    try {
        DoDataExchange(dx);
    } catch (const CDataExchange::Failure&) {
        ok = false;
    } catch (...) {
        // Lowered here too, or every later exchange and notification would be refused.
        inExchange_ = false;
        throw;
    }
    inExchange_ = false;
    return ok;
}

void CDialog::OnControlNotify(int id, int code) {
    // Controls changed by an exchange raise notifications too; they are not the user's.
    if (inExchange_) {
        return;
    }
    if (OnNotify(id, code)) {
        return;
    }
    if (code == kBnClicked && id == res::IDOK) {
        OnOK();
    } else if (code == kBnClicked && id == res::IDCANCEL) {
        OnCancel();
    }
}

void CDialog::OnOK() {
    // A failed check leaves the dialog open for correction.
    if (UpdateData(true)) {
        EndDialog(kIdOk);
    }
}

void CDialog::OnCancel() {
    EndDialog(kIdCancel);
}

void CDialog::EndDialog(int result) {
    if (controls_ != nullptr) {
        controls_->EndDialog(result);
    }
}

}  // namespace murello
