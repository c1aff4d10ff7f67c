// A time source that tests advance by hand: sleeping advances it by exactly
// the time asked for, so frame periods and animation steps are exact.
// Installed for the object's life.
#ifndef KELVANE_TESTS_MANUALTIMESOURCE_H
#define KELVANE_TESTS_MANUALTIMESOURCE_H

#include "TimeSource.h"

namespace testsupport {

class ManualTimeSource : public TimeSource {
public:
    explicit ManualTimeSource(int64_t startMicroseconds = 0) : now_(startMicroseconds)
    {
        TimeSource::install(this);
    }
    ~ManualTimeSource() override { TimeSource::install(nullptr); }
    ManualTimeSource(ManualTimeSource const&) = delete;
    ManualTimeSource& operator=(ManualTimeSource const&) = delete;

    int64_t nowMicroseconds() override { return now_; }
    void sleepMicroseconds(int64_t parMicroseconds) override
    {
        if (parMicroseconds > 0)
            now_ += parMicroseconds;
    }
    void advanceMicroseconds(int64_t parMicroseconds) { now_ += parMicroseconds; }
    void advanceMilliseconds(int64_t parMilliseconds) { now_ += parMilliseconds * 1000; }

private:
    int64_t now_;
};

}

#endif
