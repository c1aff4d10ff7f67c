/*
 * Checks that Date's year difference counts calendar years only and gives the same answer in
 * either order, and that getCurrentDate matches the local date printed by the system's date
 * command.
 */
#include "Date.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

TEST(Date, YearsOfDifferenceIgnoreMonthsAndDays)
{
    struct Case {
        Date a;
        Date b;
        int years;
    } const cases[] = {
        {Date(2009, 12, 31), Date(2010, 1, 1), 1},
        {Date(2010, 1, 1), Date(2010, 12, 31), 0},
        {Date(1990, 6, 15), Date(2010, 6, 14), 20},
    };
    for (Case const& c : cases) {
        // Each pair is checked both ways; 1990-06-15 to 2010-06-14 gives 20, though it falls a day
        // short of 20 full years.
        EXPECT_EQ(c.years, c.a.getYearsOfDifference(c.b)) << c.a.year << " to " << c.b.year;
        EXPECT_EQ(c.years, c.b.getYearsOfDifference(c.a)) << c.b.year << " to " << c.a.year;
    }
}

// Today's date as the system's `date` prints it in the same time zone.
Date dateCommandToday()
{
    // Runs /usr/bin/date with no input and a limit of 10, which prints the year, month and day
    // separated by spaces.
    testsupport::ProcessResult const result =
        testsupport::runProcess({"/usr/bin/date", "+%Y %m %d"}, "", 10);
    int year = 0, month = 0, day = 0;
    EXPECT_EQ(3, std::sscanf(result.out.c_str(), "%d %d %d", &year, &month, &day)) << result.out;
    return Date(year, month, day);
}

TEST(Date, CurrentDateIsTodaysLocalDate)
{
    Date const before = dateCommandToday();
    // getCurrentDate returns a heap Date, owned here by the unique_ptr.
    std::unique_ptr<Date> const today(Date::getCurrentDate());
    Date const after = dateCommandToday();
    // Midnight may pass between the readings: either side is right.
    auto const same = [&today](Date const& d) {
        return today->year == d.year && today->month == d.month && today->day == d.day;
    };
    EXPECT_TRUE(same(before) || same(after))
        << today->year << "-" << today->month << "-" << today->day << " vs " << before.year << "-"
        << before.month << "-" << before.day;
}

}
