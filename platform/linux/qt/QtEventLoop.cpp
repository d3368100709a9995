#include "platform/linux/qt/QtEventLoop.h"

#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace murello::qtui {

namespace {

std::atomic<FrameEvents*> g_exitingEvents{nullptr};
std::thread::id g_uiThread;

extern "C" void EndSessionOnExit() {
    FrameEvents* events = g_exitingEvents.exchange(nullptr);
    if (events != nullptr && std::this_thread::get_id() == g_uiThread) {
        events->OnEndSession();
    }
}

// Arms the exit hook while the loop runs; registered after the process-wide events exist, so it runs
// before their destructors.
class EndSessionOnExitHook {
  public:
    explicit EndSessionOnExitHook(FrameEvents* events) {
        static const bool registered = std::atexit(EndSessionOnExit) == 0;
        if (registered && events != nullptr) {
            g_uiThread = std::this_thread::get_id();
            g_exitingEvents = events;
        }
    }
    ~EndSessionOnExitHook() { g_exitingEvents = nullptr; }
    EndSessionOnExitHook(const EndSessionOnExitHook&) = delete;
    EndSessionOnExitHook& operator=(const EndSessionOnExitHook&) = delete;
};

}  // namespace

QtEventLoop::QtEventLoop(QtUiHost& ui, QtTrayIcon& tray, TerminationSignals& termination)
    : ui_(ui), tray_(tray), termination_(termination), tips_([this](const std::string& text) {
          if (events_ != nullptr) {
              events_->OnTrayTip(text);
          }
      }) {}

QtEventLoop::~QtEventLoop() {
    Connect(nullptr);
}

void QtEventLoop::Connect(FrameEvents* events) {
    events_ = events;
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
    const EndSessionOnExitHook hook(events_);
    return QApplication::exec();
}

}  // namespace murello::qtui
