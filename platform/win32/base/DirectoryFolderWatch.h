#pragma once
// The picture folder watched through ReadDirectoryChangesW: one handle on the folder, its whole tree
// when asked (the system's own bound: one watch however deep). A thread of its own sleeps until the
// system reports something (or the watch is ended), then calls the wake.
#include <cstddef>
#include <memory>
#include <string>

#include "ports/FolderWatch.h"

namespace murello::win32 {

// Null when the folder cannot be opened (not there, not a folder): the walk looks again every second.
// A folder that opens but cannot be watched (a share that takes no change requests) gives a watch that
// never reports, so the walk's slower re-walk finds what comes. maxFolders bounds the subfolders gone
// through to tell whether the watch covers the tree (and opened under Wine: see the source).
std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, bool subfolders,
                                         FolderWatchWake wake = {}, std::size_t maxFolders = 8192);

// WatchFolder as the composition hands it to the worker.
class DirectoryFolderWatcher final : public FolderWatcher {
  public:
    std::unique_ptr<FolderWatch> Watch(const std::string& folder, bool subfolders,
                                       FolderWatchWake wake) override {
        return WatchFolder(folder, subfolders, std::move(wake));
    }
};

}  // namespace murello::win32
