#pragma once
// The user-interface services on Qt: message boxes, the two dialogs over their templates, the folder
// browser, addresses handed to the desktop, the frame's timers and the end of the message loop.
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ports/UiHost.h"

namespace murello {
class CDialog;
}

namespace murello::linuxqt {

class QtUiHost : public QObject, public UiHost {
    Q_OBJECT
  public:
    using TimerHandler = std::function<void(unsigned id)>;

    QtUiHost();
    ~QtUiHost() override;

    // Where timer ticks go (CTrayFrame::OnTimer).
    void SetTimerHandler(TimerHandler handler) { onTimer_ = std::move(handler); }

    int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
    int RunPropertiesDialog(CPropertiesDlg& dialog) override;
    int RunAboutDialog(CAboutDlg& dialog) override;
    std::optional<std::string> BrowseForFolder(const std::string& title) override;
    std::optional<std::string> BrowseForFolderFrom(const std::string& title,
                                                   const std::string& startFolder) override;
    void OpenAddress(const std::string& address) override;
    unsigned SetTimer(unsigned id, unsigned milliseconds) override;
    void KillTimer(unsigned id) override;
    void Quit() override;
    void RaiseDialogs() override;

  private:
    std::vector<QWidget*> openDialogs_;  // while RunDialog runs them, innermost last
    int RunDialog(CDialog& dialog);

    TimerHandler onTimer_;
    std::map<unsigned, std::unique_ptr<QTimer>> timers_;
};

}  // namespace murello::linuxqt
