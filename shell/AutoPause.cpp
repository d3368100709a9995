#include "shell/AutoPause.h"

namespace murello {

AutoPause::~AutoPause() {
    // The platform must not call into a frame that is gone.
    Configure(false, false, {});
}

void AutoPause::Configure(bool fullScreen, bool battery, std::function<void()> changed) {
    if (fullScreen == fullScreen_ && battery == battery_) {
        return;
    }
    fullScreen_ = fullScreen;
    battery_ = battery;
    if (conditions_ != nullptr) {
        conditions_->Watch(fullScreen, battery, (fullScreen || battery) ? std::move(changed) : nullptr);
    }
}

void AutoPause::Look() {
    // Each is asked only when its option is on: asking may cost the platform a call.
    heldByFullScreen_ = conditions_ != nullptr && fullScreen_ && conditions_->FullScreenShown();
    heldByBattery_ = conditions_ != nullptr && battery_ && conditions_->OnBattery();
}

bool AutoPause::HoldDue() {
    if (!fullScreen_ && !battery_) {
        return false;
    }
    Look();
    waiting_ = heldByFullScreen_ || heldByBattery_;
    return waiting_;
}

bool AutoPause::Release() {
    if (!waiting_) {
        return false;
    }
    Look();
    waiting_ = heldByFullScreen_ || heldByBattery_;
    return !waiting_;
}

void AutoPause::Drop() {
    waiting_ = false;
}

std::string_view AutoPause::Reason() const {
    if (!waiting_) {
        return {};
    }
    if (heldByFullScreen_ && heldByBattery_) {
        return kWaitingBoth;
    }
    return heldByFullScreen_ ? kWaitingFullScreen : kWaitingOnBattery;
}

}  // namespace murello
