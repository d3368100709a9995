/*
 * Shows a modal message box built from a style number and returns the chosen button as an id. The
 * style's low four bits pick the buttons and the next four the icon; higher bits are not looked
 * at. 0x23, for example, gives the question icon with Yes, No and Cancel.
 */
#include "platform/linux/qt/MessageBoxes.h"

#include <QMessageBox>
#include <QString>

#include "ports/UiHost.h"

namespace murello::linuxqt {

namespace {

constexpr unsigned kMbTypeMask = 0x0F;
constexpr unsigned kMbIconMask = 0xF0;
constexpr unsigned kMbOkCancel = 0x1;
constexpr unsigned kMbYesNoCancel = 0x3;
constexpr unsigned kMbIconHand = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;

}  // namespace

int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned style) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("murelloMessageBox"));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (style & kMbIconMask) {
        case kMbIconHand:
            box.setIcon(QMessageBox::Critical);
            break;
        case kMbIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case kMbIconExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case kMbIconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    // An unlisted type falls back to a lone OK, so the box can still be answered. Enter takes the
    // default button set here, Yes or OK.
    switch (style & kMbTypeMask) {
        case kMbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case kMbYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case kMbOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    // exec() blocks in its own event loop until the box closes. Escape counts as Cancel where
    // there is one, as No in a Yes/No box and as OK when that is the only button.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        case QMessageBox::Cancel:
            return kIdCancel;
        default:
            return kIdOk;
    }
}

}  // namespace murello::linuxqt
