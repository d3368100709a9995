#pragma once
// The Qt event loop as the program's loop: timer ticks, tray clicks and menu choices, the worker's tips,
// termination signals and the end of the session are handed to the connected FrameEvents.
#include <QMetaObject>

#include "platform/linux/qt/QtTipSink.h"
#include "platform/linux/qt/QtTrayIcon.h"
#include "platform/linux/qt/QtUiHost.h"
#include "platform/linux/qt/TerminationSignals.h"
#include "ports/EventLoop.h"

namespace murello::linuxqt {

class QtEventLoop final : public EventLoop {
  public:
    // Create it on the user-interface thread, after the QApplication.
    QtEventLoop(QtUiHost& ui, QtTrayIcon& tray, TerminationSignals& termination);
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    // The worker's tips, queued to this thread.
    TipSink& Tips() { return tips_; }

    void Connect(FrameEvents* events) override;
    // QApplication::exec(). While it runs, an exit() from inside the toolkit (the X connection broke)
    // ends the connected session cleanly first (see ToolkitExitGuard).
    int Run() override;

  private:
    QtUiHost& ui_;
    QtTrayIcon& tray_;
    TerminationSignals& termination_;
    QtTipSink tips_;
    QMetaObject::Connection terminationConnection_;
    FrameEvents* events_ = nullptr;
};

}  // namespace murello::linuxqt
