#include "engine/Event.h"

#include <new>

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

bool Event::Poll() {
    std::lock_guard lock(mutex_);
    if (!signalled_) {
        return false;
    }
    signalled_ = false;
    return true;
}

// Called with mutex_ held after a wait ended.
bool Event::TakeUnlessStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        if (signalled_) {
            // The notification that woke us may have been meant for another waiter: pass it on.
            cv_.notify_one();
        }
        return false;
    }
    if (!signalled_) {
        return false;
    }
    signalled_ = false;
    return true;
}

// No stop callback: GCC 12's std::stop_callback on Windows sometimes never returns from its removal (no
// futex to wait on), and the worker being joined hung. Whoever stops a waiter wakes it with WakeAll().
bool Event::Wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this, &stop] { return signalled_ || stop.stop_requested(); });
    return TakeUnlessStopped(stop);
}

bool Event::WaitFor(std::chrono::milliseconds timeout, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [this, &stop] { return signalled_ || stop.stop_requested(); });
    return TakeUnlessStopped(stop);
}

bool Event::WaitFor(std::chrono::milliseconds timeout, std::stop_token stop,
                    const std::function<bool()>& until) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout,
                 [this, &stop, &until] { return signalled_ || stop.stop_requested() || until(); });
    return TakeUnlessStopped(stop);
}

void Event::WakeAll() {
    // Taken so that a waiter between its check and its wait cannot miss the wake.
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

// The process-wide tick lives until the process ends and is never destroyed: a worker may still be
// waiting on it when exit() runs the static destructors (the toolkit exits that way when its display
// goes), and destroying a condition variable with a waiter is undefined (it hangs here).
Event& TickEvent() {
    alignas(Event) static unsigned char storage[sizeof(Event)];
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): placement into static storage, never freed on purpose
    static Event* const event = ::new (static_cast<void*>(storage)) Event();
    return *event;
}

}  // namespace murello
