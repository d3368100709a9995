#include "platform/linux/qt/ProfileWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <ostream>

#include "platform/linux/profile/ProfileFileHive.h"

namespace murello::qtui {

ProfileWatcher::ProfileWatcher(std::string path, std::function<void()> changed, std::ostream& diagnostics,
                               int settleMs)
    : path_(std::move(path)), changed_(std::move(changed)), diagnostics_(diagnostics) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &ProfileWatcher::Settled);
    // The file is replaced by a rename (ours and most editors'), which a watch on the file alone loses:
    // the folder is watched as well, and the file again after each change.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    Rearm();
}

void ProfileWatcher::Rearm() {
    const QString file = QString::fromStdString(path_);
    const QFileInfo info(file);
    QStringList wanted{info.absolutePath()};
    if (info.exists()) {
        wanted << file;
    }
    // A profile kept as a link: the folder where it really lives changes too.
    if (info.isSymLink()) {
        const QFileInfo target(info.symLinkTarget());
        wanted << target.absolutePath();
        if (target.exists()) {
            wanted << target.absoluteFilePath();
        }
    }
    // Each time afresh: a file replaced by a rename is a new file, and a watch on the old one sees no
    // more of it.
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    for (const QString& p : wanted) {
        if (!watcher_.files().contains(p) && !watcher_.directories().contains(p) && QFileInfo::exists(p)) {
            watcher_.addPath(p);
        }
    }
}

void ProfileWatcher::Settled() {
    Rearm();
    std::string why;
    if (!ProfileFileReadable(path_, &why)) {
        if (!toldUnreadable_) {
            toldUnreadable_ = true;
            diagnostics_ << "murello: the profile " << path_ << " was changed but " << why
                         << "; the settings in force stay" << std::endl;
        }
        return;
    }
    toldUnreadable_ = false;
    if (changed_) {
        changed_();
    }
}

}  // namespace murello::qtui
