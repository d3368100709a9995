#include "engine/Event.h"

namespace murello {

void Event::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

void Event::Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool Event::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) {
        return false;
    }
    signalled_ = false;
    return true;
}

bool Event::Poll() {
    std::lock_guard lock(mutex_);
    if (!signalled_) {
        return false;
    }
    signalled_ = false;
    return true;
}

Event& TickEvent() {
    static Event event;
    return event;
}

Event& RestartEvent() {
    static Event event;
    return event;
}

}  // namespace murello
