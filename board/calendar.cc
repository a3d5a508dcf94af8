/*
 * Converts between calendar dates, day numbers counted from 1 January 1985 and MM/DD/YY text.
 * IsLeapYear and DaysBeforeMonth carry the counting in both directions: DaysSince1985 adds up
 * years and months, and DateOfDay takes them off again. Today supplies the date to TodayString and
 * TodayDay; Today and TodayString keep their last result in static variables, with no lock around
 * them.
 */
#include "board/calendar.h"

#include <algorithm>
#include <ctime>

#include "host/seam/fault_seam.h"

namespace dosrt {

namespace {

constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
constexpr int kFirstYear = 1985;
constexpr int32_t kMaxAddedDay = 32767;

int FullYear(int year) { return year < 1900 ? year + 1900 : year; }

}  // namespace

bool IsLeapYear(int year) {
  year = FullYear(year);
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysBeforeMonth(int month, int year) {
  int days = 0;
  // The bound of 12 keeps the index inside the table when a larger month is passed.
  for (int m = 1; m < month && m <= 12; ++m) days += kMonthLength[m - 1];
  if (month > 2 && IsLeapYear(year)) ++days;
  return days;
}

int32_t DaysSince1985(int month, int day, int year) {
  year = FullYear(year);
  if (year < kFirstYear) return 0;
  int32_t days = 0;
  for (int y = kFirstYear; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
  // The first day counts as 0, hence the - 1: 1 March 1988 gives 1095 + 60 + 1 - 1 = 1155.
  return days + DaysBeforeMonth(month, year) + day - 1;
}

int16_t AddedDayNumber(int month, int day, int year) {
  // The cap must come before the cast, or a larger count would not fit the 16 bits.
  return static_cast<int16_t>(
      std::min(DaysSince1985(month, day, year), kMaxAddedDay));
}

Date Today() {
  Date date;
  if (TestDate(&date.year, &date.month, &date.day)) return date;
  // A run asks the date for every entry it makes: the calendar is worked
  // out once a second.
  static std::time_t last_second = -1;
  static Date last_date;
  std::time_t now = std::time(nullptr);
  if (now != last_second) {
    std::tm local{};
    localtime_r(&now, &local);
    last_date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    last_second = now;
  }
  return last_date;
}

ShortString TwoDigits(uint16_t n) {
  ShortString text = NumberToText(n, 2);
  if (text.At(1) == ' ') text.Set(1, '0');
  return text;
}

ShortString DateString(const Date& date) {
  return TwoDigits(static_cast<uint16_t>(date.month)) + "/" +
         TwoDigits(static_cast<uint16_t>(date.day)) + "/" +
         TwoDigits(static_cast<uint16_t>(date.year % 100));
}

Date DateOfDay(int32_t day) {
  Date date{kFirstYear, 1, 1};
  if (day <= 0) return date;
  for (;;) {
    const int32_t in_year = IsLeapYear(date.year) ? 366 : 365;
    if (day < in_year) break;
    day -= in_year;
    ++date.year;
  }
  // Day 59 of a common year has exactly 59 days before March, so the month moves on to 3 and the
  // day becomes 59 - 59 + 1 = 1.
  while (date.month < 12 && DaysBeforeMonth(date.month + 1, date.year) <= day) {
    ++date.month;
  }
  date.day = day - DaysBeforeMonth(date.month, date.year) + 1;
  return date;
}

ShortString TodayString() {
  // Asked for every entry a run makes: the text is made once a day.
  static Date last_day;
  static ShortString last_text;
  Date today = Today();
  // The zero date that last_day starts with matches no calendar date, so the first call makes the
  // text.
  if (today.year != last_day.year || today.month != last_day.month ||
      today.day != last_day.day) {
    last_text = DateString(today);
    last_day = today;
  }
  return last_text;
}

int16_t TodayDay() {
  Date today = Today();
  return AddedDayNumber(today.month, today.day, today.year);
}

ShortString ReslashDate(const ShortString& s) {
  return Copy(s, 1, 2) + "/" + Copy(s, 4, 2) + "/" + Copy(s, 7, 2);
}

}  // namespace dosrt
