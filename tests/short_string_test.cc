// The text operations, the text helpers and the command tail, as tables.
#include "text/short_string.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/arguments.h"
#include "text/text_helpers.h"

namespace dosrt {

namespace {

// Checks the 255-byte text type and the functions built on it by comparing results for literal
// inputs with exact expected values. Positions in a text count from 1. Most tests loop over a
// local table and stream the input into the failure message, so a new case needs only a new row.
// The argument test depends on shared state: SetCommandTail replaces the tail that ParamCount and
// ParamStr read, so it must run before them.
TEST(ShortStringTest, KeepsTheFirst255Bytes) {
  std::string long_text(300, 'x');
  // Index 254 here is position 255 of the ShortString, the last byte kept, so 'y' marks the cut.
  long_text[254] = 'y';
  ShortString s(long_text);
  EXPECT_EQ(s.length(), 255);
  EXPECT_EQ(s.At(255), 'y');
  // Positions past the length, and position 0, read as 0 instead of failing.
  EXPECT_EQ(s.At(256), 0);
  EXPECT_EQ(s.At(0), 0);
  ShortString joined = s + "more";
  EXPECT_EQ(joined.length(), 255);
  EXPECT_EQ(joined, s);
  ShortString half(std::string(200, 'a'));
  EXPECT_EQ((half + half).length(), 255);
  s.Append('z');
  EXPECT_EQ(s.At(255), 'y');
}

TEST(ShortStringTest, CopyPosDeleteInsert) {
  struct CopyCase {
    const char* s;
    int i, n;
    const char* want;
  };
  // The first row names its type because a list of bare braces gives the loop nothing to deduce
  // from. A start below 1 counts as 1 and leaves the count whole: -3 with count 1 still gives "A".
  for (const CopyCase& c : {CopyCase{"ABC", 5, 2, ""},
                            {"ABC", 2, 10, "BC"},
                            {"ABC", 0, 2, "AB"},
                            {"ABC", -3, 1, "A"},
                            {"ABC", 3, 1, "C"},
                            {"ABC", 4, 1, ""},
                            {"ABC", 1, 0, ""},
                            {"", 1, 5, ""}}) {
    EXPECT_EQ(Copy(c.s, c.i, c.n), ShortString(c.want))
        << c.s << " " << c.i << " " << c.n;
  }
  struct PosCase {
    const char* t;
    const char* s;
    int want;
  };
  // 0 means not found, which is also the answer for an empty search text. The first match wins:
  // "BC" in "ABCBC" is at 2, not 4.
  for (const PosCase& c : {PosCase{".", "A.B.C", 2},
                           {"", "ABC", 0},
                           {"X", "ABC", 0},
                           {"BC", "ABCBC", 2},
                           {"ABCD", "ABC", 0},
                           {">", "", 0}}) {
    EXPECT_EQ(Pos(c.t, c.s), c.want) << c.t << " in " << c.s;
  }
  struct DeleteCase {
    const char* s;
    int i, n;
    const char* want;
  };
  // Unlike Copy, a start of 0 is not moved to 1: nothing is deleted.
  for (const DeleteCase& c : {DeleteCase{"ABCDE", 2, 2, "ADE"},
                              {"ABCDE", 4, 10, "ABC"},
                              {"ABC", 4, 1, "ABC"},
                              {"ABC", 0, 1, "ABC"},
                              {"ABC", 1, 0, "ABC"}}) {
    EXPECT_EQ(Delete(c.s, c.i, c.n), ShortString(c.want))
        << c.s << " " << c.i << " " << c.n;
  }
  struct InsertCase {
    const char* t;
    const char* s;
    int i;
    const char* want;
  };
  // The position is clamped at both ends, so 0 puts the text in front and 9 appends it to "ABC".
  for (const InsertCase& c : {InsertCase{"  ", "A.B", 2, "A  .B"},
                              {"X", "ABC", 9, "ABCX"},
                              {"X", "ABC", 0, "XABC"},
                              {"X", "ABC", 3, "ABXC"},
                              {"X", "", 1, "X"}}) {
    EXPECT_EQ(Insert(c.t, c.s, c.i), ShortString(c.want))
        << c.t << " into " << c.s << " at " << c.i;
  }
  // Inserting into a full text pushes its last byte out rather than refusing the new one.
  EXPECT_EQ(Insert("X", ShortString(std::string(255, 'a')), 1).At(1), 'X');
  EXPECT_EQ(Insert("X", ShortString(std::string(255, 'a')), 1).length(), 255);
}

TEST(ShortStringTest, UpCaseKnowsTheCodePageLetters) {
  // '`' and '{' are the neighbours of 'a' and 'z', so they catch a range check that is off by one.
  const std::pair<uint8_t, uint8_t> cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},   {0x84, 0x8E},
      {0x81, 0x9A}, {0x94, 0x99}, {0x86, 0x8F}, {0x91, 0x92}, {0x82, 0x90},
      {0xA4, 0xA5}, {0x87, 0x80}, {0x8A, 0x8A}, {0xE0, 0xE0}, {'{', '{'},
      {'`', '`'},   {0x00, 0x00}};
  for (auto [in, want] : cases) EXPECT_EQ(UpCase(in), want) << int(in);
  EXPECT_EQ(UpperString("d:\\games\x84\x87"), ShortString("D:\\GAMES\x8E\x80"));
}

TEST(ShortStringTest, NumberToText) {
  EXPECT_EQ(NumberToText(0), ShortString("0"));
  EXPECT_EQ(NumberToText(-12), ShortString("-12"));
  // The width is a minimum: blanks fill on the left, the sign counts towards it, and a longer
  // number is not cut.
  EXPECT_EQ(NumberToText(7, 2), ShortString(" 7"));
  EXPECT_EQ(NumberToText(123, 2), ShortString("123"));
  EXPECT_EQ(NumberToText(-5, 4), ShortString("  -5"));
}

TEST(ShortStringTest, TextToNumberValueAndStatus) {
  struct Case {
    const char* text;
    int value;
    int status;
  };
  // Status 0 means success; otherwise it is the position where parsing stopped, and the value is
  // 0. "12a" stops at 3, and three blanks give 4, one past the end. A value keeps its low 16 bits
  // as a signed number, so 65535 becomes -1 and 65536 becomes 0. Overflow is reported only beyond
  // 32 bits: 2147483648 fails at its tenth digit, while $FFFFFFFF still fits. Leading blanks are
  // skipped, but a tab is not.
  const Case cases[] = {
      {"12", 12, 0},         {"  12", 12, 0},
      {"+7", 7, 0},          {"-7", -7, 0},
      {"$10", 16, 0},        {"$ff", 255, 0},
      {"-$10", -16, 0},      {"12a", 0, 3},
      {"12 ", 0, 3},         {"", 0, 1},
      {"   ", 0, 4},         {"-", 0, 2},
      {"$", 0, 2},           {"x", 0, 1},
      {"1.5", 0, 2},         {"65535", -1, 0},
      {"65536", 0, 0},       {"32768", -32768, 0},
      {"2147483647", -1, 0}, {"2147483648", 0, 10},
      {"-2147483648", 0, 0}, {"99999999999", 0, 10},
      {"$FFFFFFFF", -1, 0},  {"$100000000", 0, 10},
      {"\t5", 0, 1},
  };
  for (const Case& c : cases) {
    ParsedNumber parsed = TextToNumber(c.text);
    EXPECT_EQ(parsed.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(parsed.status, c.status) << "'" << c.text << "'";
  }
}

TEST(TextHelpersTest, AddBackslash) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "\\"},
      {"D:", "D:\\"},
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"D:\\GAMES\\", "D:\\GAMES\\"},
      {"C:\\BBS\\\\", "C:\\BBS\\\\"},
      {"\\", "\\"},
  };
  for (auto [in, want] : cases) {
    EXPECT_EQ(AddBackslash(in), ShortString(want)) << in;
  }
  // A full text has no room for the backslash, so the result may lack one.
  EXPECT_EQ(AddBackslash(ShortString(std::string(255, 'a'))).length(), 255);
}

TEST(TextHelpersTest, RemoveSpacesKeepsEverythingElse) {
  EXPECT_EQ(RemoveSpaces("PKZ204G .EXE"), ShortString("PKZ204G.EXE"));
  EXPECT_EQ(RemoveSpaces("  a b\tc  "), ShortString("ab\tc"));
  EXPECT_EQ(RemoveSpaces("    "), ShortString(""));
  EXPECT_EQ(CharToString('@'), ShortString("@"));
  // A zero byte is content, not a terminator.
  EXPECT_EQ(CharToString(0).length(), 1);
}

// Each control byte as '^' and its key's letter, DEL as "^?"; every other
// byte as it is; the result cut at 255 as any text.
TEST(TextHelpersTest, CaretControlsShowsNoByteThatActs) {
  // The rows hold std::string because one contains a zero byte, which would end a C string. The
  // letter is the byte plus 0x40: 0x1A gives 'Z' and 0x1F gives '_'.
  const struct {
    std::string in, out;
  } cases[] = {
      {"D:\\GAMES", "D:\\GAMES"},
      {"X\r\nC:", "X^M^JC:"},
      {"\x1A"
       "A",
       "^ZA"},
      {std::string("\0", 1), "^@"},
      {"A\x1B[2J\x7F", "A^[[2J^?"},
      {"\x84RGER\x1F", "\x84RGER^_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaretControls(ShortString(c.in)).str(), c.out) << c.in;
  }
  // 200 bytes would grow to 400, so the cut falls inside a pair.
  EXPECT_EQ(CaretControls(ShortString(std::string(200, '\x01'))).length(), 255);
}

TEST(ArgumentsTest, SplitsAtRunsOfSeparatorBytes) {
  // The literal is split after \x01 because the 'D' of "Doe" would otherwise be read as another
  // hex digit.
  SetCommandTail(
      "  SFFILES.BBS \t John\x01"
      "Doe   d: ");
  EXPECT_EQ(ParamCount(), 4);
  EXPECT_EQ(ParamStr(1), ShortString("SFFILES.BBS"));
  EXPECT_EQ(ParamStr(2), ShortString("John"));
  EXPECT_EQ(ParamStr(3), ShortString("Doe"));
  EXPECT_EQ(ParamStr(4), ShortString("d:"));
  EXPECT_EQ(ParamStr(5), ShortString(""));
  EXPECT_EQ(ParamStr(0), ShortString(""));

  // Quotes are ordinary bytes: a quoted argument splits at its blanks.
  SetCommandTail("\"C:\\MY BBS\" x");
  EXPECT_EQ(ParamCount(), 3);
  EXPECT_EQ(ParamStr(1), ShortString("\"C:\\MY"));
  EXPECT_EQ(ParamStr(2), ShortString("BBS\""));

  // argv is joined with blanks, so an argument holding a blank splits too.
  char prog[] = "tool", a1[] = "one two", a2[] = "three";
  char* argv[] = {prog, a1, a2, nullptr};
  // The program name in argv[0] is left out of the count: "one two" and "three" make three
  // arguments.
  SetCommandTail(3, argv);
  EXPECT_EQ(ParamCount(), 3);
  EXPECT_EQ(ParamStr(2), ShortString("two"));

  SetCommandTail("");
  EXPECT_EQ(ParamCount(), 0);
}

}  // namespace

}  // namespace dosrt
