#pragma once
// A watch on the picture folder while it has nothing to show: tells the walk when it is worth walking
// again, so that an empty tree is not listed over and over, and wakes the walk when it is, so that the
// walk need not look every second.
#include <functional>
#include <memory>
#include <string>

namespace murello {

// Asked (Changed, CoversTree) and ended by the thread that made it through FolderWatcher; only the wake
// runs on the watch's own thread.
class FolderWatch {
  public:
    // Ends the watch: once it returns, the wake given at its start is not called again.
    virtual ~FolderWatch() = default;
    // Whether something was made, moved in, written or removed under the folder since the watch began or
    // since the last call that said so (also true once the watch itself failed). Never waits.
    virtual bool Changed() = 0;
    // Whether the watch sees everything the walk would list (every subfolder watched, none reached
    // through a link, none on a network file system whose changes from elsewhere go unreported). Only a
    // watch that does not is backed by the walk's slower re-walk.
    virtual bool CoversTree() const { return false; }
};

// Called from the watch's own thread each time Changed() has become true; it must not wait.
using FolderWatchWake = std::function<void()>;

// The platform's way of watching a folder, asked by the worker thread (a walk that found nothing to
// show); workers of two folders may ask at once. A watch is used and ended by the thread that asked.
class FolderWatcher {
  public:
    virtual ~FolderWatcher() = default;
    // A watch on folder, with its subfolders when asked, calling wake as FolderWatchWake says; null when
    // the folder cannot be watched (not there, not a folder, no watch to be had).
    virtual std::unique_ptr<FolderWatch> Watch(const std::string& folder, bool subfolders,
                                               FolderWatchWake wake) = 0;
};

}  // namespace murello
