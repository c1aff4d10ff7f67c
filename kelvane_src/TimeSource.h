// Where the engine's clocks and sleeps come from: the machine's monotonic
// clock by default. Tests install a source they advance by hand, so nothing
// that depends on time has to race the real clock.
#ifndef KELVANE_TIMESOURCE_H
#define KELVANE_TIMESOURCE_H

#include <cstdint>

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Microseconds from an origin of the source's choosing; never goes back.
    virtual int64_t nowMicroseconds() = 0;
    virtual void sleepMicroseconds(int64_t parMicroseconds) = 0;
#ifdef _WIN32
    // The millisecond clock of the Windows build reads the time of day, the
    // microsecond clock the performance counter. A source that keeps one
    // time line serves both.
    virtual int64_t timeOfDayMicroseconds() { return nowMicroseconds(); }
#endif

    // The source every clock reads. parSource is lent and must outlive its
    // use; null puts the machine's clock back. Each change restarts the
    // clocks' origins, so the next reading of each lies in its first second.
    static void install(TimeSource* parSource);
    static TimeSource& current();
};

#endif
