// The listing names areajoin gives disc areas, and the numbers it finds
// free: every digit kept in 8 characters, names that are no number passed
// over, and an end when the last name that fits is taken.
#include "areajoin/list_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace areajoin {
namespace {

TEST(ListNumbersTest, NamesKeepEveryDigitAndReadBack) {
  struct Case {
    int n;
    const char* name;
  } cases[] = {{1, "@FILES1"},        {99, "@FILES99"},
               {100, "@FILE100"},     {1000, "@FIL1000"},
               {10000, "@FI10000"},   {100000, "@F100000"},
               {1234567, "@1234567"}, {kLastListNumber, "@9999999"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DiscListName(c.n).str(), c.name) << c.n;
    EXPECT_EQ(DiscListNumber(std::string(c.name).substr(1)), c.n) << c.name;
  }
  for (const char* other : {"FILES", "FILES012", "FILE12", "FILES1X", "UPLOADS",
                            "", "12345678", "FILESA1"}) {
    EXPECT_EQ(DiscListNumber(other), 0) << other;
  }
}

TEST(ListNumbersTest, TakesTheFirstFreeAndEndsAtTheLast) {
  ListNumbers numbers;
  numbers.MarkName("FILES1");
  numbers.MarkName("FILES3");
  numbers.MarkName("UPLOADS");  // no number: takes none
  int n = 1;
  ASSERT_TRUE(numbers.TakeNext(&n));
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(numbers.TakeNext(&n));
  EXPECT_EQ(n, 4);
  // The last names that fit all taken: the search ends past the last one
  // and no counter goes further.
  for (int i = kLastListNumber - 2; i <= kLastListNumber; ++i) {
    numbers.MarkName(DiscListName(i).view().substr(1));
  }
  n = kLastListNumber - 3;
  ASSERT_TRUE(numbers.TakeNext(&n));
  EXPECT_EQ(n, kLastListNumber - 3);
  EXPECT_FALSE(numbers.TakeNext(&n));
  EXPECT_EQ(n, kLastListNumber + 1);
  EXPECT_FALSE(numbers.TakeNext(&n));
  EXPECT_EQ(n, kLastListNumber + 1);
}

}  // namespace
}  // namespace areajoin
