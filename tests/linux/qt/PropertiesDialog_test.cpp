// The Properties dialog through the real widgets: the core dialog on the Qt template dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "ModalDriver.h"
#include "dialogs/CPropertiesDlg.h"
#include "platform/linux/qt/QtUiHost.h"
#include "platform/linux/qt/TemplateDialog.h"
#include "res/Resources.h"

namespace murello {
namespace {

using linuxqt::TemplateDialog;
using murello::testing::ModalDriver;

// A snapshot of the dialog's fields at one Apply or OK. ApplySettings fills it by position, so the
// order here must match the order there; swapping two fields of the same type would compile and
// mix up the values.
struct Applied {
    std::string startPath;
    std::int32_t includeSubfolders, layout, autoRun;
    std::uint32_t hour, minute, seconds;
};

// Stands in for the program that receives the settings. It copies the values at each call, so
// later edits in the dialog can't alter what a test compares, and an empty list proves that
// nothing was handed over.
class RecordingOwner : public PropertiesOwner {
  public:
    bool IsWindow() const override { return true; }
    void ApplySettings(CPropertiesDlg* d) override {
        applied.push_back({d->m_StartPath, d->m_IncludeSubfolders, d->m_Layout, d->m_AutoRun, d->m_Hour,
                           d->m_Minute, d->m_Seconds});
    }
    std::vector<Applied> applied;
};

// Object names the driver waits for. A step under one name doesn't run while a modal window of the
// other name is in front, which keeps dialog steps and message box steps apart.
const QString kDialog = QStringLiteral("dialog255");
const QString kBox = QStringLiteral("murelloMessageBox");

// Gives null for a widget of another class. Edit and Button use the result unchecked, so they must
// be given the template dialog and not a message box or the folder browser.
TemplateDialog* AsDialog(QWidget* w) {
    return qobject_cast<TemplateDialog*>(w);
}
QLineEdit* Edit(QWidget* w, int id) {
    return qobject_cast<QLineEdit*>(AsDialog(w)->Control(id));
}
// Null when the control exists but is no button, such as an edit; the geometry test relies on this
// to tell the two apart.
QAbstractButton* Button(QWidget* w, int id) {
    return qobject_cast<QAbstractButton*>(AsDialog(w)->Control(id));
}

// Returns only after the click has been handled. If the click opens a modal window, that is after
// the window has closed, so a later step of the driver has to deal with it.
void Click(QWidget* w, int id) {
    QTest::mouseClick(Button(w, id), Qt::LeftButton);
}
// Replaces the text by key events, as a user would. The Backspace matters for an empty text:
// keyClicks then sends nothing, and without it the old value would just stay selected.
void Retype(QWidget* w, int id, const QString& text) {
    QLineEdit* edit = Edit(w, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Member order counts: dialog takes the address of host in its initialiser, so host must come
// first. Destruction runs in reverse, so the driver goes first and reports steps that never ran
// while the others still exist.
class PropertiesDialogTest : public ::testing::Test {
  protected:
    linuxqt::QtUiHost host;
    RecordingOwner owner;
    CPropertiesDlg dialog{&host, "murello"};
    ModalDriver driver;

    // The three time values differ from each other, so a mix-up of hours, minutes and seconds
    // shows in the edits. Layout 2 is the Fit button.
    void SetUp() override {
        dialog.m_StartPath = "/pictures/holiday";
        dialog.m_IncludeSubfolders = 1;
        dialog.m_Layout = 2;
        dialog.m_Hour = 0;
        dialog.m_Minute = 10;
        dialog.m_Seconds = 5;
        dialog.m_AutoRun = 0;
        dialog.SetOwner(&owner);
    }

    // Queue the steps before calling this: DoModal blocks until the dialog closes, and the
    // driver's polling timer works from inside its event loop.
    int Run() {
        driver.Start();
        return dialog.DoModal();
    }
};

TEST_F(PropertiesDialogTest, OpensFilledWithApplyOffAndFocusInTheFolder) {
    driver.Then(kDialog, [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Properties");
        EXPECT_EQ(Edit(w, res::IDC_FOLDER)->text(), "/pictures/holiday");
        EXPECT_EQ(Edit(w, res::IDC_HOUR)->text(), "0");
        EXPECT_EQ(Edit(w, res::IDC_MINUTE)->text(), "10");
        EXPECT_EQ(Edit(w, res::IDC_SECONDS)->text(), "5");
        EXPECT_TRUE(Button(w, res::IDC_SUBFOLDERS)->isChecked());
        EXPECT_FALSE(Button(w, res::IDC_AUTORUN)->isChecked());
        EXPECT_TRUE(Button(w, res::IDC_LAYOUT_FIT)->isChecked());
        EXPECT_FALSE(Button(w, res::IDC_LAYOUT_CENTER)->isChecked());
        EXPECT_FALSE(Button(w, res::IDC_APPLY)->isEnabled()) << "filling the edits must not enable Apply";
        EXPECT_EQ(QApplication::focusWidget(), Edit(w, res::IDC_FOLDER));
        Click(w, res::IDCANCEL);
    });
    EXPECT_EQ(Run(), kIdCancel);
    EXPECT_TRUE(owner.applied.empty());
}

TEST_F(PropertiesDialogTest, TabVisitsTheControlsInTemplateOrderSkippingTheLayoutButtons) {
    driver.Then(kDialog, [](QWidget* w) {
        const std::vector<int> expected{res::IDC_FOLDER, res::IDC_BROWSE,  res::IDC_SUBFOLDERS, res::IDC_HOUR,
                                        res::IDC_MINUTE, res::IDC_SECONDS, res::IDC_AUTORUN,    res::IDOK,
                                        res::IDCANCEL,   res::IDC_APPLY};
        Click(w, res::IDC_SUBFOLDERS);  // Apply must be enabled to take focus
        Edit(w, res::IDC_FOLDER)->setFocus();
        std::vector<int> visited;
        // Notes the focused control, then presses Tab, once for each expected stop, so after the
        // last round the focus should be back at the folder. The id is the number after the first
        // seven characters of the object name; a name without one would be noted as 0.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            visited.push_back(focus->objectName().mid(7).toInt());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        EXPECT_EQ(visited, expected);
        EXPECT_EQ(QApplication::focusWidget(), Edit(w, res::IDC_FOLDER)) << "Tab wraps round";
        Click(w, res::IDCANCEL);
    });
    Run();
}

TEST_F(PropertiesDialogTest, ControlsStandWhereTheTemplatePutsThemInDialogUnits) {
    driver.Then(kDialog, [](QWidget* w) {
        TemplateDialog* d = AsDialog(w);
        // Taken from the dialog's own font, so the expected pixels follow whatever font is in use.
        // With units of 6 by 13, for example, 273 by 188 dialog units become 410 by 306 pixels
        // (409.5 and 305.5 rounded up).
        const linuxqt::BaseUnits u = linuxqt::DialogBaseUnits(d->font());
        EXPECT_EQ(d->size(), linuxqt::DialogRect(u, 0, 0, 273, 188).size());
        for (const auto& c : res::kPropertiesControls) {
            // Controls with this id aren't looked up one by one; the bitmap is found through
            // Widgets() further down.
            if (c.id == res::IDC_STATIC) {
                continue;
            }
            const QRect want = linuxqt::DialogRect(u, c.x, c.y, c.cx, c.cy);
            const QRect got = d->Control(c.id)->geometry();
            EXPECT_EQ(got.topLeft(), want.topLeft()) << c.id;
            EXPECT_EQ(got.height(), want.height()) << c.id;
            // Only a text that would be cut off grows, and only to the right.
            const bool widenable =
                c.kind == res::ControlKind::AutoCheckBox || c.kind == res::ControlKind::AutoRadioButton;
            // A check box or radio button may be wider than its template, but no wider than its
            // size hint asks for; everything else must match the template exactly.
            if (widenable && got.width() > want.width()) {
                EXPECT_LE(got.width(), d->Control(c.id)->sizeHint().width()) << c.id;
            } else {
                EXPECT_EQ(got.width(), want.width()) << c.id;
            }
            // Only buttons are really compared here. For an edit, Button gives null and the
            // template text is compared with itself, since the edit shows a setting instead.
            EXPECT_EQ(Button(w, c.id) ? Button(w, c.id)->text().toStdString() : std::string(c.text),
                      std::string(c.text));
        }
        // The hour label stands right of the hour edit, then minutes, then seconds.
        EXPECT_LT(d->Control(res::IDC_HOUR)->x(), d->Control(res::IDC_MINUTE)->x());
        EXPECT_LT(d->Control(res::IDC_MINUTE)->x(), d->Control(res::IDC_SECONDS)->x());
        // Bitmap 159 at its own size inside its edge.
        bool sawBitmap = false;
        // Goes through all widgets and picks the label that holds a pixmap. The size is compared
        // in device-independent pixels, so 130 by 210 also holds on a scaled screen, where the
        // pixmap may have more pixels.
        for (QWidget* widget : d->Widgets()) {
            if (auto* label = qobject_cast<QLabel*>(widget); label && !label->pixmap().isNull()) {
                EXPECT_EQ(label->pixmap().deviceIndependentSize().toSize(), QSize(130, 210));
                EXPECT_EQ(label->pixmap().toImage().depth() == 8 || label->pixmap().depth() >= 8, true);
                sawBitmap = true;
            }
        }
        EXPECT_TRUE(sawBitmap);
        Click(w, res::IDCANCEL);
    });
    Run();
}

TEST_F(PropertiesDialogTest, NoTextIsCutOffAndNoControlsOverlap) {
    driver.Then(kDialog, [](QWidget* w) {
        TemplateDialog* d = AsDialog(w);
        // Widgets() is read in step with kPropertiesControls: index i must mean the same control
        // in both, or the texts in the failure messages would name the wrong one.
        const auto& widgets = d->Widgets();
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const auto& c = res::kPropertiesControls[i];
            QWidget* widget = widgets[i];
            const QRect r = widget->geometry();
            EXPECT_TRUE(QRect(QPoint(0, 0), d->size()).contains(r)) << c.text << " leaves the dialog";
            // Starting at i + 1 compares each pair once and no widget with itself. Controls that
            // merely touch pass, as QRect counts an intersection only when a pixel is shared.
            for (std::size_t j = i + 1; j < widgets.size(); ++j) {
                EXPECT_FALSE(r.intersects(widgets[j]->geometry()))
                    << "'" << c.text << "' overlaps '" << res::kPropertiesControls[j].text << "'";
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget);
                button && (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))) {
                EXPECT_GE(r.width(), button->sizeHint().width()) << c.text << " is cut off";
            }
            // Only labels too low for two lines are measured, since a taller one may wrap its
            // text. With a line spacing of 16, a label 20 high must fit its text on one line,
            // while one 32 high isn't checked.
            if (auto* label = qobject_cast<QLabel*>(widget);
                label && !label->text().isEmpty() && r.height() < 2 * label->fontMetrics().lineSpacing()) {
                EXPECT_GE(r.width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << c.text << " is cut off";
            }
        }
        Click(w, res::IDCANCEL);
    });
    Run();
}

TEST_F(PropertiesDialogTest, AnyUserChangeEnablesApply) {
    struct Case {
        const char* what;
        std::function<void(QWidget*)> act;
    };
    // The last case changes no value: a click on the button already checked still counts as a user
    // action and must enable Apply.
    const Case cases[] = {
        {"type in the folder", [](QWidget* w) { QTest::keyClicks(Edit(w, res::IDC_FOLDER), "x"); }},
        {"type in the hours", [](QWidget* w) { QTest::keyClicks(Edit(w, res::IDC_HOUR), "1"); }},
        {"tick the auto run box", [](QWidget* w) { Click(w, res::IDC_AUTORUN); }},
        {"click the layout already selected", [](QWidget* w) { Click(w, res::IDC_LAYOUT_FIT); }},
    };
    // The same dialog object is opened anew for each case and cancelled at the end, so the check
    // before each action also shows that Apply is off again after an earlier run had enabled it.
    for (const auto& c : cases) {
        ModalDriver run;
        // Capturing c by reference is fine because DoModal returns before the loop moves on.
        run.Then(kDialog, [&c](QWidget* w) {
            ASSERT_FALSE(Button(w, res::IDC_APPLY)->isEnabled());
            c.act(w);
            EXPECT_TRUE(Button(w, res::IDC_APPLY)->isEnabled()) << c.what;
            Click(w, res::IDCANCEL);
        });
        run.Start();
        dialog.DoModal();
    }
    driver.Start();
}

TEST_F(PropertiesDialogTest, LayoutButtonsAreOneGroupAndMapToTheirPositions) {
    driver.Then(kDialog, [](QWidget* w) {
        // Starts from Fit, so checking Tile must also clear Fit. After OK the choice is read back
        // as a position, and m_Layout goes from 2 to 1.
        Click(w, res::IDC_LAYOUT_TILE);
        EXPECT_TRUE(Button(w, res::IDC_LAYOUT_TILE)->isChecked());
        EXPECT_FALSE(Button(w, res::IDC_LAYOUT_FIT)->isChecked());
        EXPECT_FALSE(Button(w, res::IDC_LAYOUT_CENTER)->isChecked());
        Click(w, res::IDOK);
    });
    EXPECT_EQ(Run(), kIdOk);
    EXPECT_EQ(dialog.m_Layout, 1) << "Tile has the lowest id and stands for 1";
}

TEST_F(PropertiesDialogTest, OutOfRangeMinutesAreRefusedWithTheMessageAndTheFieldSelected) {
    QString message, caption;
    driver
        .Then(kDialog,
              [](QWidget* w) {
                  // 61 is just past the upper limit of 60. With the hours wrong too, a second
                  // message box would keep the last step waiting until the driver times out, so
                  // the test also shows that checking stops at the first bad field.
                  Retype(w, res::IDC_MINUTE, "61");
                  Retype(w, res::IDC_HOUR, "25");  // read after the minutes: never reported
                  Click(w, res::IDOK);             // the message box opens inside this click
              })
        .Then(kBox,
              [&](QWidget* box) {
                  message = qobject_cast<QMessageBox*>(box)->text();
                  caption = box->windowTitle();
                  // Return presses the box's default button. Only then does the click on OK in the
                  // step before return.
                  QTest::keyClick(box, Qt::Key_Return);
              })
        .Then(kDialog, [](QWidget* w) {
            // The hours were typed last and OK was clicked after that, so focus in the minutes can
            // only come from the refusal. The selected text lets the user type over the bad value
            // at once.
            QLineEdit* minutes = Edit(w, res::IDC_MINUTE);
            EXPECT_EQ(QApplication::focusWidget(), minutes);
            EXPECT_EQ(minutes->selectedText(), "61");
            EXPECT_TRUE(w->isVisible()) << "the dialog stays open";
            Click(w, res::IDCANCEL);
        });
    EXPECT_EQ(Run(), kIdCancel);
    EXPECT_EQ(message, "Please enter an integer between 0 and 60.");
    EXPECT_EQ(caption, "murello");
    EXPECT_TRUE(owner.applied.empty());
}

TEST_F(PropertiesDialogTest, TextThatIsNoNumberIsRefused) {
    // A sign that makes it negative, no text at all, and digits followed by a letter. All three
    // get the message about a positive integer, not the one about the range.
    for (const char* text : {"-1", "", "7x"}) {
        QString message;
        ModalDriver run;
        run.Then(kDialog,
                 [text](QWidget* w) {
                     Retype(w, res::IDC_SECONDS, text);
                     Click(w, res::IDC_APPLY);
                 })
            .Then(kBox,
                  [&](QWidget* box) {
                      message = qobject_cast<QMessageBox*>(box)->text();
                      QTest::keyClick(box, Qt::Key_Return);
                  })
            .Then(kDialog, [](QWidget* w) {
                EXPECT_TRUE(Button(w, res::IDC_APPLY)->isEnabled()) << "a failed Apply leaves it enabled";
                EXPECT_EQ(QApplication::focusWidget(), Edit(w, res::IDC_SECONDS));
                // Escape is sent to the dialog itself and must end it like Cancel, without
                // checking the bad field again; another message box would leave DoModal waiting.
                QTest::keyClick(w, Qt::Key_Escape);
            });
        run.Start();
        EXPECT_EQ(dialog.DoModal(), kIdCancel) << text;
        EXPECT_EQ(message, "Please enter a positive integer.") << text;
    }
    // Checked once after the loop: none of the three refused Applies reached the owner.
    EXPECT_TRUE(owner.applied.empty());
    driver.Start();
}

TEST_F(PropertiesDialogTest, ApplyHandsOverAndStaysOpenThenCancelKeepsIt) {
    driver.Then(kDialog, [](QWidget* w) {
        // Blanks around the number and a leading plus are accepted, so " +7 " arrives at the owner
        // as 7.
        Retype(w, res::IDC_HOUR, " +7 ");
        Retype(w, res::IDC_FOLDER, "/other/place");
        Click(w, res::IDC_APPLY);
        // The hand-over happens within the click, so the state can be checked right after it.
        EXPECT_FALSE(Button(w, res::IDC_APPLY)->isEnabled());
        EXPECT_TRUE(w->isVisible());
        Click(w, res::IDCANCEL);
    });
    EXPECT_EQ(Run(), kIdCancel);
    // Exactly one entry: Apply handed the values over once, and Cancel didn't hand over anything
    // more. The untouched layout arrives as 2, showing that the whole set is passed and not just
    // the edited fields.
    ASSERT_EQ(owner.applied.size(), 1u);
    EXPECT_EQ(owner.applied[0].hour, 7u);
    EXPECT_EQ(owner.applied[0].startPath, "/other/place");
    EXPECT_EQ(owner.applied[0].layout, 2);
}

TEST_F(PropertiesDialogTest, EnterIsOkAndStoredOddValuesComeBackNormalised) {
    // Neither value fits its control: no layout button stands for 7, and the auto run box isn't
    // ticked by 5. Opening must cope with both and leave the buttons unchecked.
    dialog.m_Layout = 7;
    dialog.m_AutoRun = 5;
    driver.Then(kDialog, [](QWidget* w) {
        for (int id :
             {res::IDC_LAYOUT_CENTER, res::IDC_LAYOUT_TILE, res::IDC_LAYOUT_FIT, res::IDC_LAYOUT_WORKAREA,
              res::IDC_LAYOUT_FILL, res::IDC_LAYOUT_STRETCH, res::IDC_LAYOUT_SPAN}) {
            EXPECT_FALSE(Button(w, id)->isChecked()) << id;
        }
        EXPECT_FALSE(Button(w, res::IDC_AUTORUN)->isChecked());
        // Return is typed in an edit, not on a button, to show that it triggers OK from there.
        QTest::keyClick(Edit(w, res::IDC_MINUTE), Qt::Key_Return);
    });
    EXPECT_EQ(Run(), kIdOk);
    // With no button checked, OK stores -1 for the layout instead of keeping the 7, and the
    // unticked box stores 0 instead of the 5.
    EXPECT_EQ(dialog.m_Layout, -1);
    EXPECT_EQ(dialog.m_AutoRun, 0);
}

TEST_F(PropertiesDialogTest, FolderBrowserCancelledChangesNothing) {
    // This click opens the browser and returns only once it is closed, so the next step runs
    // nested inside this one.
    driver.Then(kDialog, [](QWidget* w) { Click(w, res::IDC_BROWSE); })
        .Then(QStringLiteral("folderBrowser"),
              [](QWidget* browser) {
                  EXPECT_EQ(browser->windowTitle(), "Choose wallpaper's folder and press OK button");
                  qobject_cast<QFileDialog*>(browser)->reject();
              })
        .Then(kDialog, [](QWidget* w) {
            EXPECT_EQ(Edit(w, res::IDC_FOLDER)->text(), "/pictures/holiday");
            // Coming back without a folder isn't a change by the user, so Apply stays off. OK then
            // stores the path the dialog was opened with.
            EXPECT_FALSE(Button(w, res::IDC_APPLY)->isEnabled());
            Click(w, res::IDOK);
        });
    EXPECT_EQ(Run(), kIdOk);
    EXPECT_EQ(dialog.m_StartPath, "/pictures/holiday");
}

TEST_F(PropertiesDialogTest, FolderBrowserAcceptedShowsTheChosenFolder) {
    // Declared outside the steps because the directory is deleted with this object, and it has to
    // exist while the browser is open. The blank in the folder name shows that such a path comes
    // through whole.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("Ferien Bilder"));
    const QString chosen = root.path() + "/Ferien Bilder";
    driver.Then(kDialog, [](QWidget* w) { Click(w, res::IDC_BROWSE); })
        .Then(QStringLiteral("folderBrowser"),
              [&](QWidget* browser) {
                  // As a user would: type the folder's path into the name field and press Enter.
                  auto* name = browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  // The field is found by the object name it has in Qt's own file dialog, so the
                  // browser must not be the desktop's native one. A failed ASSERT leaves only this
                  // step, not the test.
                  ASSERT_NE(name, nullptr);
                  name->setFocus();
                  QTest::keyClicks(name, chosen);
                  QTest::keyClick(name, Qt::Key_Return);
              })
        .Then(kDialog, [&](QWidget* w) {
            EXPECT_EQ(Edit(w, res::IDC_FOLDER)->text(), chosen);
            Click(w, res::IDOK);
        });
    EXPECT_EQ(Run(), kIdOk);
    EXPECT_EQ(QString::fromStdString(dialog.m_StartPath), chosen);
}

TEST_F(PropertiesDialogTest, FolderBrowserOpensAtTheFolderInTheEditField) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("Typed"));
    // Both sides are compared as canonical paths, because the temporary directory may be reached
    // through a symbolic link and the browser may report it differently.
    const QString typed = QDir(root.path() + "/Typed").canonicalPath();
    driver
        .Then(kDialog,
              [&](QWidget* w) {
                  // Differs from the stored /pictures/holiday, so the browser can only open here
                  // if Browse reads the edit's current text and not m_StartPath.
                  Edit(w, res::IDC_FOLDER)->setText(typed);
                  Click(w, res::IDC_BROWSE);
              })
        .Then(QStringLiteral("folderBrowser"),
              [&](QWidget* browser) {
                  auto* files = qobject_cast<QFileDialog*>(browser);
                  EXPECT_EQ(QDir(files->directory()).canonicalPath(), typed);
                  files->reject();
              })
        .Then(kDialog, [](QWidget* w) { Click(w, res::IDCANCEL); });
    EXPECT_EQ(Run(), kIdCancel);
}

}  // namespace
}  // namespace murello
