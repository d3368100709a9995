/*
 * Counts timer ticks against an interval worked out again from the settings on each call, so a
 * changed setting counts from the next tick.
 */
#include "shell/IntervalTimer.h"

namespace murello {

std::uint32_t IntervalSeconds(std::int32_t hour, std::int32_t minute, std::int32_t seconds) {
    // Unsigned arithmetic gives the wrap-around the signed computation would have, without its UB.
    const auto h = static_cast<std::uint32_t>(hour);
    const auto m = static_cast<std::uint32_t>(minute);
    const auto s = static_cast<std::uint32_t>(seconds);
    return (h * 60u + m) * 60u + s;
}

bool IntervalTimer::Count(unsigned timerId, std::int32_t hour, std::int32_t minute, std::int32_t seconds) {
    if (timerId != m_nTimerId) {
        return false;
    }
    ++m_nElapsedSeconds;
    const std::uint64_t interval = IntervalSeconds(hour, minute, seconds);
    // With >= an interval cut below the current count fires at once, and an interval of 0 fires on
    // each tick.
    if (m_nElapsedSeconds >= interval) {
        m_nElapsedSeconds = 0;
        return true;
    }
    return false;
}

}  // namespace murello
