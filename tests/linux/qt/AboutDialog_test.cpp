// The About box through the real widgets; addresses reach the desktop through QDesktopServices.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "ModalDriver.h"
#include "dialogs/CAboutDlg.h"
#include "platform/linux/qt/QtUiHost.h"
#include "platform/linux/qt/TemplateDialog.h"
#include "res/Resources.h"

namespace murello {
namespace {

// Stands in for the desktop's URL handlers.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    UrlRecorder() {
        for (const char* scheme : {"https", "http", "ftp", "mailto"}) {
            // Qt finds the slot by the name "open" at run time, so it must stay a slot of a
            // Q_OBJECT class; a rename still compiles but no URL would be recorded.
            QDesktopServices::setUrlHandler(scheme, this, "open");
        }
    }
    // Handlers are registered for the whole process, so the list here must match the
    // constructor's, or a scheme would stay routed to this object after the test.
    ~UrlRecorder() override {
        for (const char* scheme : {"https", "http", "ftp", "mailto"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    QStringList opened;
  public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

TEST(AboutDialog, ShowsVersionAndAddressesAndHandsEachLinkToTheDesktop) {
    linuxqt::QtUiHost host;
    CAboutDlg dialog(&host, "murello");
    UrlRecorder urls;
    testing::ModalDriver driver;
    // The step runs inside DoModal, while the dialog is open.
    driver.Then(QStringLiteral("dialog180"), [&](QWidget* w) {
        auto* d = qobject_cast<linuxqt::TemplateDialog*>(w);
        EXPECT_EQ(w->windowTitle(), "About");
        EXPECT_FALSE(w->windowIcon().isNull());
        const QString version = qobject_cast<QLabel*>(d->Control(res::IDC_VERSION))->text();
        EXPECT_TRUE(version.startsWith("Murello version 1.400\n")) << version.toStdString();
        auto* web = qobject_cast<QLineEdit*>(d->Control(res::IDC_WEB_EDIT));
        auto* mail = qobject_cast<QLineEdit*>(d->Control(res::IDC_MAIL_EDIT));
        EXPECT_TRUE(web->isReadOnly());
        EXPECT_TRUE(mail->text().startsWith("mailto:"));
        // Key events go straight to the edit without moving the focus, which is why the focus can
        // still be expected on Cancel below.
        QTest::keyClicks(web, "typed");
        EXPECT_EQ(web->text().toStdString(), std::string(kWebAddress)) << "read-only";
        EXPECT_EQ(QApplication::focusWidget(), d->Control(res::IDCANCEL));
        // The web button is pressed twice to show that a link can be used again; four clicks must
        // give four entries, the first two equal.
        for (int id : {res::IDC_WEB_BUTTON, res::IDC_WEB_BUTTON, res::IDC_FTP_BUTTON, res::IDC_MAIL_BUTTON}) {
            QTest::mouseClick(qobject_cast<QPushButton*>(d->Control(id)), Qt::LeftButton);
        }
        EXPECT_TRUE(w->isVisible());
        QTest::mouseClick(qobject_cast<QPushButton*>(d->Control(res::IDCANCEL)), Qt::LeftButton);
    });
    driver.Start();
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    // Compared as a whole list, so a missing, extra or reordered address fails too.
    EXPECT_EQ(urls.opened,
              QStringList({QString::fromUtf8(kWebAddress.data()), QString::fromUtf8(kWebAddress.data()),
                           QString::fromUtf8(kFtpAddress.data()), QString::fromUtf8(kMailAddress.data())}));
}

}  // namespace
}  // namespace murello

#include "AboutDialog_test.moc"
