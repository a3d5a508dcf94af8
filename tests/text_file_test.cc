// The text reader on small files: line ends, the 255-byte cut, Ctrl-Z.
#include "runtime/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {

namespace {

// Puts the bytes in a fresh scratch directory and reads them back with Eof asked before each
// ReadLine, so an empty file gives an empty list, not one empty line.
std::vector<std::string> ReadAllLines(const std::string& bytes) {
  Sandbox box;
  box.Put("list.txt", bytes);
  TextFile file;
  EXPECT_TRUE(file.TryOpen(ShortString(box.Path("list.txt").string()),
                           host::NameFrom::kArgument)
                  .ok());
  std::vector<std::string> lines;
  while (!file.Eof()) lines.push_back(file.ReadLine().str());
  file.Close();
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextFileTest, LineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines want;
  };
  // A CR takes one LF after it into the same line end, so CR LF LF ends "one" and then an empty
  // line. An LF takes nothing with it, so in LF CR the CR ends an empty line of its own.
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"no end on the last line", "one\r\ntwo", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"one LF after CR belongs to it", "one\r\n\ntwo", {"one", "", "two"}},
      {"LF CR is two ends", "one\n\rtwo", {"one", "", "two"}},
      {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"empty file", "", {}},
      {"tabs and control bytes stay", "a\tb\x01\r\n", {"a\tb\x01"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAllLines(c.bytes), c.want) << c.what;
  }
}

TEST(TextFileTest, CtrlZEndsTheText) {
  // "tw" counts as a line though no line end closes it, and nothing after the Ctrl-Z is read.
  EXPECT_EQ(ReadAllLines("one\r\ntw\x1Ao\r\nthree\r\n"), (Lines{"one", "tw"}));
  EXPECT_EQ(ReadAllLines("\x1A"
                         "one\r\n"),
            Lines{});
  // The CR has already ended the line, so a Ctrl-Z in place of its LF adds no empty line.
  EXPECT_EQ(ReadAllLines("one\r\x1A\n"), Lines{"one"});
  EXPECT_EQ(ReadAllLines("one\r\n\x1A"), Lines{"one"});
}

TEST(TextFileTest, LongLinesAreCutAt255AndTheNextLineFollows) {
  std::string long_line(300, 'L');
  // Index 254 is the 255th byte, the last one kept, so a cut one byte early would lose the mark.
  long_line[254] = 'E';
  Lines lines = ReadAllLines(long_line + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], long_line.substr(0, 255));
  EXPECT_EQ(lines[1], "next");

  // Exactly 255 bytes: the line end is still skipped, no empty line follows.
  EXPECT_EQ(ReadAllLines(std::string(255, 'x') + "\r\nnext"),
            (Lines{std::string(255, 'x'), "next"}));
  // A Ctrl-Z inside the skipped rest of a long line still ends the text.
  EXPECT_EQ(ReadAllLines(std::string(260, 'x') + "\x1Amore\r\nnext"),
            Lines{std::string(255, 'x')});
}

TEST(TextFileTest, LargerThanTheReadBuffer) {
  std::string bytes;
  Lines want;
  for (int i = 0; i < 20000; ++i) {
    std::string line = "FILE" + std::to_string(i) + ".ZIP  a description";
    want.push_back(line);
    // Even numbers end in LF and odd ones in CR LF; the whole comes to about 579,000 bytes.
    bytes += line + (i % 2 ? "\r\n" : "\n");
  }
  EXPECT_EQ(ReadAllLines(bytes), want);
}

TEST(TextFileTest, MissingFileIsAStatus) {
  Sandbox box;
  TextFile file;
  // 2 is a file missing from a directory that exists, 3 a missing directory on the way, 5 a
  // directory opened as a file.
  EXPECT_EQ(file.TryOpen(ShortString(box.Path("none.txt").string()),
                         host::NameFrom::kArgument)
                .code(),
            2);
  EXPECT_EQ(file.TryOpen(ShortString(box.Path("no/none.txt").string()),
                         host::NameFrom::kArgument)
                .code(),
            3);
  EXPECT_EQ(
      file.TryOpen(ShortString(box.root().string()), host::NameFrom::kArgument)
          .code(),
      5);
  EXPECT_FALSE(file.is_open());
}

TEST(TextFileDeathTest, ReadingAFileNotOpenIs104) {
  TextFile file;
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run; the empty
  // pattern accepts any error output.
  EXPECT_EXIT(file.ReadLine(), testing::ExitedWithCode(104), "");
  EXPECT_EXIT(file.Eof(), testing::ExitedWithCode(104), "");
}

}  // namespace

}  // namespace dosrt
