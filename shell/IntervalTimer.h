#pragma once
// The interval timer's counting: one call per timer message; it tells when the count of ticks reaches
// the interval computed afresh from the current settings (the frame then releases the worker).
#include <cstdint>

namespace murello {

inline constexpr unsigned IDT_INTERVAL = 3359;
inline constexpr unsigned kTimerPeriodMs = 1000;

// Hour*3600 + Minute*60 + Seconds in wrapping 32-bit arithmetic, read as unsigned.
std::uint32_t IntervalSeconds(std::int32_t hour, std::int32_t minute, std::int32_t seconds);

class IntervalTimer {
  public:
    // What SetTimer returned (IDT_INTERVAL, or 0 on failure).
    void SetTimerId(unsigned id) { m_nTimerId = id; }
    unsigned TimerId() const { return m_nTimerId; }
    std::uint64_t ElapsedSeconds() const { return m_nElapsedSeconds; }
    // The count starts again (a change came from elsewhere).
    void ResetCount() { m_nElapsedSeconds = 0; }

    // True when this tick reached the interval (the count starts again).
    bool Count(unsigned timerId, std::int32_t hour, std::int32_t minute, std::int32_t seconds);

  private:
    unsigned m_nTimerId = 0;
    std::uint64_t m_nElapsedSeconds = 0;
};

}  // namespace murello
