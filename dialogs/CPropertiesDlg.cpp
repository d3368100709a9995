#include "dialogs/CPropertiesDlg.h"

namespace murello {

CPropertiesDlg::CPropertiesDlg(UiHost* host, std::string appName)
    : CDialog(res::kPropertiesDialog, host, std::move(appName)) {}

int CPropertiesDlg::DoModal() {
    return Host() == nullptr ? -1 : Host()->RunPropertiesDialog(*this);
}

void CPropertiesDlg::DoDataExchange(CDataExchange& dx) {
    DDX_Check(dx, res::IDC_AUTORUN, m_AutoRun);
    DDX_Text(dx, res::IDC_FOLDER, m_StartPath);
    DDX_Check(dx, res::IDC_SUBFOLDERS, m_IncludeSubfolders);
    DDX_Text(dx, res::IDC_MINUTE, m_Minute);
    DDV_MinMaxUInt(dx, m_Minute, 0, 60);
    DDX_Text(dx, res::IDC_HOUR, m_Hour);
    DDV_MinMaxUInt(dx, m_Hour, 0, 24);
    DDX_Text(dx, res::IDC_SECONDS, m_Seconds);
    DDV_MinMaxUInt(dx, m_Seconds, 0, 3600);
    DDX_Radio(dx, res::IDC_LAYOUT_CENTER, m_Layout);
}

bool CPropertiesDlg::OnNotify(int id, int code) {
    if (code == kBnClicked && id == res::IDC_BROWSE) {
        OnBrowseFolder();
        return true;
    }
    if (code == kBnClicked && id == res::IDC_APPLY) {
        OnApply();
        return true;
    }
    // Every edit, check box and layout button of the template counts as a change.
    const res::ControlTemplate* control = res::FindControl(Template(), id);
    if (control == nullptr) {
        return false;
    }
    const bool clicked = code == kBnClicked && (control->kind == res::ControlKind::AutoCheckBox ||
                                                control->kind == res::ControlKind::AutoRadioButton);
    const bool typed = code == kEnChange && control->kind == res::ControlKind::Edit;
    if (clicked || typed) {
        OnSettingChanged();
        return true;
    }
    return false;
}

bool CPropertiesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (Controls() != nullptr) {
        Controls()->Enable(res::IDC_APPLY, false);
    }
    return true;
}

void CPropertiesDlg::OnSettingChanged() {
    if (Controls() != nullptr) {
        Controls()->Enable(res::IDC_APPLY, true);
    }
}

void CPropertiesDlg::OnBrowseFolder() {
    if (Host() == nullptr || Controls() == nullptr) {
        return;
    }
    // Opened at the folder in the edit field, as typed so far.
    const auto folder =
        Host()->BrowseForFolderFrom(std::string(kBrowseTitle), Controls()->GetText(res::IDC_FOLDER));
    if (!folder) {
        return;
    }
    m_StartPath = *folder;
    // Only the folder edit changes, so whatever else the user typed stays. Being a change, it enables
    // Apply like typing would, whether or not the edit reports it.
    if (Controls()->GetText(res::IDC_FOLDER) != m_StartPath) {
        Controls()->SetText(res::IDC_FOLDER, m_StartPath);
        OnSettingChanged();
    }
}

void CPropertiesDlg::OnApply() {
    if (m_pOwner == nullptr || !m_pOwner->IsWindow()) {
        return;
    }
    if (!UpdateData(true)) {
        return;
    }
    m_pOwner->ApplySettings(this);
    if (Controls() != nullptr) {
        Controls()->Enable(res::IDC_APPLY, false);
    }
}

}  // namespace murello
