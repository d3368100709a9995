#include "engine/Event.h"

#include <algorithm>
#include <new>

namespace murello {

namespace {

// How often a waiter looks at its stop token. The library's own stop-token waits register a callback,
// and taking one away again can hang where the library has no futex to wait on (GCC 12's std::stop_token
// on Windows loses a wake-up now and then: a worker stopped for a new folder, or at Exit, never ended);
// looking every few milliseconds needs no callback.
constexpr std::chrono::milliseconds kStopCheck{20};

}  // namespace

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

bool Event::Wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!signalled_ && !stop.stop_requested()) {
        cv_.wait_for(lock, kStopCheck);
    }
    return TakeUnlessStopped(stop);
}

bool Event::WaitFor(std::chrono::milliseconds timeout, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!signalled_ && !stop.stop_requested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            break;
        }
        cv_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(end - now, kStopCheck));
    }
    return TakeUnlessStopped(stop);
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
