// areajoin as a process: the screen's bytes, the board file's bytes, the
// report and the exit status.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "runtime/record_file.h"
#include "tests/tool_runner.h"
#include "text/io_status.h"

namespace dosrt {

namespace {

const std::string kPrefix("\0033CD \0035");
// The line before "Done." of a run that replaced the board in C:\BBS.
const std::string kKept =
    "The board before this run is kept as C:\\BBS\\FBOARDS.BAK.\r\n";

// The record areajoin must build, written out field by field.
std::string AddedRecord(const std::string& title, const std::string& list,
                        const std::string& path) {
  std::string r(132, '\0');
  auto put = [&](int offset, int capacity, std::string value) {
    value = value.substr(0, capacity);
    r[offset] = static_cast<char>(value.size());
    r.replace(offset + 1, value.size(), value);
  };
  put(0, 39, kPrefix + title);
  put(40, 8, list);
  put(49, 30, path);
  put(80, 30, "D:\\");
  r[127] = 1;
  r[128] = 30;
  r[129] = 70;
  r[130] = 64;
  return r;
}

// The listing name of the n-th new disc area of a board without any.
std::string ListNameOf(int n) {
  const std::string digits = std::to_string(n);
  return "@" + std::string("FILES").substr(0, 7 - digits.size()) + digits;
}

// AREAS.CD lines D:\A1 to D:\A<n>, and the records they add, from the
// first to the count-th.
std::string ManyAreas(int n) {
  std::string lines;
  for (int i = 1; i <= n; ++i) lines += "D:\\A" + std::to_string(i) + "\r\n";
  return lines;
}
std::string ManyAdded(int count) {
  std::string records;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "A" + std::to_string(i);
    records += AddedRecord(name, ListNameOf(i), "D:\\" + name + "\\");
  }
  return records;
}

// The names in a host directory.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string AreaLines(const std::string& title, const std::string& list,
                      const std::string& path) {
  return "Area name: " + (kPrefix + title).substr(0, 39) +
         "Filename : " + list + "\r\n Path     : " + path + "\r\n\r\n";
}

class AreajoinTest : public testing::Test {
 protected:
  void SetUp() override {
    old_board_ =
        BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\", true),
                    MakeBoard("Games", "GAMES", "C:\\GAMES\\", true)});
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    box_.MakeDir("work");
  }
  ToolRun Run(std::vector<std::string> args = {"C:\\BBS"},
              std::map<std::string, std::string> env = {},
              std::vector<std::pair<int, uint64_t>> limits = {}) {
    env["DOSDRIVE_C"] = box_.Path("c").string();
    return RunTool({AREAJOIN_PATH, args, box_.Path("work"), env, limits});
  }
  std::string Board() { return box_.Get("c/BBS/FBOARDS.DAT"); }
  std::string Added() { return Board().substr(old_board_.size()); }

  Sandbox box_;
  std::string old_board_;
};

TEST_F(AreajoinTest, UsageScreenWithoutArguments) {
  ToolRun run = Run({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "AREAJOIN.EXE - Make a file of directory names to add and name "
            "it AREAS.CD\r\n\r\nUsage\r\n\r\n    AREAJOIN <path to "
            "Mboards.dat>\r\n\r\n");
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(Board(), old_board_);
}

TEST_F(AreajoinTest, AppendsOneAreaPerLine) {
  box_.Put("work/AREAS.CD",
           Crlf("D:\\GAMES\\ARCADE\\\nD:\\UTIL\\ARCHIVE\nd:\\util\n"));
  for (const char* dir : {"C:\\BBS", "C:\\BBS\\", "c:/bbs"}) {
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    ToolRun run = Run({dir});
    std::string shown = std::string(dir) == "c:/bbs" ? "c:/bbs\\" : "C:\\BBS\\";
    EXPECT_EQ(run.status, 0) << dir;
    EXPECT_EQ(run.report, "") << dir;
    EXPECT_EQ(run.console,
              "Adding AREAS.CD to " + shown + "FBOARDS.DAT.\r\n" +
                  AreaLines("GAMES ARCADE ", "@FILES1", "D:\\GAMES\\ARCADE\\") +
                  AreaLines("UTIL ARCHIVE", "@FILES2", "D:\\UTIL\\ARCHIVE\\") +
                  AreaLines("util", "@FILES3", "d:\\util\\") +
                  "The board before this run is kept as " + shown +
                  "FBOARDS.BAK.\r\nDone.\r\n\r\n")
        << dir;
    EXPECT_EQ(box_.Get("c/BBS/FBOARDS.BAK"), old_board_) << dir;
    EXPECT_EQ(Board().substr(0, old_board_.size()), old_board_);
    EXPECT_EQ(
        Added(),
        AddedRecord("GAMES ARCADE ", "@FILES1", "D:\\GAMES\\ARCADE\\") +
            AddedRecord("UTIL ARCHIVE", "@FILES2", "D:\\UTIL\\ARCHIVE\\") +
            AddedRecord("util", "@FILES3", "d:\\util\\"))
        << dir;
  }
}

// The lines of a hand-written AREAS.CD that name no new directory of a
// drive add nothing and use no number: a blank line is passed over
// silently; a line without a drive letter, and one whose path is too long
// for an area, are not added (the run ends with 1); a path that is an area
// of the board already, or came earlier in the file, is said and passed
// over (no failure).
TEST_F(AreajoinTest, LinesThatNameNoNewDirectoryAddNothing) {
  box_.Put("c/BBS/FBOARDS.DAT",
           BoardBytes({MakeBoard("Up", "UPLOADS", "C:\\BBS\\UP\\"),
                       MakeBoard("Old", "@FILES1", "d:\\games\\")}));
  struct Case {
    const char* what;
    std::string line;
    std::string screen;  // after the first area, before the last
    int status;
  } cases[] = {
      {"empty", "", "", 0},
      {"blanks", "   ", "", 0},
      {"blanks and tabs", " \t\t ", "", 0},
      {"no drive", "GAMES\\ARCADE",
       "Not added: GAMES\\ARCADE has no drive letter.\r\n\r\n", 1},
      {"a Unix path", "/srv/discs/cpm/BEEHIVE",
       "Not added: /srv/discs/cpm/BEEHIVE has no drive letter.\r\n\r\n", 1},
      {"led by a blank", " D:\\X",
       "Not added:  D:\\X has no drive letter.\r\n\r\n", 1},
      {"a board's area", "D:\\GAMES",
       "Already an area of the board: D:\\GAMES\\\r\n\r\n", 0},
      {"too long", "D:\\" + std::string(27, 'L'),
       "Not added: D:\\" + std::string(27, 'L') +
           "\\ is longer than 30 characters.\r\n\r\n",
       1},
      // A line holding a control byte names no directory of DOS: it is
      // shown with each as ^X (DEL as ^?), so that it acts on no screen.
      {"a form feed", "D:\\X\fC:",
       "Not added: D:\\X^LC: holds a control character.\r\n\r\n", 1},
      {"a tab", "D:\\A\tB",
       "Not added: D:\\A^IB holds a control character.\r\n\r\n", 1},
      {"an escape", "D:\\A\x1B[2J",
       "Not added: D:\\A^[[2J holds a control character.\r\n\r\n", 1},
      {"DEL", "D:\\A\x7F",
       "Not added: D:\\A^? holds a control character.\r\n\r\n", 1},
      {"no drive before a control byte", "X\x01",
       "Not added: X\x01 has no drive letter.\r\n\r\n", 1},
      {"a control byte before the length",
       "D:\\" + std::string(40, 'L') + "\x01",
       "Not added: D:\\" + std::string(40, 'L') +
           "^A holds a control character.\r\n\r\n",
       1},
      // "D:GAMES" would be a directory of the drive's current one.
      {"no backslash", "D:GAMES\\ARCADE",
       "Not added: D:GAMES\\ARCADE has no backslash after its drive.\r\n\r\n",
       1},
      {"no backslash before the length", "D:" + std::string(40, 'L'),
       "Not added: D:" + std::string(40, 'L') +
           " has no backslash after its drive.\r\n\r\n",
       1},
  };
  const std::string board = box_.Get("c/BBS/FBOARDS.DAT");
  for (const Case& c : cases) {
    box_.Put("c/BBS/FBOARDS.DAT", board);
    box_.Put("work/AREAS.CD", Crlf("D:\\A\n") + c.line + Crlf("\nD:\\B\n"));
    ToolRun run = Run();
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.console, "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                               AreaLines("A", "@FILES2", "D:\\A\\") + c.screen +
                               AreaLines("B", "@FILES3", "D:\\B\\") + kKept +
                               "Done.\r\n\r\n")
        << c.what;
    EXPECT_EQ(box_.Get("c/BBS/FBOARDS.DAT"),
              board + AddedRecord("A", "@FILES2", "D:\\A\\") +
                  AddedRecord("B", "@FILES3", "D:\\B\\"))
        << c.what;
  }
  // Each spelling of one directory is one area: '/' for '\\', doubled
  // separators, "." and ".." parts; the line is stored as written.
  box_.Put("c/BBS/FBOARDS.DAT", board);
  box_.Put("work/AREAS.CD",
           Crlf("D:\\ARC\\GAMES\nD:/ARC/GAMES\nD:\\ARC\\.\\GAMES\n"
                "D:\\ARC\\GAMES\\..\\GAMES\nd:\\\\arc\\\\games\nD:/GAMES/.\n"));
  ToolRun spelt = Run();
  EXPECT_EQ(spelt.status, 0);
  EXPECT_EQ(spelt.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                AreaLines("ARC GAMES", "@FILES2", "D:\\ARC\\GAMES\\") +
                "Already an area of the board: D:/ARC/GAMES\\\r\n\r\n"
                "Already an area of the board: D:\\ARC\\.\\GAMES\\\r\n\r\n"
                "Already an area of the board: "
                "D:\\ARC\\GAMES\\..\\GAMES\\\r\n\r\n"
                "Already an area of the board: d:\\\\arc\\\\games\\\r\n\r\n"
                "Already an area of the board: D:/GAMES/.\\\r\n\r\n" +
                kKept + "Done.\r\n\r\n");
  EXPECT_EQ(box_.Get("c/BBS/FBOARDS.DAT"),
            board + AddedRecord("ARC GAMES", "@FILES2", "D:\\ARC\\GAMES\\"));

  // The same line twice, in any case and with or without its backslash,
  // adds one area; running the same AREAS.CD again adds none.
  box_.Put("c/BBS/FBOARDS.DAT", board);
  box_.Put("work/AREAS.CD", Crlf("D:\\NEW\nd:\\new\\\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                             AreaLines("NEW", "@FILES2", "D:\\NEW\\") +
                             "Already an area of the board: d:\\new\\\r\n"
                             "\r\n" +
                             kKept + "Done.\r\n\r\n");
  const std::string once = box_.Get("c/BBS/FBOARDS.DAT");
  run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
            "Already an area of the board: D:\\NEW\\\r\n\r\n"
            "Already an area of the board: d:\\new\\\r\n\r\nDone.\r\n\r\n");
  EXPECT_EQ(box_.Get("c/BBS/FBOARDS.DAT"), once);
  // A run that adds nothing replaces neither the board nor its backup.
  EXPECT_EQ(box_.Get("c/BBS/FBOARDS.BAK"), board);
}

TEST_F(AreajoinTest, LfOnlyLinesAndALongTitle) {
  // 30 characters with the backslash: the longest path that fits.
  std::string path = "D:\\" + std::string(26, 'A') + "\\";
  box_.Put("work/areas.cd", "D:\\ONE\nD:\\TWO\n" + path.substr(0, 29) + "\n");
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Added(), AddedRecord("ONE", "@FILES1", "D:\\ONE\\") +
                         AddedRecord("TWO", "@FILES2", "D:\\TWO\\") +
                         AddedRecord(std::string(26, 'A'), "@FILES3", path));
}

TEST_F(AreajoinTest, NotFoundEnds) {
  ToolRun run = Run();  // no AREAS.CD
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
            "AREAS.CD not found.... please make one if you plan to use this "
            "program.\r\n\r\nExiting\r\n\r\n");
  EXPECT_EQ(Board(), old_board_);
  // The new board begun beside the old one is taken away again.
  EXPECT_EQ(Names(box_.Path("c/BBS")), std::set<std::string>{"FBOARDS.DAT"});

  box_.Put("work/AREAS.CD", "D:\\X\r\n");
  run = Run({"C:\\NOWHERE"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\NOWHERE\\FBOARDS.DAT.\r\n"
            "C:\\NOWHERE\\FBOARDS.DAT not found....\r\n\r\nExiting\r\n\r\n");
  EXPECT_EQ(run.report, "");
  EXPECT_FALSE(box_.Exists("c/NOWHERE"));

  // A board that is there but cannot be opened for writing is no missing
  // one: a read-only board is error 5, as under DOS; any other failure is
  // its own number.
  fs::permissions(box_.Path("c/BBS/FBOARDS.DAT"), fs::perms::owner_read);
  run = Run();
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
            "C:\\BBS\\fboards.dat: access denied\r\n");
  EXPECT_TRUE(std::regex_match(
      run.report, std::regex("Runtime error 005 at 0001:[0-9A-F]{4}\\.\r\n")));
  EXPECT_EQ(Board(), old_board_);
  fs::permissions(box_.Path("c/BBS/FBOARDS.DAT"), fs::perms::owner_all);
  run = Run({"C:\\BBS"}, {{"DOSTEST_FAIL_OP", "open"},
                          {"DOSTEST_FAIL_NAME", "fboards.dat"},
                          {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 154);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
            "C:\\BBS\\fboards.dat: data error\r\n");
  EXPECT_EQ(Board(), old_board_);
}

TEST_F(AreajoinTest, NumbersAreNeverShared) {
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\nD:\\C\n"));
  ASSERT_EQ(Run().status, 0);
  // The second run goes on after the first's areas.
  box_.Put("work/AREAS.CD", Crlf("D:\\D\nD:\\E\nD:\\F\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  auto records = ParseBoard(Board());
  ASSERT_EQ(records.size(), 8u);
  std::vector<std::string> names;
  for (size_t i = 2; i < records.size(); ++i) {
    names.push_back(ListName(records[i]).str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"@FILES1", "@FILES2", "@FILES3",
                                             "@FILES4", "@FILES5", "@FILES6"}));
}

TEST_F(AreajoinTest, NumbersSkipDiscAreasAndListingFilesInUse) {
  box_.Put("c/BBS/FBOARDS.DAT",
           BoardBytes({MakeBoard("x", "@files1", "D:\\X\\"),
                       MakeBoard("y", "`FILES3", "D:\\Y\\"),
                       MakeBoard("z", "FILES4", "C:\\Z\\")}));  // no mark
  box_.Put("c/BBS/files2.DIR", "");
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  auto records = ParseBoard(Board());
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(ListName(records[3]).str(), "@FILES4");
  EXPECT_EQ(ListName(records[4]).str(), "@FILES5");
}

// A disc area's list name with blanks at its end names the listing DOS finds
// for it ("@FILES1 " is FILES1.DIR): its number is taken, never given to a
// new area to share that listing.
TEST_F(AreajoinTest, NumbersSkipAListNameEndingInBlanks) {
  box_.Put("c/BBS/FBOARDS.DAT",
           BoardBytes({MakeBoard("x", "@FILES1 ", "D:\\X\\"),
                       MakeBoard("y", "@FILES2  ", "D:\\Y\\"),
                       MakeBoard("z", "@FIL ES3", "D:\\Z\\")}));
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0) << run.console;
  auto records = ParseBoard(Board());
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(ListName(records[3]).str(), "@FILES3");
  EXPECT_EQ(ListName(records[4]).str(), "@FILES4");
}

TEST_F(AreajoinTest, AHundredLinesKeepTheirDigitsWhole) {
  std::string areas;
  for (int i = 1; i <= 1001; ++i) areas += "D:\\D" + std::to_string(i) + "\r\n";
  box_.Put("work/AREAS.CD", areas);
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  auto records = ParseBoard(Added());
  ASSERT_EQ(records.size(), 1001u);
  EXPECT_EQ(ListName(records[8]).str(), "@FILES9");
  EXPECT_EQ(ListName(records[98]).str(), "@FILES99");
  EXPECT_EQ(ListName(records[99]).str(), "@FILE100");
  EXPECT_EQ(ListName(records[998]).str(), "@FILE999");
  EXPECT_EQ(ListName(records[999]).str(), "@FIL1000");
  EXPECT_EQ(ListName(records[1000]).str(), "@FIL1001");
}

TEST_F(AreajoinTest, APathLongerThan30IsNotAdded) {
  std::string long_dir = "D:\\" + std::string(27, 'L');  // 31 with '\'
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n" + long_dir + "\nD:\\B\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                AreaLines("A", "@FILES1", "D:\\A\\") + "Not added: " +
                long_dir + "\\ is longer than 30 characters.\r\n\r\n" +
                AreaLines("B", "@FILES2", "D:\\B\\") + kKept + "Done.\r\n\r\n");
  EXPECT_EQ(Added(), AddedRecord("A", "@FILES1", "D:\\A\\") +
                         AddedRecord("B", "@FILES2", "D:\\B\\"));
}

// The report's screen line names the board as the tool spelt it; the board
// stays byte for byte as it was, and nothing is left beside it.
TEST_F(AreajoinTest, ABoardEndingInAPieceStopsWith100BeforeAdding) {
  box_.Put("c/BBS/FBOARDS.DAT", old_board_ + std::string(50, 'p'));
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n"));
  for (const char* dir : {"C:\\BBS", "c:\\bbs\\"}) {
    ToolRun run = Run({dir});
    const std::string shown =
        std::string(dir) == "C:\\BBS" ? "C:\\BBS\\" : "c:\\bbs\\";
    EXPECT_EQ(run.status, 100) << dir;
    EXPECT_TRUE(std::regex_match(
        run.report, std::regex("Runtime error 100 at 0001:[0-9A-F]{4}\\.\r\n")))
        << run.report;
    EXPECT_EQ(run.console, "Adding AREAS.CD to " + shown + "FBOARDS.DAT.\r\n" +
                               shown + "fboards.dat: disk read error\r\n")
        << dir;
    EXPECT_EQ(Board(), old_board_ + std::string(50, 'p')) << dir;
    EXPECT_EQ(Names(box_.Path("c/BBS")), std::set<std::string>{"FBOARDS.DAT"})
        << dir;
  }
}

// The new board (the old records, then the new) goes out a piece of whole
// records at a time (496 of them in 64 KiB). A write that fails part way ends
// the run with its report and puts the new board in place holding the whole
// records written before it: the old ones as they were, never a torn one. The
// screen shows the areas the new board holds, and no more.
TEST_F(AreajoinTest, AFailedWriteLeavesOnlyWholeRecords) {
  struct Case {
    const char* what;
    int lines;         // of AREAS.CD
    const char* kind;  // of the failure of the second write
    int error;
    int added;  // new records in the board after the run
  };
  // The records of a piece; the old board's two are in the first.
  constexpr int kPiece = RecordFile::kBufferBytes / 132;
  const Case cases[] = {
      // The second piece fails: none of it, or the half of it that went
      // out, stays.
      {"io", 3 * kPiece, "io", 154, kPiece - 2},
      {"denied", 3 * kPiece, "denied", 5, kPiece - 2},
      {"short", 3 * kPiece, "shortwrite", 101, kPiece - 2 + kPiece / 2},
      // The last piece, 3 records, at the end: half of it is a record and
      // a half, cut back to the whole one.
      {"short last", kPiece + 1, "shortwrite", 101, kPiece - 2 + 1},
  };
  for (const Case& c : cases) {
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    box_.Put("work/AREAS.CD", ManyAreas(c.lines));
    ToolRun run = Run({"C:\\BBS"}, {{"DOSTEST_FAIL_OP", "write"},
                                    {"DOSTEST_FAIL_AT", "2"},
                                    {"DOSTEST_FAIL_KIND", c.kind}});
    EXPECT_EQ(run.status, c.error) << c.what;
    char number[8];
    std::snprintf(number, sizeof number, "%03d", c.error);
    EXPECT_TRUE(std::regex_match(
        run.report, std::regex(std::string("Runtime error ") + number +
                               " at 0001:[0-9A-F]{4}\\.\r\n")))
        << c.what << ": " << run.report;
    EXPECT_EQ(Board().substr(0, old_board_.size()), old_board_) << c.what;
    EXPECT_EQ(Added(), ManyAdded(c.added)) << c.what;
    // The new board is put in place at the report, the old one kept.
    EXPECT_EQ(Names(box_.Path("c/BBS")),
              (std::set<std::string>{"FBOARDS.BAK", "FBOARDS.DAT"}))
        << c.what;
    EXPECT_EQ(box_.Get("c/BBS/FBOARDS.BAK"), old_board_) << c.what;
    // The screen shows the areas the board holds, then names the file
    // that failed.
    const std::string last = "Filename : " + ListNameOf(c.added) + "\r\n";
    const std::string next = "Filename : " + ListNameOf(c.added + 1) + "\r\n";
    EXPECT_NE(run.console.find(last), std::string::npos) << c.what;
    EXPECT_EQ(run.console.find(next), std::string::npos) << c.what;
    const std::string end =
        " Path     : D:\\A" + std::to_string(c.added) +
        "\\\r\n\r\nC:\\BBS\\FBOARDS.$$$: " + ErrorMeaning(c.error) + "\r\n";
    ASSERT_GE(run.console.size(), end.size()) << c.what;
    EXPECT_EQ(run.console.substr(run.console.size() - end.size()), end)
        << c.what;
  }
}

// A real limit on the file size: the host refuses the write part way into
// a record (EFBIG), as a full disk does; the new board is cut back to its
// last whole record and put in place, and the run ends with 101.
TEST_F(AreajoinTest, AFileSizeLimitCutsTheBoardBackToWholeRecords) {
  box_.Put("work/AREAS.CD", ManyAreas(1200));
  // The limit falls inside a record of the second piece.
  constexpr uint64_t kLimit = 100000;
  static_assert(kLimit > RecordFile::kBufferBytes && kLimit % 132 != 0);
  ToolRun run = Run({"C:\\BBS"}, {}, {{RLIMIT_FSIZE, kLimit}});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(std::regex_match(
      run.report, std::regex("Runtime error 101 at 0001:[0-9A-F]{4}\\.\r\n")))
      << run.report;
  EXPECT_EQ(Board().size(), kLimit / 132 * 132);
  EXPECT_EQ(Board().substr(0, old_board_.size()), old_board_);
  EXPECT_EQ(Added(), ManyAdded(kLimit / 132 - 2));
  EXPECT_EQ(Names(box_.Path("c/BBS")),
            (std::set<std::string>{"FBOARDS.BAK", "FBOARDS.DAT"}));
  EXPECT_EQ(box_.Get("c/BBS/FBOARDS.BAK"), old_board_);
  const std::string end =
      " Path     : D:\\A" + std::to_string(kLimit / 132 - 2) +
      "\\\r\n\r\nC:\\BBS\\FBOARDS.$$$: disk write error\r\n";
  ASSERT_GE(run.console.size(), end.size());
  EXPECT_EQ(run.console.substr(run.console.size() - end.size()), end);
}

// The look-up of a listing in the data directory that cannot tell whether
// it is there ends the run with its report before anything is added: a
// number is never used unchecked. "Not found" is its absence.
TEST_F(AreajoinTest, ALookUpThatFailsEndsTheRun) {
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\n"));
  struct Case {
    const char* kind;
    int error;
  } cases[] = {{"io", 154}, {"denied", 5}, {"notfound", 0}};
  for (const Case& c : cases) {
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    ToolRun run = Run({"C:\\BBS"}, {{"DOSTEST_FAIL_OP", "find"},
                                    {"DOSTEST_FAIL_AT", "1"},
                                    {"DOSTEST_FAIL_KIND", c.kind}});
    EXPECT_EQ(run.status, c.error) << c.kind;
    const std::set<std::string> names =
        c.error == 0 ? std::set<std::string>{"FBOARDS.BAK", "FBOARDS.DAT"}
                     : std::set<std::string>{"FBOARDS.DAT"};
    EXPECT_EQ(Names(box_.Path("c/BBS")), names) << c.kind;
    fs::remove(box_.Path("c/BBS/FBOARDS.BAK"));
    if (c.error == 0) {
      EXPECT_EQ(run.report, "") << c.kind;
      EXPECT_EQ(Added(), AddedRecord("A", "@FILES1", "D:\\A\\") +
                             AddedRecord("B", "@FILES2", "D:\\B\\"))
          << c.kind;
      continue;
    }
    char number[8];
    std::snprintf(number, sizeof number, "%03d", c.error);
    EXPECT_TRUE(std::regex_match(
        run.report, std::regex(std::string("Runtime error ") + number +
                               " at 0001:[0-9A-F]{4}\\.\r\n")))
        << c.kind << ": " << run.report;
    EXPECT_EQ(run.console,
              "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
              "C:\\BBS\\FILES1.DIR: " +
                  ErrorMeaning(c.error) + "\r\n")
        << c.kind;
    EXPECT_EQ(Board(), old_board_) << c.kind;
  }
}

// Once the new board is in place nothing undoes it: a failure to write
// its directory out is said before the end, and the run is done.
TEST_F(AreajoinTest, AFailureOnceTheBoardIsInPlaceIsAWarning) {
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n"));
  ToolRun run = Run({"C:\\BBS"},
                    {{"DOSTEST_FAIL_OP", "syncdir"}, {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                AreaLines("A", "@FILES1", "D:\\A\\") +
                "C:\\BBS\\fboards.dat is in place, but writing its directory "
                "out failed: data error.\r\n" +
                kKept + "Done.\r\n\r\n");
  EXPECT_EQ(Added(), AddedRecord("A", "@FILES1", "D:\\A\\"));
}

// A data directory given as a host path is not held to the 79 bytes of a
// DOS name.
TEST_F(AreajoinTest, AHostPathDataDirectoryOfAnyLength) {
  const std::string dir = "c/" + std::string(90, 'L') + "/BBS";
  box_.Put(dir + "/FBOARDS.DAT", old_board_);
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n"));
  ToolRun run = Run({box_.Path(dir).string()});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(box_.Get(dir + "/FBOARDS.DAT"),
            old_board_ + AddedRecord("A", "@FILES1", "D:\\A\\"));
}

// A board file that is there in another case is the one replaced, and
// keeps its name.
TEST_F(AreajoinTest, ABoardInAnotherCaseKeepsItsName) {
  fs::rename(box_.Path("c/BBS/FBOARDS.DAT"), box_.Path("c/BBS/fboards.dat"));
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Names(box_.Path("c/BBS")),
            (std::set<std::string>{"FBOARDS.BAK", "fboards.dat"}));
  EXPECT_EQ(box_.Get("c/BBS/fboards.dat"),
            old_board_ + AddedRecord("A", "@FILES1", "D:\\A\\"));
}

// The new board takes the old one's place where the old one is: a board
// reached through a symbolic link is replaced beside the file the link
// leads to, the link stays, and the new file has the old one's permission
// bits; a hard link to the old board keeps the old bytes.
TEST_F(AreajoinTest, TheBoardIsReplacedWhereItIs) {
  box_.Put("data/FBOARDS.DAT", old_board_);
  fs::permissions(box_.Path("data/FBOARDS.DAT"), fs::perms::owner_read |
                                                     fs::perms::owner_write |
                                                     fs::perms::group_read);
  fs::remove(box_.Path("c/BBS/FBOARDS.DAT"));
  fs::create_symlink(box_.Path("data/FBOARDS.DAT"),
                     box_.Path("c/BBS/FBOARDS.DAT"));
  fs::create_hard_link(box_.Path("data/FBOARDS.DAT"), box_.Path("OLD.DAT"));
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0) << run.console << run.report;
  EXPECT_TRUE(fs::is_symlink(box_.Path("c/BBS/FBOARDS.DAT")));
  EXPECT_EQ(box_.Get("data/FBOARDS.DAT"),
            old_board_ + AddedRecord("A", "@FILES1", "D:\\A\\"));
  EXPECT_EQ(
      fs::status(box_.Path("data/FBOARDS.DAT")).permissions(),
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(box_.Get("OLD.DAT"), old_board_);
  // The board it replaced is kept beside it, named by its host path.
  EXPECT_EQ(Names(box_.Path("data")),
            (std::set<std::string>{"FBOARDS.BAK", "FBOARDS.DAT"}));
  EXPECT_EQ(box_.Get("data/FBOARDS.BAK"), old_board_);
  EXPECT_TRUE(run.console.ends_with(
      "The board before this run is kept as " +
      (fs::canonical(box_.Path("data")) / "FBOARDS.BAK").string() +
      ".\r\nDone.\r\n\r\n"))
      << run.console;
  EXPECT_EQ(Names(box_.Path("c/BBS")), std::set<std::string>{"FBOARDS.DAT"});
}

// A run that adds an area keeps the board it replaces beside it: a hard
// link to the old board, or a copy where no link can be made, put in place
// before the new board. A backup there in another case keeps its name; one
// that cannot be made is said, and the run is done all the same.
TEST_F(AreajoinTest, KeepsTheBoardItReplaces) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::function<void(const Sandbox&)> setup;
    std::string line;    // before "Done."
    std::string backup;  // its name in c/BBS, or empty for none
    bool linked;         // a hard link to the old board
  };
  const auto nothing = [](const Sandbox&) {};
  const std::vector<Case> cases = {
      {"a hard link", {}, nothing, kKept, "FBOARDS.BAK", true},
      {"an earlier backup in another case",
       {},
       [](const Sandbox& box) { box.Put("c/BBS/fboards.bak", "earlier"); },
       "The board before this run is kept as C:\\BBS\\fboards.bak.\r\n",
       "fboards.bak",
       true},
      {"no link: a copy",
       {{"DOSTEST_FAIL_OP", "backup"}, {"DOSTEST_FAIL_AT", "1"}},
       nothing,
       kKept,
       "FBOARDS.BAK",
       false},
      {"neither a link nor a copy",
       {{"DOSTEST_FAIL_OP", "backup"},
        {"DOSTEST_FAIL_AT", "1"},
        {"DOSTEST_FAIL_COUNT", "2"}},
       nothing,
       "Cannot keep the board before this run: data error.\r\n",
       "",
       false},
      {"the rename refused",
       {{"DOSTEST_FAIL_OP", "backup"},
        {"DOSTEST_FAIL_AT", "2"},
        {"DOSTEST_FAIL_KIND", "denied"}},
       nothing,
       "Cannot keep the board before this run: access denied.\r\n",
       "",
       false},
      {"a directory in its place",
       {},
       [](const Sandbox& box) { box.MakeDir("c/BBS/FBOARDS.BAK"); },
       "Cannot keep the board before this run: access denied.\r\n",
       "",
       false},
  };
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : Names(box_.Path("c/BBS"))) {
      fs::remove_all(box_.Path("c/BBS/" + name));
    }
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    fs::create_hard_link(box_.Path("c/BBS/FBOARDS.DAT"), box_.Path("OLD.DAT"));
    c.setup(box_);
    const ToolRun run = Run({"C:\\BBS"}, c.env);
    EXPECT_EQ(run.status, 0) << run.report;
    EXPECT_EQ(run.console, "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                               AreaLines("A", "@FILES1", "D:\\A\\") + c.line +
                               "Done.\r\n\r\n");
    EXPECT_EQ(Board(), old_board_ + AddedRecord("A", "@FILES1", "D:\\A\\"));
    std::set<std::string> names = {"FBOARDS.DAT"};
    if (!c.backup.empty()) {
      names.insert(c.backup);
      EXPECT_EQ(box_.Get("c/BBS/" + c.backup), old_board_);
      EXPECT_EQ(
          fs::equivalent(box_.Path("c/BBS/" + c.backup), box_.Path("OLD.DAT")),
          c.linked);
    } else if (fs::is_directory(box_.Path("c/BBS/FBOARDS.BAK"))) {
      names.insert("FBOARDS.BAK");
    }
    // Nothing is left of the backup's making.
    EXPECT_EQ(Names(box_.Path("c/BBS")), names);
    fs::remove(box_.Path("OLD.DAT"));
  }
  // The undo: the backup copied over the board gives the old board back.
  box_.Put("c/BBS/FBOARDS.DAT", old_board_);
  fs::remove_all(box_.Path("c/BBS/FBOARDS.BAK"));
  ASSERT_EQ(Run().status, 0);
  fs::copy_file(box_.Path("c/BBS/FBOARDS.BAK"), box_.Path("c/BBS/FBOARDS.DAT"),
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(Board(), old_board_);
}

// Ctrl-C ends the run at its next record, line or screen write. While the
// old board is copied, the board stays as it was; once an area is added,
// the new board holds it, and the screen shows it before the "^C".
TEST_F(AreajoinTest, CtrlCEndsAtTheNextRecordOrLine) {
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\n"));
  // The 1st operation is the lock; Ctrl-C comes with the 2nd, the open of
  // the board file, and ends the run at the first record of the copy.
  ToolRun run = Run({"C:\\BBS"}, {{"DOSTEST_SIGINT_AT", "2"}});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console, "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n^C\r\n");
  EXPECT_EQ(Board(), old_board_);
  EXPECT_EQ(Names(box_.Path("c/BBS")), std::set<std::string>{"FBOARDS.DAT"});

  // With the look-up of the listings in the data directory, made for the
  // first line, it ends after that line.
  const fs::path trace = box_.Path("trace.txt");
  ASSERT_EQ(Run({"C:\\BBS"}, {{"DOSTEST_TRACE", trace.string()}}).status, 0);
  std::ifstream lines(trace);
  std::string number, op, name, at;
  while (lines >> number >> op && std::getline(lines, name)) {
    if (op == "find") {
      at = number;
      break;
    }
  }
  ASSERT_FALSE(at.empty());
  box_.Put("c/BBS/FBOARDS.DAT", old_board_);
  run = Run({"C:\\BBS"}, {{"DOSTEST_SIGINT_AT", at}});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.console, "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                             AreaLines("A", "@FILES1", "D:\\A\\") + "^C\r\n");
  EXPECT_EQ(Added(), AddedRecord("A", "@FILES1", "D:\\A\\"));
}

}  // namespace

namespace {

TEST(AreajoinTerminalTest, ClearsTheScreenAndShowsGlyphs) {
  Sandbox box;
  box.Put("c/BBS/FBOARDS.DAT", "");
  box.Put("work/AREAS.CD", "D:\\A\x84\r\nD:\\A\x1B[2J\r\n");
  std::string screen = RunOnTerminal({AREAJOIN_PATH,
                                      {"C:\\BBS"},
                                      box.Path("work"),
                                      {{"DOSDRIVE_C", box.Path("c").string()}}})
                           .console;
  EXPECT_EQ(screen,
            "\x1b[H\x1b[2J"
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
            "Area name: ♥3CD ♥5AäFilename : @FILES1\r\n"
            " Path     : D:\\Aä\\\r\n\r\n"
            "Not added: D:\\A^[[2J holds a control character.\r\n\r\n"
            "The board before this run is kept as C:\\BBS\\FBOARDS.BAK.\r\n"
            "Done.\r\n\r\n");
}

}  // namespace

}  // namespace dosrt
