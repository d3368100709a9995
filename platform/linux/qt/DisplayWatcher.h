#pragma once
// Hands a change of the monitors' layout to changed() once the burst of notifications it makes has
// settled (one call for a monitor plugged in, however many events the server sends).
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/linux/desktop/X11LayoutWatch.h"

namespace murello::linuxqt {

class DisplayWatcher : public QObject {
  public:
    DisplayWatcher(std::unique_ptr<linuxdesktop::X11LayoutWatch> watch, std::function<void()> changed,
                   int settleMs = 300);

  private:
    std::unique_ptr<linuxdesktop::X11LayoutWatch> watch_;
    std::function<void()> changed_;
    QSocketNotifier notifier_;
    QTimer settle_;
};

}  // namespace murello::linuxqt
