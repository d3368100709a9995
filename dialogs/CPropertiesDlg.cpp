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
    switch (id) {
        case res::IDC_BROWSE:
            if (code == kBnClicked) {
                OnBrowseFolder();
                return true;
            }
            return false;
        case res::IDC_APPLY:
            if (code == kBnClicked) {
                OnApply();
                return true;
            }
            return false;
        case res::IDC_AUTORUN:
        case res::IDC_SUBFOLDERS:
        case res::IDC_LAYOUT_CENTER:
        case res::IDC_LAYOUT_TILE:
        case res::IDC_LAYOUT_FIT:
        case res::IDC_LAYOUT_WORKAREA:
            if (code == kBnClicked) {
                OnSettingChanged();
                return true;
            }
            return false;
        case res::IDC_FOLDER:
        case res::IDC_MINUTE:
        case res::IDC_HOUR:
        case res::IDC_SECONDS:
            if (code == kEnChange) {
                OnSettingChanged();
                return true;
            }
            return false;
        default:
            return false;
    }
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
    const auto folder = Host()->BrowseForFolder(std::string(kBrowseTitle));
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

void CPropertiesDlg::OnOK() {
    CDialog::OnOK();
}

void CPropertiesDlg::OnCancel() {
    CDialog::OnCancel();
}

}  // namespace murello
