#pragma once
// What may hold a timed change back by itself: a full-screen window in front, or the computer running
// on its battery. Used on the user-interface thread only.
#include <functional>

namespace murello {

class PauseConditions {
  public:
    virtual ~PauseConditions() = default;
    // Watches what is asked for, and only that: with both false nothing is watched (no connection, no
    // wake-up). changed is called on the user-interface thread, from the event loop and never from
    // within Watch, when a watched condition may have changed; an empty one calls nothing.
    virtual void Watch(bool fullScreen, bool battery, std::function<void()> changed) = 0;
    // The condition as it is now known. A platform that cannot be told of a change (it can only ask)
    // asks here: this is called when a change falls due and at each tick while one waits, never more.
    virtual bool FullScreenShown() = 0;
    virtual bool OnBattery() = 0;
};

}  // namespace murello
