#pragma once
// An auto-reset event: a set event stays set until one wait succeeds, and that wait resets it. At most
// one pending set is remembered; each set releases one waiter.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace murello {

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    // Clears a pending set without waiting.
    void Reset();
    // Waits without time limit.
    void Wait();
    // Waits up to timeout; true when the event was set (and is now reset).
    bool WaitFor(std::chrono::milliseconds timeout);
    // Zero time-out wait.
    bool Poll();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

// The process-wide events shared by the interval timer, the settings and the worker.
Event& TickEvent();
Event& RestartEvent();

}  // namespace murello
