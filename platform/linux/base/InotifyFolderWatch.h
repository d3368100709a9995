#pragma once
// The picture folder watched through inotify: a watch on the folder and, when asked, on each of its
// subfolders (links not followed), up to maxFolders; beyond that only the folder itself and the ones
// found so far are watched, and the walk's slower re-walk finds the rest. A thread of its own sleeps in
// poll() until the kernel reports something, then calls the wake.
#include <cstddef>
#include <memory>
#include <string>

#include "ports/FolderWatch.h"

namespace murello::linuxbase {

// Null when the folder cannot be watched (not there, no inotify).
std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, bool subfolders,
                                         FolderWatchWake wake = {}, std::size_t maxFolders = 8192);

// WatchFolder as the composition hands it to the worker.
class InotifyFolderWatcher final : public FolderWatcher {
  public:
    std::unique_ptr<FolderWatch> Watch(const std::string& folder, bool subfolders,
                                       FolderWatchWake wake) override {
        return WatchFolder(folder, subfolders, std::move(wake));
    }
};

}  // namespace murello::linuxbase
