// The rules for a list's continued description lines: which lines continue
// an entry, and how their words join its description.
#include "discfeed/continued_line.h"

#include <gtest/gtest.h>

#include <string>

namespace discfeed {

namespace {

TEST(ContinuedLineTest, LinesThatContinue) {
  struct Case {
    std::string line;
    bool continued;
  } cases[] = {
      {"   more words", true},
      {" | more", true},
      {"  > a note", true},
      {" |", true},
      {"   ", false},
      {" ", false},
      {"", false},
      {"X.ZIP  x", false},
      {"\tled by a tab", false},
      {">> new", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsContinuedLine(ShortString(c.line)), c.continued)
        << "'" << c.line << "'";
  }
}

TEST(ContinuedLineTest, WordsJoinTheDescriptionWhileTheyFit) {
  const std::string long_text(70, 'a');
  struct Case {
    std::string description, line, joined;
    bool goes_on;
  } cases[] = {
      {"First part", "              second  part ", "First part second part",
       true},
      {"First", "             | second words", "First second words", true},
      {"First", "             +second", "First second", true},
      {"First", "   ||  two bars", "First | two bars", true},
      {"First", "   > a note", "First > a note", true},
      {"", "      words", "words", true},
      {"Trailing   ", "   more", "Trailing more", true},
      // No word: the description stays as it is, trailing blanks too.
      {"Trailing   ", "   |   ", "Trailing   ", true},
      // The first word that does not fit ends the joining; none is cut.
      {long_text, "   1234567 89", long_text + " 1234567", false},
      {long_text, "   12345678", long_text, false},
      {long_text + "  ", "   toolongword", long_text, false},
      {"", "  " + std::string(79, 'w'), "", false},
      {"", "  " + std::string(78, 'w'), std::string(78, 'w'), true},
  };
  for (const Case& c : cases) {
    ShortString description(c.description);
    EXPECT_EQ(JoinContinuedLine(ShortString(c.line), &description), c.goes_on)
        << "'" << c.line << "'";
    EXPECT_EQ(description.str(), c.joined) << "'" << c.line << "'";
  }
}

}  // namespace

}  // namespace discfeed
