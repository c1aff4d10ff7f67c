#include "TimeSource.h"

#include "Utils.h"

#include <ctime>
#include <unistd.h>

namespace {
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
