#pragma once
#include <string>

namespace murello {

// Carries a tray tip from the worker to the user-interface thread. Queued: the worker never calls a
// window or widget. Any thread may post (the workers do, two at once for a short while after a change of
// folder). A tip posted after the frame is gone is dropped.
class TipSink {
  public:
    virtual ~TipSink() = default;
    virtual void PostTip(const std::string& text) = 0;
};

}  // namespace murello
