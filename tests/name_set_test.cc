#include "text/name_set.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace dosrt {
namespace {

// The set against the standard one over many names, with repeats and names
// that differ in one byte, across the table's growth and a clearing.
TEST(NameSetTest, HoldsWhatAStandardSetHolds) {
  NameSet set;
  std::unordered_set<std::string> expected;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 20000; ++i) {
      const std::string name =
          "D:\\DIR" + std::to_string(i % 7919) + (i % 3 == 0 ? "\\" : "");
      EXPECT_EQ(set.Insert(name), expected.insert(name).second) << name;
    }
    EXPECT_EQ(set.size(), expected.size());
    for (int i = 0; i < 9000; ++i) {
      const std::string name = "D:\\DIR" + std::to_string(i);
      EXPECT_EQ(set.Contains(name), expected.contains(name)) << name;
    }
    set.Clear();
    expected.clear();
    EXPECT_EQ(set.size(), 0u);
    EXPECT_FALSE(set.Contains("D:\\DIR1"));
  }
}

// The empty name is a name; a name is cut to 255 bytes; any byte counts.
TEST(NameSetTest, EdgeNames) {
  NameSet set;
  EXPECT_FALSE(set.Contains(""));
  EXPECT_TRUE(set.Insert(""));
  EXPECT_FALSE(set.Insert(""));
  EXPECT_TRUE(set.Contains(""));
  const std::string long_name(300, 'x');
  EXPECT_TRUE(set.Insert(long_name));
  EXPECT_TRUE(set.Contains(long_name.substr(0, 255)));
  EXPECT_FALSE(set.Insert(long_name.substr(0, 255)));
  EXPECT_TRUE(set.Insert(std::string("A\0B", 3)));
  EXPECT_FALSE(set.Contains("A"));
  EXPECT_TRUE(set.Insert("\xFF\x80"));
  EXPECT_FALSE(set.Contains("\xFF"));
  EXPECT_EQ(set.size(), 4u);
}

}  // namespace
}  // namespace dosrt
