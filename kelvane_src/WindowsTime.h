// Conversions behind the Windows clocks: performance-counter ticks to
// microseconds, and the system time (100 ns ticks since 1601) to the time of
// day since 1970. Pure arithmetic, so it is checked on every platform; the
// Windows build adds the readings of the real counters.
#ifndef KELVANE_WINDOWSTIME_H
#define KELVANE_WINDOWSTIME_H

#include <cstdint>

class WindowsTime {
public:
    struct TimeOfDay {
        int64_t seconds;
        int32_t microseconds; // 0 to 999999
    };

    // Microseconds between 1601-01-01 and 1970-01-01 00:00 UTC.
    static constexpr int64_t MICROSECONDS_1601_TO_1970 = 11644473600000000LL;

    // counter x 1000000 / frequency, truncated; exact for every counter value,
    // so a high frequency cannot overflow the product. 0 for a frequency of 0.
    static int64_t microsecondsFromPerformanceCounter(int64_t counter, int64_t frequency);
    // Microseconds since 1970 from a system time in 100 ns ticks since 1601.
    static int64_t microsecondsSince1970(uint64_t fileTimeTicks);
    // Splits a system time into seconds and microseconds since 1970, the way
    // gettimeofday fills its result. Returns 0; a null result is left alone.
    static int timeOfDayFromFileTime(uint64_t fileTimeTicks, TimeOfDay* result);

#ifdef _WIN32
    // The performance counter in microseconds (no origin: only differences
    // between readings mean anything).
    static int64_t readPerformanceCounterMicroseconds();
    // The time of day from the system time. Returns 0.
    static int getTimeOfDay(TimeOfDay* result);
#endif
};

#endif
