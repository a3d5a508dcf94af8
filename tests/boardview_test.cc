// boardview as a process: the table and the JSON form of board and listing
// files made here, the warnings for a trailing piece, a wrong count and an
// overlong length byte, how a file is found and told apart, the files that
// the tools themselves make, and files larger than memory, or claiming to
// be, read with bounded memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/listing_record.h"
#include "tests/tool_runner.h"
#include "text/version.h"

namespace dosrt {

namespace {

const char kCd[] = "\0033CD \0035";  // the colour codes areajoin writes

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
  PutListing(HeaderBytes(2) + entries_);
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
       HeaderBytes(7) + entries_ + "abc",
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
      {"header only", "l/files1.dir", HeaderBytes(0),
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
  std::string bytes = HeaderBytes(1);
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

  PutListing(HeaderBytes(2) + entries_);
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
  box_.Put("FILES.BAK", HeaderBytes(2) + entries_);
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
      {{"-h"}, 0, "Usage: boardview [--json] [--board | --listing] FILE"},
      {{"--version"},
       0,
       std::string("boardview ") + dosrt::ToolsVersion() + "\n"},
      {{"-x"}, 2, "boardview: unknown option -x"},
  };
  for (const Case& c : cases) {
    ToolRun run = View(c.args);
    EXPECT_EQ(run.status, c.status) << c.start;
    const std::string& text = c.status == 2 ? run.console : run.report;
    EXPECT_EQ(text.substr(0, c.start.size()), c.start) << text;
  }
  // Each alone on the line: the whole screen, the version line and no more.
  EXPECT_EQ(View({"-h"}).report, View({"--help"}).report);
  EXPECT_EQ(View({"--version"}).report,
            std::string("boardview ") + dosrt::ToolsVersion() + "\n");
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

// More warnings than are kept in memory are all shown, in order, from a
// pass of their own.
TEST_F(BoardviewTest, ThousandsOfWarningsAreAllShown) {
  std::string entry = entries_.substr(0, 147);
  entry[kDescriptionField.offset] = 90;  // over its 78
  std::string bytes = HeaderBytes(1500);
  for (int k = 0; k < 1500; ++k) bytes += entry;
  box_.Put("warned.dir", bytes);
  ToolRun run = View({"warned.dir"});
  EXPECT_EQ(run.status, 0);
  std::string expected;
  for (int k = 1; k <= 1500; ++k) {
    expected += "Warning: entry " + std::to_string(k) +
                ": the length byte of Description is 90, over its 78 "
                "characters; shown cut to 78\n";
  }
  const size_t start = run.report.find("Warning: ");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(run.report.substr(start, expected.size()), expected);
  EXPECT_EQ(run.report.substr(start + expected.size(), 5), "\n   #");

  run = View({"--json", "warned.dir"});
  const size_t warnings = run.report.find("\"warnings\": [");
  ASSERT_NE(warnings, std::string::npos);
  std::string json;
  for (int k = 1; k <= 1500; ++k) {
    json += std::string(k == 1 ? "\n" : ",\n") + "    \"entry " +
            std::to_string(k) +
            ": the length byte of Description is 90, over its 78 "
            "characters; shown cut to 78\"";
  }
  EXPECT_EQ(run.report.substr(warnings),
            "\"warnings\": [" + json + "\n  ]\n}\n");
}

// boardview under a limit of 512 MiB of address space, as a file of the
// board can never ask for more: a run that sized its memory from what a file
// claims fails at once under it. (Not under AddressSanitizer, which needs
// far more address space than memory.)
ToolRun ViewBounded(const std::vector<std::string>& args, const fs::path& cwd,
                    std::map<std::string, std::string> env) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "";
#else
  const std::string limit = "ulimit -v 524288 && ";
#endif
  std::vector<std::string> shell = {"-c", limit + "exec \"$0\" \"$@\"",
                                    BOARDVIEW_PATH};
  shell.insert(shell.end(), args.begin(), args.end());
  return RunTool({"/bin/sh", shell, cwd, env});
}

// A sparse file of 64 GiB, as a board, as a listing, as the board of the
// list of all files and as one of its listings: refused unread, as no DOS
// file is that large, with a message and status 1.
TEST_F(BoardviewTest, FilesOfManyGigabytesAreRefusedWithBoundedMemory) {
  const uintmax_t size = uintmax_t{64} << 30;
  box_.Put("big.dat", "");
  fs::resize_file(box_.Path("big.dat"), size);
  box_.Put("d/FBOARDS.DAT", "");
  fs::resize_file(box_.Path("d/FBOARDS.DAT"), size);
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           board_ + BoardBytes({MakeBoard("Last", "LAST", "C:\\LAST\\")}));
  box_.Put("c/BBS/DFILES/FILES1.DIR", "");
  fs::resize_file(box_.Path("c/BBS/DFILES/FILES1.DIR"), size);
  const std::map<std::string, std::string> env = {
      {"DOSDRIVE_C", box_.Path("c").string()}, {"DOSTEST_DATE", "2024-03-15"}};
  const std::string refused =
      ": 68719476736 bytes, more than a DOS file can hold (4294967295)\n";
  struct Case {
    std::vector<std::string> args;
    std::string console;
  };
  const Case cases[] = {
      {{"big.dat"}, "boardview: big.dat" + refused},
      {{"--listing", "big.dat"}, "boardview: big.dat" + refused},
      {{"--json", "big.dat"}, "boardview: big.dat" + refused},
      {{"--all", "d"}, "boardview: d/fboards.dat" + refused},
  };
  for (const Case& c : cases) {
    ToolRun run = ViewBounded(c.args, box_.root(), env);
    EXPECT_EQ(run.status, 1) << c.console;
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.report, "") << c.console;
  }
  ToolRun run = ViewBounded({"--all", "C:\\BBS\\DFILES"}, box_.root(), env);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "boardview: 1 listing could not be read; the list tells\n");
  EXPECT_NE(run.report.find("D:\\GAMES\\ - listing unreadable\n"
                            "Warning: C:\\BBS\\DFILES\\FILES1.dir: "
                            "68719476736 bytes, more than a DOS file can\n"
                            "         hold (4294967295)\n"),
            std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find("\nArea 3: Last\n"), std::string::npos);
}

// Sets the size that the root directory of the ISO 9660 image records for
// the file `identifier` ("BIG.DIR;1"), in both byte orders; false when the
// image has no such record.
bool SetRecordedSize(const fs::path& image, const std::string& identifier,
                     uint32_t size) {
  std::fstream disc(image, std::ios::in | std::ios::out | std::ios::binary);
  auto read = [&](int64_t at, size_t count) {
    std::string bytes(count, '\0');
    disc.seekg(at);
    disc.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
  };
  auto both = [](const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
      value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
  };
  // The primary volume's descriptor (block 16) holds the root's record.
  const std::string volume = read(16 * 2048, 2048);
  const int64_t root = int64_t{both(volume, 156 + 2)} * 2048;
  const std::string records = read(root, both(volume, 156 + 10));
  for (size_t at = 0; at < records.size();) {
    const auto length = static_cast<uint8_t>(records[at]);
    if (length == 0) {  // the rest of the block is empty
      at = (at / 2048 + 1) * 2048;
      continue;
    }
    const auto name_length = static_cast<uint8_t>(records[at + 32]);
    if (records.substr(at + 33, name_length) == identifier) {
      std::string field(8, '\0');
      for (int i = 0; i < 4; ++i) {
        field[i] = static_cast<char>(size >> (8 * i));
        field[7 - i] = static_cast<char>(size >> (8 * i));
      }
      disc.seekp(root + static_cast<int64_t>(at) + 10);
      disc.write(field.data(), 8);
      return disc.good();
    }
    at += length;
  }
  return false;
}

// A disc whose directory records 4 GiB - 1 bytes for a listing of a few
// entries, far past the image's end: the disc refuses to open it (error
// 154), nothing is allocated for it, and the run ends with status 1.
TEST_F(BoardviewTest, AListingWhoseDiscRecordClaims4GiB) {
  if (FindProgram("xorriso").empty())
    GTEST_SKIP() << "xorriso is not installed";
  std::string listing = HeaderBytes(2) + entries_;
  for (int k = 0; k < 600; ++k) listing += entries_.substr(0, 147);
  box_.Put("tree/BIG.DIR", listing);
  box_.Put("tree/SMALL.DIR", HeaderBytes(2) + entries_);
  ToolRun made = MakeIsoImage(box_.Path("tree"), box_.Path("disc.iso"));
  ASSERT_EQ(made.status, 0) << made.console;
  ASSERT_TRUE(SetRecordedSize(box_.Path("disc.iso"), "BIG.DIR;1", 0xFFFFFFFF));
  std::map<std::string, std::string> env = {
      {"DOSDRIVE_C", box_.Path("c").string()},
      {"DOSDRIVE_D", box_.Path("disc.iso").string()},
      {"DOSTEST_DATE", "2024-03-15"}};
  const std::string failed = "error 154, data error";
  for (const char* form : {"--listing", "--json"}) {
    ToolRun run = ViewBounded({form, "D:\\BIG.DIR"}, box_.root(), env);
    EXPECT_EQ(run.status, 1) << form;
    EXPECT_EQ(run.report, "") << form;
    EXPECT_EQ(run.console, "boardview: D:\\BIG.DIR: " + failed + "\n");
  }
  // The listing beside it on the disc is read as it is.
  ToolRun run = ViewBounded({"D:\\SMALL.DIR"}, box_.root(), env);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.report.substr(0, run.report.find('\n')),
            "D:\\SMALL.DIR: listing file, a header and 2 entries (441 bytes, "
            "147 a record)");

  // In the list of all files: a hard-disk area on the disc, its listing
  // unreadable, and the list goes on.
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("On the disc", "BIG", "D:\\"),
                       MakeBoard("Beside it", "SMALL", "D:\\")}));
  run = ViewBounded({"--all", "C:\\BBS\\DFILES"}, box_.root(), env);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "boardview: 1 listing could not be read; the list tells\n");
  EXPECT_NE(
      run.report.find(
          "D:\\ - listing unreadable\nWarning: D:\\BIG.dir: " + failed + "\n"),
      std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find("\nArea 2: Beside it\nD:\\ - 2 files\n"),
            std::string::npos)
      << run.report;
}

// A host file shorter than its size says (a kernel's file of attributes):
// its read ends with status 1 and a message, never a short table.
TEST_F(BoardviewTest, AHostFileShorterThanItsSize) {
  const fs::path lying = "/sys/devices/system/cpu/online";
  std::error_code error;
  const uintmax_t claimed = fs::file_size(lying, error);
  std::ifstream in(lying, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  if (error || !in.is_open() || bytes.size() >= claimed) {
    GTEST_SKIP() << lying << " is not here, or holds its size";
  }
  ToolRun run = View({"--listing", lying.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "boardview: " + lying.string() + ": ends at byte " +
                             std::to_string(bytes.size()) + ", short of the " +
                             std::to_string(claimed) +
                             " bytes its size claims\n");
  EXPECT_EQ(run.report, "");
}

}  // namespace

}  // namespace dosrt
