// The name rules on bytes alone: upper case with the code page 437 letters,
// the 8.3 keys of directory entries and of looked-up names, wildcard keys
// and the order among several entries one name finds.
#include "text/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dosrt {

namespace {

TEST(DosNamesTest, UpperNameChangesOnlyTheLettersWithCapitals) {
  // The eight small letters of code page 437 that have capitals there.
  const std::pair<uint8_t, uint8_t> kCp437[] = {
      {0x81, 0x9A},  // u umlaut
      {0x82, 0x90},  // e acute
      {0x84, 0x8E},  // a umlaut
      {0x86, 0x8F},  // a ring
      {0x87, 0x80},  // c cedilla
      {0x91, 0x92},  // ae
      {0x94, 0x99},  // o umlaut
      {0xA4, 0xA5},  // n tilde
  };
  for (int c = 0; c < 256; ++c) {
    uint8_t want = static_cast<uint8_t>(c);
    if (c >= 'a' && c <= 'z') want = static_cast<uint8_t>(c - 'a' + 'A');
    for (auto [small, capital] : kCp437) {
      if (c == small) want = capital;
    }
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(UpperName(one), std::string(1, static_cast<char>(want))) << c;
  }
  EXPECT_EQ(UpperName("files1.Dir"), "FILES1.DIR");
  EXPECT_EQ(UpperName("\x84rger \x87"
                      "a.txt"),
            "\x8eRGER \x80"
            "A.TXT");
  EXPECT_EQ(UpperName(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(UpperName(""), "");
}

TEST(DosNamesTest, EndsInAnyCaseComparesTheEndAsUpperNameMakesIt) {
  EXPECT_TRUE(EndsInAnyCase("files1.dir", ".DIR"));
  EXPECT_TRUE(EndsInAnyCase("FILES1.DIR", ".dir"));
  EXPECT_TRUE(EndsInAnyCase("Disc.Cue", ".cUE"));
  EXPECT_TRUE(EndsInAnyCase(".dir", ".DIR"));
  EXPECT_TRUE(EndsInAnyCase("anything", ""));
  EXPECT_TRUE(EndsInAnyCase("", ""));
  EXPECT_TRUE(EndsInAnyCase("\x84rger.\x87", "\x8eRGER.\x80"));
  EXPECT_TRUE(EndsInAnyCase(std::string("a\0b", 3), std::string("\0B", 2)));
  EXPECT_FALSE(EndsInAnyCase("dir", ".DIR"));
  EXPECT_FALSE(EndsInAnyCase("", ".DIR"));
  EXPECT_FALSE(EndsInAnyCase("files1.dirx", ".DIR"));
  EXPECT_FALSE(EndsInAnyCase("files1_dir", ".DIR"));
  // A capital meets its small letter from either side; other bytes only
  // themselves.
  EXPECT_TRUE(EndsInAnyCase("FILE.\x80", ".\x87"));
  EXPECT_FALSE(EndsInAnyCase("file.\xe1", ".\xe2"));
}

// A new file's name drops the blanks DOS pads its fields with, and only
// when an 8.3 name is left: the name the 8.3 rules find for it.
TEST(DosNamesTest, NewFileNameDropsTheBlanksThatPadAField) {
  const struct {
    const char* name;
    const char* made;
  } cases[] = {
      {"files1.dir", "FILES1.DIR"},
      {"FILES1 .dir", "FILES1.DIR"},
      {"FILES1  .DIR ", "FILES1.DIR"},
      {"README ", "README"},
      {"UP LOAD.DIR", "UP LOAD.DIR"},
      {"UP LOAD .DIR", "UP LOAD .DIR"},
      {" .DIR", " .DIR"},
      {"LONGNAME1 .DIR", "LONGNAME1 .DIR"},
      {"A.B.C ", "A.B.C "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewFileName(c.name), c.made) << c.name;
    // What it makes is what the 8.3 rules find for the name.
    if (std::string(c.made) != UpperName(c.name)) {
      EXPECT_EQ(EntryKey83(c.made), LookupKey83(c.name, false)) << c.name;
    }
  }
}

TEST(DosNamesTest, EntryKey83OfValidAndInvalidNames) {
  struct Case {
    std::string upper_name;
    std::string key;  // empty: no 8.3 name
  } cases[] = {
      {"README", "README     "},
      {"FOO.ZIP", "FOO     ZIP"},
      {"ABCDEFGH.ZIP", "ABCDEFGHZIP"},
      {"A.B", "A       B  "},
      {"FBOARDS.$$$", "FBOARDS $$$"},
      {"A-B_C!#", "A-B_C!#    "},
      {"\x8eRGER.ZIP", "\x8eRGER   ZIP"},
      {"\xff\x80.\xe1", "\xff\x80      \xe1  "},
      // Too long, empty or doubled parts.
      {"LONGFILENAME.TXT", ""},
      {"ABCDEFGHI", ""},
      {"FOO.ZIPX", ""},
      {".PROFILE", ""},
      {"FOO.", ""},
      {"A..B", ""},
      {"A.B.C", ""},
      {"", ""},
      {".", ""},
      // Bytes no 8.3 name holds: blanks, controls and the reserved marks.
      {"A B.TXT", ""},
      {"\x01\x02.ZIP", ""},
      {"A*.ZIP", ""},
      {"A?.ZIP", ""},
      {"A+B", ""},
      {"A,B", ""},
      {"A;1", ""},
      {"A[1]", ""},
      {"A=B", ""},
      {"A|B", ""},
      {"A\"B", ""},
      {"A:B", ""},
      {"A<B", ""},
      {"A>B", ""},
      {"A/B", ""},
      {"A\\B", ""},
      {"FOO.Z Z", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryKey83(c.upper_name), c.key) << "'" << c.upper_name << "'";
  }
}

TEST(DosNamesTest, LookupKey83CutsAndPadsEachPart) {
  struct Case {
    std::string name;
    bool wildcards;
    std::string key;
  } cases[] = {
      {"README", false, "README     "},
      {"readme.", false, "README     "},
      {"README.   ", false, "README     "},
      {"foo.zip", false, "FOO     ZIP"},
      {"FOO.ZIPSome", false, "FOO     ZIP"},       // the extension cut to 3
      {"LONGFILENAME.TXT", false, "LONGFILETXT"},  // the name part to 8
      {".PROFILE", false, "        PRO"},
      {"A.B.C", false, "A       B.C"},  // split at the first point
      {"\x84rger.zip", false, "\x8eRGER   ZIP"},
      {"", false, "           "},
      // Without wildcards a '*' is a byte like any other.
      {"*.ZIP", false, "*       ZIP"},
      // With them, '*' fills the rest of its part with '?'.
      {"*.ZIP", true, "????????ZIP"},
      {"*.*", true, "???????????"},
      {"*", true, "????????   "},
      {"GAME*.ZIP", true, "GAME????ZIP"},
      {"A*B.Z*", true, "A???????Z??"},
      {"ABCDEFGHIJ*.Z*", true, "ABCDEFGHZ??"},  // past the 8th: cut
      {"A?.ZIP", true, "A?      ZIP"},          // '?' stays, the rest blanks
      {"unpack1?.exe", true, "UNPACK1?EXE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupKey83(c.name, c.wildcards), c.key)
        << "'" << c.name << "' wildcards " << c.wildcards;
  }
}

TEST(DosNamesTest, KeyMatchesWithQuestionMarksInThePattern) {
  struct Case {
    std::string pattern;
    std::string key;
    bool matches;
  } cases[] = {
      {"FOO     ZIP", "FOO     ZIP", true},
      {"FOO     ZIP", "FOO     ZIQ", false},
      {"????????ZIP", "FOO     ZIP", true},
      {"A?      ZIP", "A       ZIP", true},  // '?' stands for the padding
      {"A?      ZIP", "AB      ZIP", true},
      {"A?      ZIP", "ABC     ZIP", false},
      {"???????????", "\x8eRGER   ZIP", true},
      {"FOO     ZIP", "FOO?    ZIP", false},  // only the pattern's count
      {"FOO     ZIP", "FOO     ZI", false},   // keys of other sizes
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyMatches(c.pattern, c.key), c.matches)
        << "'" << c.pattern << "' '" << c.key << "'";
  }
}

TEST(DosNamesTest, NameBeforeOrdersByUpperCaseThenBytes) {
  // In the order NameBefore gives: by upper case, a shorter name before the
  // longer one it starts, then by the names' own bytes.
  const std::vector<std::string> ordered = {"a",
                                            "A.ZIP",
                                            "a.zip",
                                            "AB",
                                            "Ab",
                                            "ab",
                                            "ABC",
                                            "B.ZIP",
                                            "b.zip",
                                            "Z",
                                            "z",
                                            "\x84",
                                            "\x8e",
                                            "\x8e"
                                            "x"};
  for (size_t i = 0; i < ordered.size(); ++i) {
    EXPECT_FALSE(NameBefore(ordered[i], ordered[i])) << ordered[i];
    for (size_t j = i + 1; j < ordered.size(); ++j) {
      EXPECT_TRUE(NameBefore(ordered[i], ordered[j]))
          << "'" << ordered[i] << "' before '" << ordered[j] << "'";
      EXPECT_FALSE(NameBefore(ordered[j], ordered[i]))
          << "'" << ordered[j] << "' not before '" << ordered[i] << "'";
    }
  }
  std::vector<std::string> shuffled = ordered;
  std::reverse(shuffled.begin(), shuffled.end());
  std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end(), NameBefore);
  EXPECT_EQ(shuffled, ordered);
}

TEST(DosNamesTest, WildcardsAndTheCutOfAName) {
  EXPECT_TRUE(HasWildcard("A?.ZIP"));
  EXPECT_TRUE(HasWildcard("*.*"));
  EXPECT_TRUE(HasWildcard("GAME*"));
  EXPECT_FALSE(HasWildcard("A.ZIP"));
  EXPECT_FALSE(HasWildcard(""));
  EXPECT_EQ(CutFileName(std::string(79, 'a') + "b"), std::string(79, 'a'));
  EXPECT_EQ(CutFileName(std::string("C:\\A\0B", 6)), "C:\\A");
  EXPECT_EQ(CutFileName(""), "");
}

// A part of a path that a DOS call can name holds no control byte, DEL,
// blank, or any of " * + , / : ; < = > ? [ \ ] |; code page 437 letters
// and the other punctuation are a DOS name's.
TEST(DosNamesTest, IsDosNamePartRefusesWhatNoDosNameHolds) {
  for (const std::string part : {"", "GAMES", "PKZ204G.EXE", "\x84RGER",
                                 "A_B-C", "A!#$%&'()@^`{}~", "X.Y.Z"}) {
    EXPECT_TRUE(IsDosNamePart(part)) << part;
  }
  for (std::string bad :
       {" ", "\"", "*",  "+", ",", "/",    ":",  ";",  "<",    "=",  ">",
        "?", "[",  "\\", "]", "|", "\x7F", "\r", "\n", "\x1A", "\t", "\x1B"}) {
    EXPECT_FALSE(IsDosNamePart("A" + bad + "B")) << bad;
  }
  EXPECT_FALSE(IsDosNamePart(std::string("A\0B", 3)));
}

}  // namespace

}  // namespace dosrt
