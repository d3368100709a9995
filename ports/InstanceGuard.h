#pragma once

namespace murello {

// The single-instance rule. Win32: a top-level window titled "Hide" exists. Linux: a per-user lock.
// Asked once, at start, on the thread that becomes the user-interface thread.
class InstanceGuard {
  public:
    virtual ~InstanceGuard() = default;
    // True when another instance already runs; this one must then end at once, silently.
    virtual bool AnotherInstanceRuns() = 0;
};

}  // namespace murello
