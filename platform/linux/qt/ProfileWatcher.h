#pragma once
// Watches the profile file for changes made outside the program (an editor, a script, a synced dotfile)
// and, once the changes have settled, hands a readable file to changed(). A file that is gone or cannot
// be taken up is left alone, with one line on diagnostics until it can be again; the settings in force
// stay. The program's own writes come here too: the core finds nothing new in them. Folders on the way
// to the profile that are not there yet (a first start) are waited for from the nearest one that is.
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/linux/profile/ProfileFileHive.h"

namespace murello::linuxqt {

class ProfileWatcher : public QObject {
    Q_OBJECT
  public:
    ProfileWatcher(linuxprofile::ProfileFileHive& hive, std::function<void()> changed,
                   std::ostream& diagnostics, int settleMs = 300);

  private:
    void Rearm();
    void Settled();

    linuxprofile::ProfileFileHive& hive_;
    std::string path_;
    std::function<void()> changed_;
    std::ostream& diagnostics_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    bool fileTouched_ = false;  // the file itself was written since the last settle
    bool toldUnreadable_ = false;
};

}  // namespace murello::linuxqt
