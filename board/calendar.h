// The calendar of listing entries: the date an entry was added is kept as
// MM/DD/YY text and as a day number, the count of days since 1 January 1985.
#ifndef BOARD_CALENDAR_H_
#define BOARD_CALENDAR_H_

#include <cstdint>

#include "text/short_string.h"

namespace dosrt {

// The system date.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
};
// Today's date (in a test build, DOSTEST_DATE when it is set).
Date Today();

// Leap year by the Gregorian rule; a year below 1900 is first read as 1900
// more (96 is 1996, 0 is 1900).
bool IsLeapYear(int year);
// The days of `year` in the months before `month` (1..12), the leap day
// counted from March on; 0 for January.
int DaysBeforeMonth(int month, int year);
// Days from 1 January 1985 to the date, in full (no 16-bit cut); a year
// below 1900 is read as 1900 more, and any date before 1985 gives 0.
int32_t DaysSince1985(int month, int day, int year);
// The day number an entry's AddedDay stores for the date: DaysSince1985
// with the year taken in full, capped at 32767 (reached on 18 Sep 2074).
int16_t AddedDayNumber(int month, int day, int year);
// `n` as two digits with a leading zero ('07'); three or more digits stay.
ShortString TwoDigits(uint16_t n);
// The date as MM/DD/YY.
ShortString DateString(const Date& date);
// Today's date as MM/DD/YY.
ShortString TodayString();
// The date of the day number `day` (DaysSince1985's count: 0 is 1 January
// 1985); any number below 0 gives 1 January 1985 too.
Date DateOfDay(int32_t day);
// The run date's day number for AddedDay: AddedDayNumber of today.
int16_t TodayDay();
// copy(s,1,2) + "/" + copy(s,4,2) + "/" + copy(s,7,2): any separators
// become slashes; a short text gives short parts.
ShortString ReslashDate(const ShortString& s);

}  // namespace dosrt

#endif  // BOARD_CALENDAR_H_
