#pragma once
// Watches the profile file for changes made outside the program (an editor, a script, a synced dotfile)
// and, once the changes have settled, hands a readable file to changed(). A file that is gone or cannot
// be taken up is left alone, with one line on diagnostics until it can be again; the settings in force
// stay. The program's own writes come here too: the core finds nothing new in them.
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <iosfwd>
#include <string>

namespace murello::qtui {

class ProfileWatcher : public QObject {
    Q_OBJECT
  public:
    ProfileWatcher(std::string path, std::function<void()> changed, std::ostream& diagnostics,
                   int settleMs = 300);

  private:
    void Rearm();
    void Settled();

    std::string path_;
    std::function<void()> changed_;
    std::ostream& diagnostics_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    bool toldUnreadable_ = false;
};

}  // namespace murello::qtui
