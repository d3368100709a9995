#pragma once
// The About box (template 180): icon, name and version, and three addresses handed to the shell.
#include <optional>
#include <string>
#include <string_view>

#include "MurelloVersion.h"
#include "dialogs/CDialog.h"

namespace murello {

inline constexpr float APP_VERSION = MURELLO_VERSION_FLOAT;
inline constexpr std::string_view kWebAddress = "https://murello.example.org/";
inline constexpr std::string_view kFtpAddress = "ftp://ftp.murello.example.org/";
inline constexpr std::string_view kMailAddress = "mailto:hello@murello.example.org";
inline constexpr std::string_view kVersionSecondLine = "Wallpaper rotator for the tray";

// "Murello version 1.400" (APP_VERSION widened to double, three decimals), a line feed, a short line.
std::string AboutVersionText();

struct IconPoint {
    int x;
    int y;
};
// Where a minimised dialog draws its icon: (client - icon + 1) / 2 on each axis, rounding toward zero.
IconPoint MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

class CAboutDlg : public CDialog {
  public:
    explicit CAboutDlg(UiHost* host = nullptr, std::string appName = {});

    int DoModal() override;
    // Fills the three edits and sets the version text of 2018. The front end sets icon IconId() as the
    // dialog's big and small icon.
    bool OnInitDialog() override;

    void OnWebLink();
    void OnFtpLink();
    void OnMailLink();
    // WM_PAINT: a minimised dialog draws its icon itself, at the point given back (after erasing the
    // icon's background); otherwise nothing comes back and the default painting runs.
    std::optional<IconPoint> OnPaint(bool iconic, int clientWidth, int clientHeight, int iconWidth,
                                     int iconHeight) const;

    int IconId() const { return m_hIcon; }

    std::string m_WebAddress;
    std::string m_FtpAddress;
    std::string m_MailAddress;
    int m_hIcon = res::IDI_MAINICON;  // the shared icon resource; nothing to release

  protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnNotify(int id, int code) override;
};

}  // namespace murello
