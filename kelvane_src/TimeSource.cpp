#include "TimeSource.h"

#include "Utils.h"

#ifdef _WIN32
#include "WindowsTime.h"

#include <windows.h>
#else
#include <ctime>
#include <unistd.h>
#endif

namespace {
#ifdef _WIN32
// The performance counter for frame timings, the system time of day for the
// millisecond clock, and the system's own sleep.
class MachineTimeSource : public TimeSource {
public:
    int64_t nowMicroseconds() override { return WindowsTime::readPerformanceCounterMicroseconds(); }
    int64_t timeOfDayMicroseconds() override
    {
        WindowsTime::TimeOfDay now;
        WindowsTime::getTimeOfDay(&now);
        return now.seconds * 1000000 + now.microseconds;
    }
    void sleepMicroseconds(int64_t parMicroseconds) override
    {
        if (parMicroseconds > 0)
            Sleep(static_cast<DWORD>((parMicroseconds + 999) / 1000));
    }
};
#else
// A monotonic source, so a time-of-day step backwards can never make a
// frame period negative.
class MachineTimeSource : public TimeSource {
public:
    int64_t nowMicroseconds() override
    {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }
    void sleepMicroseconds(int64_t parMicroseconds) override
    {
        if (parMicroseconds > 0)
            usleep(static_cast<useconds_t>(parMicroseconds));
    }
};
#endif

MachineTimeSource machineTimeSource;
TimeSource* installed = &machineTimeSource;
}

void TimeSource::install(TimeSource* parSource)
{
    installed = parSource != nullptr ? parSource : &machineTimeSource;
    Utils::restartClocks_();
}

TimeSource& TimeSource::current()
{
    return *installed;
}
