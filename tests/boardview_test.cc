// boardview as a process: the table and the JSON form of board and listing
// files made here, the warnings for a trailing piece, a wrong count and an
// overlong length byte, how a file is found and told apart, and the files
// that the tools themselves make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/listing_record.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

const char kCd[] =
    "\x03"
    "3CD \x03"
    "5";  // the colour codes areajoin writes

std::string Entry(const std::string& name, const std::string& description,
                  uint16_t blocks, const std::string& by,
                  const std::string& date, int16_t day) {
  ListingRecord r{};
  SetFileName(r, ShortString(name));
  SetDescription(r, ShortString(description));
  SetSizeBlocks(r, blocks);
  SetAddedBy(r, ShortString(by));
  SetAddedDate(r, ShortString(date));
  SetAddedDay(r, day);
  return std::string(r.begin(), r.end());
}

std::string Header(uint16_t count) {
  ListingRecord r{};
  SetEntryCount(r, count);
  return std::string(r.begin(), r.end());
}

class BoardviewTest : public testing::Test {
 protected:
  ToolRun View(std::vector<std::string> args,
               std::map<std::string, std::string> env = {}) {
    env.emplace("DOSDRIVE_C", box_.Path("c").string());
    return RunTool({BOARDVIEW_PATH, args, box_.root(), env});
  }
  void PutListing(const std::string& bytes) {
    box_.Put("c/BBS/DFILES/FILES1.DIR", bytes);
  }

  Sandbox box_;
  const std::string board_ = BoardBytes(
      {MakeBoard(std::string(kCd) + "GAMES", "@FILES1", "D:\\GAMES\\"),
       MakeBoard("Caf\x82 \"uploads\"", "UPLOADS", "C:\\BBS\\UP\\")});
  const std::string entries_ =
      Entry("PACMAN  .ZIP", "Eat the dots", 2, "Sam Sysop", "03/15/24", 14318) +
      Entry("README  .   ", "", 0, "Sam Sysop", "12/31/84", 0);
};

TEST_F(BoardviewTest, BoardTableDecodesEveryField) {
  std::string board = board_;
  board[80] = 3;  // the second path of area 1: "D:\"
  board.replace(81, 3, "D:\\");
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", board);
  ToolRun run = View({"C:\\BBS\\DFILES\\fboards.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.report,
            "C:\\BBS\\DFILES\\fboards.dat: board file, 2 areas (264 bytes, "
            "132 an area)\n"
            "\n"
            "#  Area name       List name  Kind       Path        "
            "Second path  Listing file\n"
            "1  ^C3CD ^C5GAMES  @FILES1    disc       D:\\GAMES\\   "
            "D:\\          C:\\BBS\\DFILES\\FILES1.dir\n"
            "2  Café \"uploads\"  UPLOADS    hard disk  C:\\BBS\\UP\\  "
            "             C:\\BBS\\UP\\UPLOADS.dir\n");
  // It only reads.
  EXPECT_EQ(box_.Get("c/BBS/DFILES/FBOARDS.DAT"), board);
}

TEST_F(BoardviewTest, ListingTableShowsTheCountBesideTheEntries) {
  PutListing(Header(2) + entries_);
  ToolRun run = View({"C:\\BBS\\DFILES\\FILES1.DIR"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report,
            "C:\\BBS\\DFILES\\FILES1.DIR: listing file, a header and 2 "
            "entries (441 bytes, 147 a record)\n"
            "Header count: 2; entries in the file: 2\n"
            "\n"
            "#  File name     Blocks  Added by   Date        Day  "
            "Description\n"
            "1  PACMAN  .ZIP       2  Sam Sysop  03/15/24  14318  "
            "Eat the dots\n"
            "2  README  .          0  Sam Sysop  12/31/84      0\n");
}

// Files a tool stops at, or counts wrong, are still shown, with a warning.
TEST_F(BoardviewTest, WarningsForPiecesCountsAndLengthBytes) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    std::string summary;  // the report's lines up to the table
    bool table;           // a table of the records follows
  };
  std::string long_name = board_;
  long_name[0] = 60;  // Area name's length byte over its 39
  const Case cases[] = {
      {"board ending in a piece", "b/fboards.dat", board_ + "0123456789",
       "b/fboards.dat: board file, 2 areas (274 bytes, 132 an area)\n"
       "Warning: 10 bytes after the last whole record: a piece of a record "
       "(the tools stop at it with error 100)\n",
       true},
      {"board that is only a piece", "b/FBOARDS.DAT", std::string(131, 'x'),
       "b/FBOARDS.DAT: board file, 0 areas (131 bytes, 132 an area)\n"
       "Warning: 131 bytes after the last whole record: a piece of a record "
       "(the tools stop at it with error 100)\n",
       false},
      {"empty board", "b/fboards.dat", "",
       "b/fboards.dat: board file, 0 areas (0 bytes, 132 an area)\n", false},
      {"overlong length byte", "b/fboards.dat", long_name,
       "b/fboards.dat: board file, 2 areas (264 bytes, 132 an area)\n"
       "Warning: area 1: the length byte of Area name is 60, over its 39 "
       "characters; shown cut to 39\n",
       true},
      {"listing with a wrong count and a piece", "l/FILES1.DIR",
       Header(7) + entries_ + "abc",
       "l/FILES1.DIR: listing file, a header and 2 entries (444 bytes, 147 "
       "a record)\n"
       "Header count: 7; entries in the file: 2\n"
       "Warning: the header counts 7 entries, the file holds 2\n"
       "Warning: 3 bytes after the last whole record: a piece of a record "
       "(discfeed writes its next entry over it)\n",
       true},
      {"listing without a whole record", "l/files1.dir", "abc",
       "l/files1.dir: listing file, no header (3 bytes, 147 a record)\n"
       "Header count: none (no whole record); entries in the file: 0\n"
       "Warning: 3 bytes after the last whole record: a piece of a record "
       "(discfeed writes its next entry over it)\n",
       false},
      {"header only", "l/files1.dir", Header(0),
       "l/files1.dir: listing file, a header and 0 entries (147 bytes, 147 "
       "a record)\n"
       "Header count: 0; entries in the file: 0\n",
       false},
  };
  for (const Case& c : cases) {
    box_.Put(c.name, c.bytes);
    ToolRun run = View({c.name});
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.report.substr(0, c.summary.size()), c.summary) << c.what;
    EXPECT_EQ(run.report.size() > c.summary.size(), c.table) << c.what;
  }
  // An overlong length byte is shown cut to the field: the name's 12
  // bytes, then the 27 zero bytes after them up to its 39.
  box_.Put("b/fboards.dat", long_name);
  ToolRun run = View({"--json", "b/fboards.dat"});
  std::string cut = "\"area_name\": \"\\u00033CD \\u00035GAMES";
  for (int i = 12; i < 39; ++i) cut += "\\u0000";
  EXPECT_NE(run.report.find(cut + "\","), std::string::npos) << run.report;
}

// A header holds the low 16 bits of the count: 65537 entries give 1.
TEST_F(BoardviewTest, CountsPast65535AreTheirLow16Bits) {
  std::string bytes = Header(1);
  const std::string entry = entries_.substr(0, 147);
  for (int k = 0; k < 65537; ++k) bytes += entry;
  box_.Put("big.dir", bytes);
  ToolRun run = View({"big.dir"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report.substr(0, run.report.find("\n\n")),
            "big.dir: listing file, a header and 65537 entries (9634086 "
            "bytes, 147 a record)\n"
            "Header count: 1 (the low 16 bits of 65537); entries in the "
            "file: 65537");
}

TEST_F(BoardviewTest, JsonForm) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", board_ + "xy");
  ToolRun run = View({"--json", "C:\\BBS\\DFILES\\FBOARDS.DAT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.report,
      "{\n"
      "  \"file\": \"C:\\\\BBS\\\\DFILES\\\\FBOARDS.DAT\",\n"
      "  \"type\": \"board\",\n"
      "  \"size\": 266,\n"
      "  \"record_size\": 132,\n"
      "  \"trailing_bytes\": 2,\n"
      "  \"areas\": [\n"
      "    {\"number\": 1, \"area_name\": \"\\u00033CD \\u00035GAMES\", "
      "\"list_name\": \"@FILES1\", \"area_path\": \"D:\\\\GAMES\\\\\", "
      "\"second_path\": \"\", \"disc_area\": true, \"listing_file\": "
      "\"C:\\\\BBS\\\\DFILES\\\\FILES1.dir\"},\n"
      "    {\"number\": 2, \"area_name\": \"Café \\\"uploads\\\"\", "
      "\"list_name\": \"UPLOADS\", \"area_path\": \"C:\\\\BBS\\\\UP\\\\\", "
      "\"second_path\": \"\", \"disc_area\": false, \"listing_file\": "
      "\"C:\\\\BBS\\\\UP\\\\UPLOADS.dir\"}\n"
      "  ],\n"
      "  \"warnings\": [\n"
      "    \"2 bytes after the last whole record: a piece of a record "
      "(the tools stop at it with error 100)\"\n"
      "  ]\n"
      "}\n");

  PutListing(Header(2) + entries_);
  run = View({"C:\\BBS\\DFILES\\FILES1.DIR", "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report,
            "{\n"
            "  \"file\": \"C:\\\\BBS\\\\DFILES\\\\FILES1.DIR\",\n"
            "  \"type\": \"listing\",\n"
            "  \"size\": 441,\n"
            "  \"record_size\": 147,\n"
            "  \"trailing_bytes\": 0,\n"
            "  \"entry_count\": 2,\n"
            "  \"entries_in_file\": 2,\n"
            "  \"entries\": [\n"
            "    {\"number\": 1, \"file_name\": \"PACMAN  .ZIP\", "
            "\"description\": \"Eat the dots\", \"size_blocks\": 2, "
            "\"added_by\": \"Sam Sysop\", \"added_date\": \"03/15/24\", "
            "\"added_day\": 14318},\n"
            "    {\"number\": 2, \"file_name\": \"README  .   \", "
            "\"description\": \"\", \"size_blocks\": 0, \"added_by\": \"Sam "
            "Sysop\", \"added_date\": \"12/31/84\", \"added_day\": 0}\n"
            "  ],\n"
            "  \"warnings\": []\n"
            "}\n");

  // No whole record: no header, so no count.
  box_.Put("short.dir", "abc");
  run = View({"--json", "short.dir"});
  EXPECT_NE(run.report.find("\"entry_count\": null,\n"
                            "  \"entries_in_file\": 0,\n"
                            "  \"entries\": [],\n"),
            std::string::npos)
      << run.report;
}

TEST_F(BoardviewTest, TheNameOrAnOptionTellsTheKind) {
  box_.Put("areas.bin", board_);
  box_.Put("FILES.BAK", Header(2) + entries_);
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", board_);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string start;  // of the report, or of the console for status 2
  };
  const Case cases[] = {
      {{"areas.bin"}, 2, "boardview: areas.bin: neither .dat nor .dir"},
      {{"--board", "areas.bin"}, 0, "areas.bin: board file, 2 areas"},
      {{"--listing", "FILES.BAK"}, 0, "FILES.BAK: listing file, a header"},
      // The option wins over the name.
      {{"--listing", "c/BBS/DFILES/FBOARDS.DAT"},
       0,
       "c/BBS/DFILES/FBOARDS.DAT: listing file, a header and 0 entries"},
      {{}, 2, "boardview: no file named"},
      {{"a.dat", "b.dat"}, 2, "boardview: one file at a time"},
      {{"--wide", "a.dat"}, 2, "boardview: unknown option --wide"},
      {{"--help"}, 0, "Usage: boardview [--json] [--board | --listing] FILE"},
  };
  for (const Case& c : cases) {
    ToolRun run = View(c.args);
    EXPECT_EQ(run.status, c.status) << c.start;
    const std::string& text = c.status == 2 ? run.console : run.report;
    EXPECT_EQ(text.substr(0, c.start.size()), c.start) << text;
  }
}

TEST_F(BoardviewTest, FindsDosNamesOnTheDrivesAndHostPathsAsTheyAre) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", board_);
  // A host path longer than a DOS name can be.
  std::string deep =
      "a-directory-with-a-long-name/and-another-one-below-it/"
      "and-a-third/fboards.dat";
  box_.Put(deep, board_);
  struct Case {
    std::string name;
    int status;
    std::string out;  // the report's start, or the console for status 1
  };
  const Case cases[] = {
      {"c:\\bbs\\dfiles\\Fboards.Dat", 0,
       "c:\\bbs\\dfiles\\Fboards.Dat: board file, 2 areas"},
      {"\\BBS\\DFILES\\FBOARDS.DAT", 0,
       "\\BBS\\DFILES\\FBOARDS.DAT: board file, 2 areas"},
      {(box_.root() / deep).string(), 0,
       (box_.root() / deep).string() + ": board file, 2 areas"},
      {"C:\\BBS\\NONE.DAT", 1,
       "boardview: C:\\BBS\\NONE.DAT: error 2, file not found\n"},
      {"C:\\NOPE\\FBOARDS.DAT", 1,
       "boardview: C:\\NOPE\\FBOARDS.DAT: error 3, path not found\n"},
      {"E:\\FBOARDS.DAT", 1,
       "boardview: E:\\FBOARDS.DAT: error 3, path not found\n"},
      {"C:\\BBS\\DFILES", 1,
       "boardview: C:\\BBS\\DFILES: error 5, access denied\n"},
      {"none.dir", 1, "boardview: none.dir: No such file or directory\n"},
      {"c/BBS.dir", 1, "boardview: c/BBS.dir: is a directory\n"},
      {"/dev/zero", 1, "boardview: /dev/zero: is no ordinary file\n"},
  };
  box_.MakeDir("c/BBS.dir");
  for (const Case& c : cases) {
    ToolRun run = View({"--board", c.name});
    EXPECT_EQ(run.status, c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(run.report.substr(0, c.out.size()), c.out) << c.name;
    } else {
      EXPECT_EQ(run.console, c.out) << c.name;
      EXPECT_EQ(run.report, "") << c.name;
    }
  }
}

// The viewer reads what the tools write: a board that areajoin added to and
// the listings that discfeed made from the disc.
TEST_F(BoardviewTest, ReadsWhatTheToolsMake) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")}));
  box_.MakeDir("c/BBS/UP");
  box_.Put("work/AREAS.CD", Crlf("D:\\GAMES\n"));
  box_.Put("d/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"
                                       "TETRIS.ZIP   Falling blocks\n"));
  box_.Put("d/GAMES/PACMAN.ZIP", std::string(200, 'p'));
  box_.Put("d/GAMES/TETRIS.ZIP", "t");
  std::map<std::string, std::string> env = {
      {"DOSDRIVE_C", box_.Path("c").string()},
      {"DOSDRIVE_D", box_.Path("d").string()},
      {"DOSTEST_DATE", "2024-03-15"}};
  ASSERT_EQ(
      RunTool({AREAJOIN_PATH, {"C:\\BBS\\DFILES"}, box_.Path("work"), env})
          .status,
      0);
  ASSERT_EQ(
      RunTool({DISCFEED_PATH,
               {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
               box_.Path("work"),
               env})
          .status,
      0);

  ToolRun run = View({"C:\\BBS\\DFILES\\FBOARDS.DAT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.report.find("\n2  ^C3CD ^C5GAMES  @FILES1    disc       "
                            "D:\\GAMES\\   D:\\          "
                            "C:\\BBS\\DFILES\\FILES1.dir\n"),
            std::string::npos)
      << run.report;

  run = View({"C:\\BBS\\DFILES\\FILES1.dir"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report,
            "C:\\BBS\\DFILES\\FILES1.dir: listing file, a header and 2 "
            "entries (441 bytes, 147 a record)\n"
            "Header count: 2; entries in the file: 2\n"
            "\n"
            "#  File name     Blocks  Added by   Date        Day  "
            "Description\n"
            "1  PACMAN  .ZIP       2  Sam Sysop  03/15/24  14318  "
            "Eat the dots\n"
            "2  TETRIS  .ZIP       1  Sam Sysop  03/15/24  14318  "
            "Falling blocks\n");

  run = View({"--json", "C:\\BBS\\UP\\UPLOADS.dir"});
  EXPECT_NE(run.report.find("\"entry_count\": 0,\n"
                            "  \"entries_in_file\": 0,\n"),
            std::string::npos)
      << run.report;
}

}  // namespace

}  // namespace dosrt
