#pragma once
// The automatic pause: a timed change that falls due while a full-screen window is shown or the
// computer runs on its battery (each only when its option is on) waits, and is made once neither holds.
// The frame asks when a change falls due, at each tick while one waits, and when the platform says a
// condition changed; nothing is watched while both options are off.
#include <functional>
#include <string>
#include <string_view>

#include "ports/PauseConditions.h"

namespace murello {

// Why a change waits, said in the tip.
inline constexpr std::string_view kWaitingFullScreen = "Waiting: full screen";
inline constexpr std::string_view kWaitingOnBattery = "Waiting: on battery";
inline constexpr std::string_view kWaitingBoth = "Waiting: full screen, on battery";

class AutoPause {
  public:
    // conditions: null where the platform has none (then nothing ever holds).
    explicit AutoPause(PauseConditions* conditions) : conditions_(conditions) {}
    ~AutoPause();
    AutoPause(const AutoPause&) = delete;
    AutoPause& operator=(const AutoPause&) = delete;

    // The options in force. changed reaches the frame when the platform saw a condition change.
    void Configure(bool fullScreen, bool battery, std::function<void()> changed);

    // A change fell due. True: a condition holds, the change now waits.
    bool HoldDue();
    bool Waiting() const { return waiting_; }
    // While a change waits: looks again; true when none holds any more (the change may go, and no
    // longer waits).
    bool Release();
    // The change was made otherwise (Next): nothing waits.
    void Drop();
    // Why the change waits ("Waiting: ..."); empty when nothing waits.
    std::string_view Reason() const;

  private:
    // What holds now, of what is asked for.
    void Look();

    PauseConditions* conditions_;
    bool fullScreen_ = false;
    bool battery_ = false;
    bool waiting_ = false;
    bool heldByFullScreen_ = false;
    bool heldByBattery_ = false;
};

}  // namespace murello
