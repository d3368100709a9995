/*
 * Drives the About box with no window: the dialog gets a fake host and fake controls, and the
 * tests read back the texts it set, the addresses it asked the host to open and the result that
 * closed it. The version text and the position of the minimised icon come from free functions that
 * are also checked directly.
 */
#include "dialogs/CAboutDlg.h"

#include <gtest/gtest.h>

#include "tests/dialogs/FakeDialogHost.h"

namespace murello {
namespace {

using testing::FakeControls;
using testing::FakeUiHost;

TEST(AboutDlg, VersionLineHasThreeDecimals) {
    const std::string text = AboutVersionText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Murello version 1.400");
    const std::string second = text.substr(text.find('\n') + 1);
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(second.find('\n'), std::string::npos);  // one short line
}

TEST(AboutDlg, VersionLineShowsTheProjectVersion) {
    // The packages and the Windows version resource show MURELLO_VERSION_DECIMALS; the About box
    // formats the float: both come from the project's version and must read the same.
    const std::string text = AboutVersionText();
    // The macro has to be a string literal, as it is joined to the text before it at compile time.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Murello version " MURELLO_VERSION_DECIMALS);
}

TEST(AboutDlg, OpeningShowsTheFullAddressesAndTheVersion) {
    FakeUiHost host;
    CAboutDlg dlg(&host);
    FakeControls controls(dlg);
    // The controls have to be attached first, because OnInitDialog writes the texts into them.
    dlg.AttachControls(&controls);
    EXPECT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(controls.text[res::IDC_WEB_EDIT], "https://murello.example.org/");
    EXPECT_EQ(controls.text[res::IDC_FTP_EDIT], "ftp://ftp.murello.example.org/");
    EXPECT_EQ(controls.text[res::IDC_MAIL_EDIT], "mailto:hello@murello.example.org");
    EXPECT_EQ(controls.text[res::IDC_VERSION], AboutVersionText());
    EXPECT_EQ(dlg.IconId(), 128);
    EXPECT_EQ(dlg.TemplateId(), 180);
}

TEST(AboutDlg, LinkButtonsHandTheirAddressToTheShellEveryTimeAndStayOpen) {
    FakeUiHost host;
    // Set before DoModal, which plays it as the user's clicks; ended stays empty until the Cancel
    // click closes the dialog.
    host.aboutScript = [](FakeControls& c) {
        c.Click(res::IDC_WEB_BUTTON);
        c.Click(res::IDC_FTP_BUTTON);
        c.Click(res::IDC_MAIL_BUTTON);
        c.Click(res::IDC_WEB_BUTTON);
        EXPECT_TRUE(c.ended.empty());
        c.Click(res::IDCANCEL);
    };
    CAboutDlg dlg(&host);
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    EXPECT_EQ(host.opened,
              (std::vector<std::string>{"https://murello.example.org/", "ftp://ftp.murello.example.org/",
                                        "mailto:hello@murello.example.org", "https://murello.example.org/"}));
}

TEST(AboutDlg, MinimisedIconIsCentredRoundingTowardZero) {
    struct Case {
        int cw, ch, iw, ih, x, y;
    };
    // The rows fit (client - icon + 1) / 2 in integer division: 100 and 32 give 69 / 2 = 34. For
    // an icon larger than the client area the result is cut toward zero, so 20 and 32 give -11 / 2
    // = -5, not -6.
    for (const auto& c : {Case{100, 50, 32, 32, 34, 9}, Case{33, 33, 32, 32, 1, 1},
                          Case{31, 20, 32, 32, 0, -5}, Case{10, 0, 32, 32, -10, -15}}) {
        const IconPoint p = MinimisedIconPosition(c.cw, c.ch, c.iw, c.ih);
        EXPECT_EQ(p.x, c.x) << c.cw;
        EXPECT_EQ(p.y, c.y) << c.ch;
    }

    // Only a minimised dialog paints the icon itself; otherwise the default painting runs.
    const CAboutDlg dialog;
    EXPECT_FALSE(dialog.OnPaint(false, 100, 50, 32, 32).has_value());
    const auto point = dialog.OnPaint(true, 100, 50, 32, 32);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->x, 34);
    EXPECT_EQ(point->y, 9);
}

}  // namespace
}  // namespace murello
