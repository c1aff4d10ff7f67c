#include "WindowsTime.h"

#ifdef _WIN32
#include <windows.h>
#endif

int64_t WindowsTime::microsecondsFromPerformanceCounter(int64_t counter, int64_t frequency)
{
    if (frequency <= 0)
        return 0;
    // Whole seconds and the remainder apart: counter x 1000000 alone would
    // overflow after a few days of uptime at a 10 MHz counter.
    int64_t const seconds = counter / frequency;
    int64_t const remainder = counter % frequency;
    return seconds * 1000000 + remainder * 1000000 / frequency;
}

int64_t WindowsTime::microsecondsSince1970(uint64_t fileTimeTicks)
{
    return static_cast<int64_t>(fileTimeTicks / 10) - MICROSECONDS_1601_TO_1970;
}

int WindowsTime::timeOfDayFromFileTime(uint64_t fileTimeTicks, TimeOfDay* result)
{
    if (result == nullptr)
        return 0;
    int64_t const microseconds = microsecondsSince1970(fileTimeTicks);
    // Floor division: an instant before 1970 still gets microseconds in
    // 0..999999, with the seconds one lower.
    int64_t seconds = microseconds / 1000000;
    int64_t rest = microseconds % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    result->seconds = seconds;
    result->microseconds = static_cast<int32_t>(rest);
    return 0;
}

#ifdef _WIN32
int64_t WindowsTime::readPerformanceCounterMicroseconds()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return microsecondsFromPerformanceCounter(counter.QuadPart, frequency.QuadPart);
}

int WindowsTime::getTimeOfDay(TimeOfDay* result)
{
    if (result == nullptr)
        return 0;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t const ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return timeOfDayFromFileTime(ticks, result);
}
#endif
