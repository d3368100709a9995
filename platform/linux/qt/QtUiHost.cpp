#include "platform/linux/qt/QtUiHost.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "dialogs/CAboutDlg.h"
#include "dialogs/CPropertiesDlg.h"
#include "platform/linux/qt/Artwork.h"
#include "platform/linux/qt/MessageBoxes.h"
#include "platform/linux/qt/TemplateDialog.h"

namespace murello::linuxqt {

QtUiHost::QtUiHost() = default;
QtUiHost::~QtUiHost() = default;

int QtUiHost::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    return ShowMessageBox(nullptr, text, caption, style);
}

int QtUiHost::RunDialog(CDialog& dialog) {
    TemplateDialog window(dialog.Template());
    // Modal to its own (empty) window hierarchy only: the tray icon and its menu stay usable while a
    // dialog is open, as they are on the window system the dialogs come from; the frame's guard keeps
    // a second Properties from opening.
    window.setWindowModality(Qt::WindowModal);
    dialog.AttachControls(&window);
    window.SetNotify([&dialog](int id, int code) { dialog.OnControlNotify(id, code); });
    const bool focusFirst = dialog.OnInitDialog();
    window.CentreOnWorkArea();
    if (focusFirst) {
        window.FocusFirstTabStop();
    }
    openDialogs_.push_back(&window);
    const int result = window.exec();
    openDialogs_.pop_back();
    window.SetNotify(nullptr);
    dialog.AttachControls(nullptr);
    return result;
}

void QtUiHost::RaiseDialogs() {
    for (QWidget* window : openDialogs_) {
        window->raise();
        window->activateWindow();
    }
}

int QtUiHost::RunPropertiesDialog(CPropertiesDlg& dialog) {
    return RunDialog(dialog);
}

int QtUiHost::RunAboutDialog(CAboutDlg& dialog) {
    return RunDialog(dialog);
}

std::optional<std::string> QtUiHost::BrowseForFolder(const std::string& title) {
    return BrowseForFolderFrom(title, std::string());
}

std::optional<std::string> QtUiHost::BrowseForFolderFrom(const std::string& title,
                                                         const std::string& startFolder) {
    // Owned by the hidden main window, so no parent; nothing preselected. Opens at the folder given when
    // it is one, else where the toolkit likes.
    QFileDialog browser(nullptr, QString::fromStdString(title));
    const QString start = QString::fromStdString(startFolder);
    if (!start.isEmpty() && QFileInfo(start).isDir()) {
        browser.setDirectory(start);
    }
    browser.setObjectName(QStringLiteral("folderBrowser"));
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly, true);
    browser.setWindowIcon(MainIcon());
    if (browser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = browser.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return std::nullopt;
    }
    return chosen.front().toStdString();
}

void QtUiHost::OpenAddress(const std::string& address) {
    // The result is not looked at: with no program for the scheme the dialog just stays open.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
}

unsigned QtUiHost::SetTimer(unsigned id, unsigned milliseconds) {
    if (id == 0) {
        return 0;
    }
    // Set again: starts afresh, as SetTimer does with an id it already has (the timer may be the one
    // whose tick is being handled, so it is not replaced).
    if (const auto found = timers_.find(id); found != timers_.end()) {
        found->second->start(static_cast<int>(milliseconds));
        return id;
    }
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::CoarseTimer);
    connect(timer.get(), &QTimer::timeout, this, [this, id] {
        if (onTimer_) {
            onTimer_(id);
        }
    });
    timer->start(static_cast<int>(milliseconds));
    timers_[id] = std::move(timer);
    return id;
}

void QtUiHost::KillTimer(unsigned id) {
    timers_.erase(id);
}

void QtUiHost::Quit() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace murello::linuxqt
