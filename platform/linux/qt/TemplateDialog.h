#pragma once
// A dialog laid out after one of the shared dialog templates: the same controls, texts, ids, tab order
// and proportions. It is the DialogControls of the core dialog that runs on it, and hands every control
// notification (BN_CLICKED, EN_CHANGE, Escape as IDCANCEL, Enter as IDOK) to that dialog.
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/qt/DialogUnits.h"
#include "ports/DialogControls.h"
#include "res/Resources.h"

class QAbstractButton;

namespace murello::linuxqt {

class TemplateDialog : public QDialog, public DialogControls {
    Q_OBJECT
  public:
    using Notify = std::function<void(int id, int code)>;

    explicit TemplateDialog(const res::DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~TemplateDialog() override;

    void SetNotify(Notify notify) { notify_ = std::move(notify); }

    // The widget of a control id (nullptr when there is none); tests and the host use it.
    QWidget* Control(int id) const;
    // The widgets of the template, in template order (statics included), for tests.
    const std::vector<QWidget*>& Widgets() const { return widgets_; }

    // Keyboard focus to the first control with a tab stop (now, and again when the dialog shows).
    void FocusFirstTabStop();
    // Centred on the primary screen's work area.
    void CentreOnWorkArea();

    // DialogControls
    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override;
    int GetCheck(int id) override;
    void SetCheck(int id, int state) override;
    void Enable(int id, bool enabled) override;
    void FocusAndSelectAll(int id) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
    void EndDialog(int result) override;

    // Escape, the close box and Alt+F4 reach the core dialog as IDCANCEL; it decides to end.
    void reject() override;
    // Enter (the default button) reaches it as IDOK.
    void accept() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* MakeControl(const res::ControlTemplate& control);
    void Emit(int id, int code);
    void ClickedRadio(QAbstractButton* clicked);
    void WidenClippedTexts();

    const res::DialogTemplate& template_;
    BaseUnits units_;
    Notify notify_;
    std::map<int, QWidget*> byId_;
    std::vector<QWidget*> widgets_;
    std::vector<QWidget*> tabStops_;
    bool ending_ = false;
    bool focusFirstOnShow_ = false;
};

}  // namespace murello::linuxqt
