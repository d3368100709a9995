#include "platform/linux/qt/ProfileWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <ostream>
#include <utility>

namespace murello::linuxqt {

namespace {

// The folder itself, or the nearest one above it that is there.
QString NearestExisting(const QString& folder) {
    QString dir = QDir::cleanPath(folder);
    while (!QFileInfo(dir).isDir()) {
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir) {
            break;
        }
        dir = parent;
    }
    return dir;
}

}  // namespace

ProfileWatcher::ProfileWatcher(linuxprofile::ProfileFileHive& hive, std::function<void()> changed,
                               std::ostream& diagnostics, int settleMs)
    : hive_(hive), path_(hive.Path()), changed_(std::move(changed)), diagnostics_(diagnostics) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &ProfileWatcher::Settled);
    // The file is replaced by a rename (ours and most editors'), which a watch on the file alone loses:
    // the folder is watched as well, and the file again after each change.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        fileTouched_ = true;
        settle_.start();
    });
    // A folder on the way that appears is watched at once, so that what is made in it next is seen.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        Rearm();
        settle_.start();
    });
    Rearm();
}

void ProfileWatcher::Rearm() {
    const QString file = QString::fromStdString(path_);
    const QFileInfo info(file);
    QStringList wanted{NearestExisting(info.absolutePath())};
    if (info.exists()) {
        wanted << file;
    }
    // A profile kept as a link: the folder where it really lives changes too.
    if (info.isSymLink()) {
        const QFileInfo target(info.symLinkTarget());
        wanted << NearestExisting(target.absolutePath());
        if (target.exists()) {
            wanted << target.absoluteFilePath();
        }
    }
    // Each time afresh: a file replaced by a rename is a new file, and a watch on the old one sees no
    // more of it; a folder above the profile's is given up once the profile's own is there.
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    QStringList gone;
    for (const QString& dir : watcher_.directories()) {
        if (!wanted.contains(dir)) {
            gone << dir;
        }
    }
    if (!gone.isEmpty()) {
        watcher_.removePaths(gone);
    }
    for (const QString& p : wanted) {
        if (!watcher_.files().contains(p) && !watcher_.directories().contains(p) && QFileInfo::exists(p)) {
            watcher_.addPath(p);
        }
    }
}

void ProfileWatcher::Settled() {
    Rearm();
    // Written in place within the same tick of the clock, the file may look as it did: read it again.
    if (std::exchange(fileTouched_, false)) {
        hive_.Forget();
    }
    std::string why;
    if (!hive_.Readable(&why)) {
        if (!toldUnreadable_) {
            toldUnreadable_ = true;
            diagnostics_ << "murello: the profile " << path_ << " was changed but it " << why
                         << "; the settings in force stay" << std::endl;
        }
        return;
    }
    toldUnreadable_ = false;
    if (changed_) {
        changed_();
    }
}

}  // namespace murello::linuxqt
