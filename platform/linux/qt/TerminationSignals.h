#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a Qt signal on the user-interface thread (a self-pipe: the
// handler only writes one byte, everything else runs in the event loop). When the loop cannot take it
// up within a second (a start-up or a call that takes long), the program ends at once. SIGPIPE is
// ignored for good.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace murello::linuxqt {

class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    // One per process. Installs the handlers; the destructor restores the defaults.
    TerminationSignals();
    ~TerminationSignals() override;

  signals:
    void terminationRequested(int signalNumber);

  private:
    void OnReadable();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace murello::linuxqt
