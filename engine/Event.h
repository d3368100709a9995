#pragma once
// An auto-reset event: a set event stays set until one wait succeeds, and that wait resets it. At most
// one pending set is remembered; each set releases one waiter.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace murello {

class Event {
  public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    // Clears a pending set without waiting.
    void Reset();
    // Zero time-out wait; true when the event was set (and is now reset).
    bool Poll();

    // Waits, without time limit or up to timeout, also ended by a stop request on stop. They give true
    // only when they took the set; a waiter that is being stopped never takes it, so the set stays for
    // the waiter that goes on. A stop request alone does not wake them: the one who requests it calls
    // WakeAll() after it.
    bool Wait(std::stop_token stop);
    bool WaitFor(std::chrono::milliseconds timeout, std::stop_token stop);
    // The timed wait, also ended (taking no set) once `until` gives true. It is asked under the event's
    // lock whenever the waiter wakes, so whoever makes it true calls WakeAll() after; it must not wait.
    bool WaitFor(std::chrono::milliseconds timeout, std::stop_token stop, const std::function<bool()>& until);
    // Wakes every waiter to look at its stop token again; takes and gives no set.
    void WakeAll();

  private:
    bool TakeUnlessStopped(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

// The process-wide tick shared by the interval timer, the settings and the worker. A restart reaches its
// worker by that worker's own stop token, so no process-wide restart event is needed.
Event& TickEvent();

}  // namespace murello
