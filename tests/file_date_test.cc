// An entry's AddedDate from its file's own date: MM/DD/YY, or none for a
// date that is not a real one.
#include "discfeed/file_date.h"

#include <gtest/gtest.h>

#include <string>

namespace discfeed {

namespace {

TEST(FileDateTest, RealDatesAsDosShowsThem) {
  struct Case {
    FileTime time;
    std::string text;
  } cases[] = {
      {{1994, 3, 7, 23, 59, 59}, "03/07/94"},
      {{1980, 1, 1, 0, 0, 0}, "01/01/80"},
      {{2000, 12, 31, 0, 0, 0}, "12/31/00"},
      {{2107, 12, 31, 0, 0, 0}, "12/31/07"},
      {{1979, 12, 31, 0, 0, 0}, ""},
      {{2108, 1, 1, 0, 0, 0}, ""},
      {{1994, 0, 7, 0, 0, 0}, ""},
      {{1994, 13, 7, 0, 0, 0}, ""},
      {{1994, 3, 0, 0, 0, 0}, ""},
      {{1994, 3, 32, 0, 0, 0}, ""},
      {{1994, 2, 31, 0, 0, 0}, "02/31/94"},  // as a disc may record it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileDateText(c.time).str(), c.text)
        << c.time.year << "-" << c.time.month << "-" << c.time.day;
  }
}

}  // namespace

}  // namespace discfeed
