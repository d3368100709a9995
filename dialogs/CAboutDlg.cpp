/*
 * Shows the version and three addresses, and opens an address when its button is clicked. DoModal
 * passes the dialog to the host, whose front end calls back into OnInitDialog and the notification
 * entry of CDialog. The base class fills the edits from the address members through
 * DoDataExchange, and the version text is set after that. A click then goes through OnNotify to a
 * link handler, which gives the member's address to the host.
 */
#include "dialogs/CAboutDlg.h"

#include <algorithm>
#include <cstdio>

namespace murello {

std::string AboutVersionText() {
    char line[64] = {};
    const int length =
        std::snprintf(line, sizeof line, "Murello version %.3f", static_cast<double>(APP_VERSION));
    // snprintf returns the length it wanted to write, or a negative number on error. Capping it at
    // 63 keeps the string inside the buffer, and an error leaves the first line empty.
    std::string text(line, length > 0 ? std::min(static_cast<std::size_t>(length), sizeof line - 1) : 0);
    text += '\n';
    text += kVersionSecondLine;
    return text;
}

// With a 32-pixel icon, a client width of 36 gives 5 / 2 = 2, and a width of 30 gives -1 / 2 = 0.
IconPoint MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    // C++ integer division rounds toward zero, as the rule asks.
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

CAboutDlg::CAboutDlg(UiHost* host, std::string appName)
    : CDialog(res::kAboutDialog, host, std::move(appName)),
      m_WebAddress(kWebAddress),
      m_FtpAddress(kFtpAddress),
      m_MailAddress(kMailAddress) {}

int CAboutDlg::DoModal() {
    return Host() == nullptr ? -1 : Host()->RunAboutDialog(*this);
}

void CAboutDlg::DoDataExchange(CDataExchange& dx) {
    DDX_Text(dx, res::IDC_WEB_EDIT, m_WebAddress);
    DDX_Text(dx, res::IDC_FTP_EDIT, m_FtpAddress);
    DDX_Text(dx, res::IDC_MAIL_EDIT, m_MailAddress);
}

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (Controls() != nullptr) {
        Controls()->SetText(res::IDC_VERSION, AboutVersionText());
    }
    return true;
}

bool CAboutDlg::OnNotify(int id, int code) {
    if (code != kBnClicked) {
        return false;
    }
    switch (id) {
        case res::IDC_WEB_BUTTON:
            OnWebLink();
            return true;
        case res::IDC_FTP_BUTTON:
            OnFtpLink();
            return true;
        case res::IDC_MAIL_BUTTON:
            OnMailLink();
            return true;
        default:
            // Returning false lets CDialog::OnControlNotify go on to its own handling of OK and
            // Cancel.
            return false;
    }
}

std::optional<IconPoint> CAboutDlg::OnPaint(bool iconic, int clientWidth, int clientHeight, int iconWidth,
                                            int iconHeight) const {
    if (!iconic) {
        return std::nullopt;
    }
    return MinimisedIconPosition(clientWidth, clientHeight, iconWidth, iconHeight);
}

// The addresses come from the members; the edits are read-only, so the two agree.
void CAboutDlg::OnWebLink() {
    if (Host() != nullptr) {
        Host()->OpenAddress(m_WebAddress);
    }
}

void CAboutDlg::OnFtpLink() {
    if (Host() != nullptr) {
        Host()->OpenAddress(m_FtpAddress);
    }
}

void CAboutDlg::OnMailLink() {
    if (Host() != nullptr) {
        Host()->OpenAddress(m_MailAddress);
    }
}

}  // namespace murello
