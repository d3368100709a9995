#pragma once
// A watch on the picture folder while it has nothing to show: tells the walk when it is worth walking
// again, so that an empty tree is not listed over and over, and wakes the walk when it is, so that the
// walk need not look every second.
#include <functional>

namespace murello {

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

}  // namespace murello
