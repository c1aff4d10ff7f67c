// A calendar date (full year, month 1 to 12, day 1 to 31), with today's
// local date and the difference in years.
#ifndef KELVANE_DATE_H
#define KELVANE_DATE_H

class Date {
public:
    // Stored as given, unchecked.
    Date(int year, int month, int day);

    // New date owned by the caller: today in the local time zone.
    static Date* getCurrentDate();
    // |year - other.year|; months and days are ignored.
    int getYearsOfDifference(Date const& other) const;

    int year;
    int month;
    int day;
};

#endif
