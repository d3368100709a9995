#pragma once
// A watch on the picture folder while it has nothing to show: tells the walk when it is worth walking
// again, so that an empty tree is not listed over and over.
namespace murello {

class FolderWatch {
  public:
    virtual ~FolderWatch() = default;
    // Whether something was made, moved in, written or removed under the folder since the watch began or
    // since the last call that said so. Never waits.
    virtual bool Changed() = 0;
};

}  // namespace murello
