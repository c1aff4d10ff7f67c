/*
 * Tests two pure conversions on Windows time values. A performance-counter reading and its
 * frequency become whole microseconds, and a count of 100 ns ticks since 1601 becomes seconds and
 * microseconds since 1970. The cases cover truncation, products too large for 64 bits, a zero
 * frequency, times before 1970, and second counts past 32 bits.
 */
#include "WindowsTime.h"

#include <gtest/gtest.h>

namespace {

// The 100 ns ticks from 1601 to 1970; the conversion maps this value to zero.
constexpr uint64_t TICKS_AT_1970 = 116444736000000000ULL;

TEST(WindowsTime, PerformanceCounterBecomesMicrosecondsWithoutOverflow)
{
    // Results are truncated: 35795 × 10^6 / 3579545 is 9999.99, which gives 9999. At 30 days,
    // counter × 10^6 = 2.592 × 10^19 exceeds the int64 range, yet the exact result is expected. A
    // zero frequency gives 0 rather than a division.
    struct Case { int64_t counter; int64_t frequency; int64_t microseconds; } const cases[] = {
        {0, 10000000, 0},
        {10000000, 10000000, 1000000},
        {35795, 3579545, 9999},                          // truncated, not rounded
        {25920000000000LL, 10000000, 2592000000000LL},   // 30 days: counter x 1e6 overflows
        {int64_t(1) << 62, 2999999999LL, 1537228673321538LL},
        {12345, 0, 0},                                    // no counter frequency
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.microseconds,
                  WindowsTime::microsecondsFromPerformanceCounter(c.counter, c.frequency))
            << c.counter << " at " << c.frequency << " Hz";
}

TEST(WindowsTime, TenMillisecondsOfCounterAreAboutTenThousandMicrosecondsAtAnyFrequency)
{
    for (int64_t const frequency : {int64_t(3579545), int64_t(10000000), int64_t(2400000000LL)}) {
        // A large start makes each reading's truncation matter: 2.4 × 10^9 × 86400 × 3 is about
        // 6.2 × 10^14, which still fits in int64.
        int64_t const start = frequency * 86400 * 3 + 12345; // three days of uptime
        int64_t const difference =
            WindowsTime::microsecondsFromPerformanceCounter(start + frequency / 100, frequency) -
            WindowsTime::microsecondsFromPerformanceCounter(start, frequency);
        // frequency / 100 counts make 10 ms. Each of the two readings truncates on its own, so the
        // difference may be 1 µs off.
        EXPECT_NEAR(10000, difference, 1) << frequency << " Hz";
    }
}

TEST(WindowsTime, SystemTimeBecomesTimeOfDaySince1970)
{
    // 15000000 ticks are 1.5 s, giving 1 s and 500000 µs. 9 ticks (0.9 µs) are dropped. 10 ticks
    // before 1970 are -1 µs, given as -1 s plus 999999 µs.
    struct Case { uint64_t ticks; int64_t seconds; int32_t microseconds; } const cases[] = {
        {TICKS_AT_1970, 0, 0},
        {TICKS_AT_1970 + 15000000, 1, 500000},
        {TICKS_AT_1970 + 9, 0, 0},   // below one microsecond: dropped
        {TICKS_AT_1970 + 10, 0, 1},
        {125911584000000000ULL, 946684800, 0},               // 2000-01-01 00:00 UTC
        {137919572480000000ULL + 9999990, 2147483648LL, 999999}, // past 32-bit seconds
        {TICKS_AT_1970 - 10, -1, 999999},                    // before 1970
    };
    for (auto const& c : cases) {
        // Preset to -7 so that a field left unwritten fails the checks.
        WindowsTime::TimeOfDay timeOfDay = {-7, -7};
        EXPECT_EQ(0, WindowsTime::timeOfDayFromFileTime(c.ticks, &timeOfDay));
        EXPECT_EQ(c.seconds, timeOfDay.seconds) << c.ticks;
        EXPECT_EQ(c.microseconds, timeOfDay.microseconds) << c.ticks;
    }
    // A null result pointer still returns 0.
    EXPECT_EQ(0, WindowsTime::timeOfDayFromFileTime(TICKS_AT_1970, nullptr));
}

}
