/*
 * Builds dates from the local clock and compares them by year alone.
 */
#include "Date.h"

#include <cstdlib>
#include <ctime>

Date::Date(int year, int month, int day) : year(year), month(month), day(day)
{
}

Date* Date::getCurrentDate()
{
    std::time_t const now = std::time(nullptr);
    std::tm const local = *std::localtime(&now);
    // tm_year counts years from 1900 and tm_mon counts months from 0, so tm_mon 0 becomes month 1.
    return new Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int Date::getYearsOfDifference(Date const& other) const
{
    return std::abs(year - other.year);
}
