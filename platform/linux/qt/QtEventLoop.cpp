/*
 * Binds one FrameEvents to the timers, tray, termination signals and tips. Connect swaps the
 * target, and Run hands it to the exit guard once as it starts, so Connect has to come first.
 */
#include "platform/linux/qt/QtEventLoop.h"

#include <QApplication>

#include "platform/linux/qt/ToolkitExit.h"

namespace murello::linuxqt {

QtEventLoop::QtEventLoop(QtUiHost& ui, QtTrayIcon& tray, TerminationSignals& termination)
    : ui_(ui), tray_(tray), termination_(termination), tips_([this](const std::string& text) {
          if (events_ != nullptr) {
              events_->OnTrayTip(text);
          }
      }) {}

QtEventLoop::~QtEventLoop() {
    // The handlers hold a bare FrameEvents pointer inside objects this class only refers to, so
    // they are cleared here.
    Connect(nullptr);
}

void QtEventLoop::Connect(FrameEvents* events) {
    events_ = events;
    // Without this a second Connect would leave the old target receiving signals too; before the
    // first one the connection is empty and nothing happens.
    QObject::disconnect(terminationConnection_);
    if (events == nullptr) {
        ui_.SetTimerHandler(nullptr);
        tray_.SetHandlers(nullptr, nullptr);
        return;
    }
    ui_.SetTimerHandler([events](unsigned id) { events->OnTimer(id); });
    tray_.SetHandlers([events](unsigned id, long message) { events->OnTrayNotify(id, message); },
                      [events](int command) { events->OnCommand(command); });
    // SIGTERM, SIGINT, SIGHUP: stopped cleanly, nobody asked, backup kept. A session manager that ends
    // the session quits the loop; Run's caller stops cleanly then.
    terminationConnection_ = QObject::connect(&termination_, &TerminationSignals::terminationRequested,
                                              &termination_, [events](int) { events->OnEndSession(); });
}

int QtEventLoop::Run() {
    ToolkitExitGuard::SetSession(events_);
    const int status = QApplication::exec();
    ToolkitExitGuard::SetSession(nullptr);
    return status;
}

}  // namespace murello::linuxqt
