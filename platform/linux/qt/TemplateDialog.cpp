/*
 * Turns a dialog template into a fixed-size modal Qt dialog and connects it to the code that runs
 * it. The constructor makes one widget for each template control and records it by position, by id
 * and, where it has a tab stop, in tab order. Positions in widgets_ match those in
 * template_.controls, and the widening of texts and the radio groups rely on that. User actions go
 * through Emit to the notify callback, which reads and changes controls by id and ends the dialog
 * through EndDialog. While a callback is set, accept, reject and the close box only notify it and
 * leave the window open.
 */
#include "platform/linux/qt/TemplateDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "platform/linux/qt/Artwork.h"
#include "platform/linux/qt/MessageBoxes.h"
#include "ports/DialogControls.h"

namespace murello::linuxqt {

namespace {

// The length is passed along because a string_view need not end in a zero character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// True only when all the asked bits are set: style 5 passes for bits 4 but fails for bits 6, since
// 5 & 6 is 4.
bool HasStyle(const res::ControlTemplate& c, std::uint32_t bits) {
    return (c.style & bits) == bits;
}

}  // namespace

// Only a reference to the template is kept, and ClickedRadio reads it on later clicks, so the
// template must outlive the dialog. The widgets are children of the dialog, which deletes them;
// the containers hold plain pointers.
TemplateDialog::TemplateDialog(const res::DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      template_(dialogTemplate) {
    setObjectName(QStringLiteral("dialog%1").arg(dialogTemplate.id));
    setWindowTitle(FromUtf8(dialogTemplate.caption));
    setWindowIcon(MainIcon());
    setModal(true);
    // Needed before the loop below, as MakeControl converts each control's template rectangle with
    // these units.
    units_ = DialogBaseUnits(font());
    const QRect client = DialogRect(units_, 0, 0, dialogTemplate.cx, dialogTemplate.cy);
    setFixedSize(client.size());

    for (const auto& control : dialogTemplate.controls) {
        QWidget* widget = MakeControl(control);
        widgets_.push_back(widget);
        // Controls with IDC_STATIC cannot be looked up by id. If another id occurs twice, emplace
        // keeps the first widget, and the second is reachable only through widgets_.
        if (control.id != res::IDC_STATIC) {
            byId_.emplace(control.id, widget);
        }
    }
    // Runs after the loop because each text is measured against the geometry of all the other
    // controls.
    WidenClippedTexts();
    // Tab order is template order among the controls with a tab stop.
    for (std::size_t i = 1; i < tabStops_.size(); ++i) {
        setTabOrder(tabStops_[i - 1], tabStops_[i]);
    }
}

TemplateDialog::~TemplateDialog() = default;

// Creates the widget, connects its notifications, places it and, for a tab stop, appends it to
// tabStops_. The caller must add the result to widgets_ in the same order as the template.
QWidget* TemplateDialog::MakeControl(const res::ControlTemplate& control) {
    using res::ControlKind;
    QWidget* widget = nullptr;
    const QString text = FromUtf8(control.text);
    const int id = control.id;
    switch (control.kind) {
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(HasStyle(control, res::kEsReadOnly));
            edit->setFrame(HasStyle(control, res::kWsBorder));
            // textChanged also fires when code changes the text, so a SetText with a new value
            // calls the callback before it returns.
            connect(edit, &QLineEdit::textChanged, this, [this, id] { Emit(id, kEnChange); });
            widget = edit;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(true);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            connect(button, &QPushButton::clicked, this, [this, id] { Emit(id, kBnClicked); });
            widget = button;
            break;
        }
        case ControlKind::AutoCheckBox: {
            auto* box = new QCheckBox(text, this);
            // clicked, unlike toggled, stays silent on setChecked, so SetCheck causes no
            // notification.
            connect(box, &QCheckBox::clicked, this, [this, id] { Emit(id, kBnClicked); });
            widget = box;
            break;
        }
        case ControlKind::AutoRadioButton: {
            auto* radio = new QRadioButton(text, this);
            // Exclusivity is ours, as the window system's automatic radio buttons do it: a click checks
            // this one and clears its group; setting a check from code touches only that button.
            radio->setAutoExclusive(false);
            // The group is settled before the notification, so a callback that calls GetCheck
            // already sees the new choice.
            connect(radio, &QRadioButton::clicked, this, [this, radio, id] {
                ClickedRadio(radio);
                Emit(id, kBnClicked);
            });
            widget = radio;
            break;
        }
        case ControlKind::StaticText: {
            auto* label = new QLabel(text, this);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Without this, a label would show text that looks like markup as rich text.
            label->setTextFormat(Qt::PlainText);
            widget = label;
            break;
        }
        case ControlKind::StaticFrame: {
            auto* frame = new QFrame(this);
            frame->setFrameShape(QFrame::HLine);
            frame->setFrameShadow(QFrame::Sunken);
            widget = frame;
            break;
        }
        case ControlKind::StaticIcon:
        case ControlKind::StaticBitmap: {
            auto* label = new QLabel(this);
            const QPixmap pixmap = control.kind == ControlKind::StaticIcon
                                       ? IconPixmap(32, devicePixelRatioF())
                                       : PictureBitmap();
            label->setPixmap(pixmap);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (control.exStyle & res::kWsExClientEdge) {
                label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            }
            widget = label;
            break;
        }
    }
    widget->setObjectName(id == res::IDC_STATIC ? QString() : QStringLiteral("control%1").arg(id));
    QRect rect = DialogRect(units_, control.x, control.y, control.cx, control.cy);
    if (control.kind == res::ControlKind::StaticBitmap || control.kind == res::ControlKind::StaticIcon) {
        // The picture control takes the picture's own size (plus its edge).
        const auto* label = static_cast<QLabel*>(widget);
        const int edge = 2 * label->frameWidth();
        // Measured in device-independent pixels: a 64-pixel pixmap at ratio 2 counts as 32. With a
        // frame width of 1 the edge adds 2, giving 34.
        const QSize own = label->pixmap().deviceIndependentSize().toSize() + QSize(edge, edge);
        // An icon keeps the template's rectangle; only a bitmap replaces it.
        if (control.kind == res::ControlKind::StaticBitmap) {
            rect.setSize(own);
        }
    }
    widget->setGeometry(rect);
    const bool tabStop = (control.style & res::kWsTabStop) != 0;
    if (tabStop) {
        widget->setFocusPolicy(Qt::StrongFocus);
        tabStops_.push_back(widget);
    } else if (control.kind == res::ControlKind::AutoRadioButton) {
        // A radio button without a tab stop can still take the focus by mouse, but stays out of
        // the tab order.
        widget->setFocusPolicy(Qt::ClickFocus);
    } else {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    return widget;
}

void TemplateDialog::WidenClippedTexts() {
    // The templates were measured with a narrower font than most desktops use: a one-line text that
    // would be cut off grows to the right, up to the next control on its row or the dialog's edge.
    // Positions and heights stay as the template has them.
    const int lineHeight = fontMetrics().lineSpacing();
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        const res::ControlKind kind = template_.controls[i].kind;
        const bool text = kind == res::ControlKind::AutoCheckBox ||
                          kind == res::ControlKind::AutoRadioButton || kind == res::ControlKind::StaticText;
        QWidget* widget = widgets_[i];
        QRect rect = widget->geometry();
        // A rectangle at least two lines high has room for wrapped text and is left alone: with a
        // line height of 16, that is 32 and more.
        if (!text || template_.controls[i].text.empty() || rect.height() >= 2 * lineHeight) {
            continue;
        }
        int needed = widget->sizeHint().width();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QMargins m = label->contentsMargins();
            // The labels wrap words, so their size hint may describe several lines; the width of
            // the text on one line is measured instead.
            needed = label->fontMetrics().horizontalAdvance(label->text()) + m.left() + m.right() +
                     2 * label->margin() + 1;
        }
        if (needed <= rect.width()) {
            continue;
        }
        int limit = width();
        for (QWidget* other : widgets_) {
            const QRect o = other->geometry();
            // A neighbour counts when it starts at or beyond this control's right edge and shares
            // at least one pixel row with it. Widening changes none of the neighbour's values read
            // here, so the order of the outer loop does not matter.
            if (other != widget && o.left() >= rect.right() && o.top() <= rect.bottom() &&
                o.bottom() >= rect.top()) {
                limit = std::min(limit, o.left());
            }
        }
        // With left 10, width 50, needed 80 and a neighbour at 70, the width becomes min(80, 60) =
        // 60. The outer max prevents shrinking: a neighbour at 59 leaves only 49, and the width
        // stays 50.
        rect.setWidth(std::max(rect.width(), std::min(needed, limit - rect.left())));
        widget->setGeometry(rect);
    }
}

void TemplateDialog::ClickedRadio(QAbstractButton* clicked) {
    // The group: the radio buttons from the last WS_GROUP control up to the next one.
    const auto& controls = template_.controls;
    std::size_t index = 0;
    for (; index < widgets_.size(); ++index) {
        if (widgets_[index] == clicked) {
            break;
        }
    }
    if (index == widgets_.size()) {
        return;
    }
    std::size_t first = index;
    // The clicked button may itself start the group; if no control before it has the style, the
    // group starts at control 0.
    while (first > 0 && !(controls[first].style & res::kWsGroup)) {
        --first;
    }
    for (std::size_t i = first; i < widgets_.size(); ++i) {
        // The first control's own group style must not end the loop. With group starts at 0 and 3,
        // a click on control 2 covers 0 to 2.
        if (i > first && (controls[i].style & res::kWsGroup)) {
            break;
        }
        if (controls[i].kind == res::ControlKind::AutoRadioButton) {
            // With auto-exclusivity off, clicking a checked radio button unchecks it; this sets
            // the check again.
            static_cast<QAbstractButton*>(widgets_[i])->setChecked(widgets_[i] == clicked);
        }
    }
}

QWidget* TemplateDialog::Control(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

void TemplateDialog::Emit(int id, int code) {
    if (notify_) {
        notify_(id, code);
    }
}

void TemplateDialog::FocusFirstTabStop() {
    focusFirstOnShow_ = true;
    // Disabled controls are passed over; if none is enabled, the focus stays where it is.
    for (QWidget* widget : tabStops_) {
        if (widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                edit->selectAll();
            }
            return;
        }
    }
}

void TemplateDialog::CentreOnWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    // move() places the window by its frame's corner, so the frame is centred and not the client
    // area.
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

// An unknown id gives an empty string, because the casts below all yield null for a null widget.
std::string TemplateDialog::GetText(int id) {
    QWidget* widget = Control(id);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        text = edit->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    }
    return text.toStdString();
}

void TemplateDialog::SetText(int id, const std::string& text) {
    QWidget* widget = Control(id);
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        // Shows the beginning of a text too long for the field; setText leaves the cursor at the
        // end.
        edit->setCursorPosition(0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    }
}

// Push buttons and unknown ids report 0, the same as an unchecked box.
int TemplateDialog::GetCheck(int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button != nullptr && button->isCheckable() && button->isChecked() ? 1 : 0;
}

void TemplateDialog::SetCheck(int id, int state) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id));
        button != nullptr && button->isCheckable()) {
        button->setChecked(state != 0);
    }
}

void TemplateDialog::Enable(int id, bool enabled) {
    if (QWidget* widget = Control(id)) {
        widget->setEnabled(enabled);
    }
}

void TemplateDialog::FocusAndSelectAll(int id) {
    QWidget* widget = Control(id);
    if (widget == nullptr) {
        return;
    }
    activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->selectAll();
    }
}

int TemplateDialog::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    return ShowMessageBox(this, text, caption, style);
}

void TemplateDialog::EndDialog(int result) {
    // Set before done(), so that a close event arriving from then on goes to the base class and is
    // not turned into another cancel.
    ending_ = true;
    QDialog::done(result);
}

void TemplateDialog::reject() {
    if (notify_) {
        Emit(res::IDCANCEL, kBnClicked);
    } else {
        EndDialog(res::IDCANCEL);
    }
}

void TemplateDialog::accept() {
    if (notify_) {
        Emit(res::IDOK, kBnClicked);
    } else {
        EndDialog(res::IDOK);
    }
}

void TemplateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activateWindow();
    if (focusFirstOnShow_) {
        focusFirstOnShow_ = false;
        FocusFirstTabStop();
        // FocusFirstTabStop sets the flag again, so it is cleared after the call; otherwise every
        // later show would move the focus back to the first control.
        focusFirstOnShow_ = false;
    }
}

void TemplateDialog::closeEvent(QCloseEvent* event) {
    if (ending_ || !isVisible()) {
        QDialog::closeEvent(event);
        return;
    }
    // The close box: the dialog decides (OnCancel ends it through EndDialog).
    event->ignore();
    // The callback may call EndDialog within this call; if it does not, the ignored event leaves
    // the window open.
    reject();
}

}  // namespace murello::linuxqt
