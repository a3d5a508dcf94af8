// The calendar: leap years, month offsets, day numbers since 1985, the date
// text, and the run date's day number as listing entries store it.
#include "board/calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dosrt {

namespace {

struct Date3 {
  int month, day, year;
};

TEST(CalendarTest, LeapYears) {
  struct Case {
    int year;
    bool leap;
  } cases[] = {{1996, true}, {96, true},   {1900, false}, {0, false},
               {2000, true}, {100, true},  {2100, false}, {1999, false},
               {2024, true}, {1988, true}, {1985, false}, {2400, true}};
  for (const Case& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
}

TEST(CalendarTest, DaysBeforeMonth) {
  struct Case {
    int month, year, days;
  } cases[] = {{1, 1996, 0}, {2, 1996, 31},   {3, 1900, 59},  {3, 1996, 60},
               {3, 96, 60},  {12, 1997, 334}, {12, 2000, 335}};
  for (const Case& c : cases) {
    EXPECT_EQ(DaysBeforeMonth(c.month, c.year), c.days)
        << c.month << "/" << c.year;
  }
}

TEST(CalendarTest, DayNumbers) {
  struct Case {
    Date3 date;
    int days;
  } cases[] = {
      {{1, 1, 85}, 0},        {{1, 2, 85}, 1},
      {{1, 1, 86}, 365},      {{3, 1, 88}, 3 * 365 + 31 + 29},
      {{12, 31, 84}, 0},      {{6, 15, 1970}, 0},
      {{1, 1, 0}, 0},  // two digits: the year 1900
      {{12, 31, 99}, 5477},   {{1, 1, 2000}, 5478},
      {{3, 15, 2024}, 14318},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysSince1985(c.date.month, c.date.day, c.date.year), c.days)
        << c.date.month << "/" << c.date.day << "/" << c.date.year;
  }
  // The full count goes past what 16 bits hold.
  EXPECT_EQ(DaysSince1985(9, 19, 2074), 32768);
}

// A day number's date is the one whose number it is, every day of the
// range an entry stores; its text is MM/DD/YY.
TEST(CalendarTest, TheDateOfADayNumber) {
  for (int32_t day = 0; day <= 32767; ++day) {
    const Date date = DateOfDay(day);
    ASSERT_EQ(DaysSince1985(date.month, date.day, date.year), day) << day;
  }
  EXPECT_EQ(DateString(DateOfDay(14318)).str(), "03/15/24");
  EXPECT_EQ(DateString(DateOfDay(0)).str(), "01/01/85");
  EXPECT_EQ(DateString(DateOfDay(-5)).str(), "01/01/85");
  EXPECT_EQ(DateString(DateOfDay(5477)).str(), "12/31/99");
  EXPECT_EQ(DateString(DateOfDay(3 * 365 + 31 + 28)).str(), "02/29/88");
}

// The day number an entry stores: the full year, capped at 32767.
TEST(CalendarTest, AddedDayTakesTheFullYearAndIsCapped) {
  struct Case {
    Date3 date;
    int day;
  } cases[] = {
      {{1, 1, 2000}, 5478},   {{3, 15, 2024}, 14318},  {{12, 31, 2044}, 21914},
      {{9, 17, 2074}, 32766}, {{9, 18, 2074}, 32767},  {{9, 19, 2074}, 32767},
      {{1, 1, 2075}, 32767},  {{12, 31, 9999}, 32767}, {{12, 31, 1984}, 0},
      {{1, 1, 1985}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddedDayNumber(c.date.month, c.date.day, c.date.year), c.day)
        << c.date.month << "/" << c.date.day << "/" << c.date.year;
  }
}

TEST(CalendarTest, TwoDigitsAndReslash) {
  EXPECT_EQ(TwoDigits(0).str(), "00");
  EXPECT_EQ(TwoDigits(7).str(), "07");
  EXPECT_EQ(TwoDigits(12).str(), "12");
  EXPECT_EQ(TwoDigits(123).str(), "123");
  EXPECT_EQ(TwoDigits(65535).str(), "65535");

  EXPECT_EQ(ReslashDate("03/15/24").str(), "03/15/24");
  EXPECT_EQ(ReslashDate("03-15-24").str(), "03/15/24");
  EXPECT_EQ(ReslashDate("03-15-2024").str(), "03/15/20");
  EXPECT_EQ(ReslashDate("0315").str(), "03/5/");
  EXPECT_EQ(ReslashDate("").str(), "//");
}

// The run date comes through the host layer; the test build's seam sets it.
TEST(CalendarTest, TodayFromTheSystemDate) {
  struct Case {
    const char* date;
    const char* text;
    int day;
  } cases[] = {
      {"2024-03-05", "03/05/24", 14308},
      {"1999-12-31", "12/31/99", 5477},
      {"2000-01-01", "01/01/00", 5478},
      {"2075-01-01", "01/01/75", 32767},
  };
  for (const Case& c : cases) {
    setenv("DOSTEST_DATE", c.date, 1);
    EXPECT_EQ(TodayString().str(), c.text) << c.date;
    EXPECT_EQ(TodayDay(), c.day) << c.date;
  }
  unsetenv("DOSTEST_DATE");
}

}  // namespace

}  // namespace dosrt
