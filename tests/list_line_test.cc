// The rules for one line of a disc's file list: which lines count, the name
// looked up, the padded 8.3 name, the description and the size in blocks.
#include "discfeed/list_line.h"

#include <gtest/gtest.h>

#include <string>

namespace discfeed {

namespace {

TEST(ListLineTest, SkippedLines) {
  struct Case {
    std::string line;
    bool skipped;
  } cases[] = {
      {"", true},
      {" X.ZIP  led by a blank", true},
      {" ", true},
      {">", true},
      {"X.ZIP  see -> Y.ZIP", true},
      {"X.ZIP\t>", true},
      {"\tX.ZIP  led by a tab", false},
      {"X.ZIP  Some text", false},
      {"X", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSkippedLine(ShortString(c.line)), c.skipped)
        << "'" << c.line << "'";
  }
}

TEST(ListLineTest, LookupNameIsTheFirstTwelveWithoutBlanks) {
  struct Case {
    std::string line, name;
  } cases[] = {
      {"PKZ204G.EXE   PKZIP version 2.04g", "PKZ204G.EXE"},
      {"FOO.ZIP Some text", "FOO.ZIPSome"},
      {"ABCDEFGH.ZIPText", "ABCDEFGH.ZIP"},
      {"README       Read me", "README"},
      {"GAME*.ZIP    All games", "GAME*.ZIP"},
      {"\tTAB.TXT    x", "\tTAB.TXT"},
      {"A", "A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LookupName(ShortString(c.line)).str(), c.name);
}

TEST(ListLineTest, PadFileName) {
  struct Case {
    std::string name, padded;
  } cases[] = {
      {"PKZ204G.EXE", "PKZ204G .EXE"},
      {"A.B", "A       .B  "},
      {"README", "README  .   "},
      {".PROFILE", "        .PRO"},
      {"LONGFILENAME.TXT", "LONGFILENAME"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
      {"", "        .   "},
      {"FOO.ZIPSome", "FOO     .ZIP"},
      {"README.", "README  .   "},
      {"GAME*.ZIP", "GAME*   .ZIP"},
      {"pkz204g.exe", "pkz204g .exe"},
      // Twelve characters with the point at 9 stay as they are, blanks too.
      {"AB DEFGH.TXT", "AB DEFGH.TXT"},
      // Otherwise blanks go before the padding.
      {"A B.C", "AB      .C  "},
      {"ABCDEFGHI", "ABCDEFGHI.  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadFileName(ShortString(c.name)).str(), c.padded)
        << "'" << c.name << "'";
  }
}

TEST(ListLineTest, DescriptionColumnFromArgumentSix) {
  struct Case {
    std::string argument;
    int column;
  } cases[] = {
      {"0", 0},     {"1", 1},
      {"14", 14},   {"014", 14},
      {"255", 255}, {"256", 0},
      {"300", 0},   {"$10", 0},
      {"+16", 0},   {"-1", 0},
      {"x", 0},     {"14x", 0},
      {"", 0},      {"99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescriptionColumn(ShortString(c.argument)), c.column)
        << c.argument;
  }
}

TEST(ListLineTest, Descriptions) {
  const std::string long_line =
      "A.B" + std::string(20, ' ') + std::string(100, 'x');
  struct Case {
    std::string line;
    int column;
    std::string description;
  } cases[] = {
      {"PKZ204G.EXE   PKZIP version 2.04g", 0, "PKZIP version 2.04g"},
      {"FOO.ZIP Some text", 0, "Some text"},
      {"ABCDEFGH.ZIPText", 0, "ext"},
      // No point in the name field: after the first blank.
      {"README       Read me", 0, "Read me"},
      {"README   Version 1.5 notes ", 0, "Version 1.5 notes "},
      {"README", 0, ""},
      {"\tREADME  Read me", 0, "Read me"},
      {"X.ZIP        ", 0, ""},
      {"X.ZIP", 0, ""},
      {"X.ZIP  two  blanks  kept ", 0, "two  blanks  kept "},
      // The 78-character cut comes before the blanks are removed.
      {long_line, 0, std::string(61, 'x')},
      // A column set by argument 6 goes before both rules.
      {"PKZ204G.EXE   PKZIP version 2.04g", 15, "PKZIP version 2.04g"},
      {"PKZ204G.EXE   PKZIP version 2.04g", 21, "version 2.04g"},
      {"README       Read me", 3, "ADME       Read me"},
      {"SHORT.TXT", 40, ""},
      {"A.B " + std::string(200, 'y'), 1, ("A.B " + std::string(74, 'y'))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineDescription(ShortString(c.line), c.column).str(),
              c.description)
        << "'" << c.line << "' column " << c.column;
  }
}

TEST(ListLineTest, SizeInBlocks) {
  struct Case {
    int64_t size;
    int blocks;
  } cases[] = {{0, 0},
               {1, 1},
               {127, 1},
               {128, 2},
               {200, 2},
               {255, 2},
               {256, 3},
               {65534LL * 128, 65535},
               // 8 MiB and more would take 65536 blocks or more: the most
               // the field holds, never a count that wrapped round to 0.
               {65535LL * 128, 65535},
               {65535LL * 128 + 1, 65535},
               {8LL << 20, 65535},
               {5LL << 30, 65535},
               {(65536LL << 16) * 128, 65535}};
  for (const Case& c : cases)
    EXPECT_EQ(SizeInBlocks(c.size), c.blocks) << c.size;
}

}  // namespace

}  // namespace discfeed
