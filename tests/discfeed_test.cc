// discfeed as a process: the screen's bytes, the listing files' bytes, the
// report and the exit status, on a board and a disc built in a sandbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {

namespace {

constexpr int kR = 147;
const char kToday[] = "2024-03-15";
const char kTodayText[] = "03/15/24";
constexpr int kTodayDay = 14318;  // days from 1 January 1985 to kToday

const std::vector<std::string> kArgs = {"SFFILES.BBS",     "Sam", "Sysop", "D",
                                        "C:\\BBS\\DFILES", "0"};

// A listing entry as discfeed must write it, field by field.
std::string Entry(const std::string& name, const std::string& description,
                  int blocks, const std::string& date = kTodayText,
                  int day = kTodayDay, const std::string& by = "Sam Sysop") {
  std::string r(kR, '\0');
  auto put = [&](int offset, int capacity, const std::string& value) {
    std::string v = value.substr(0, capacity);
    r[offset] = static_cast<char>(v.size());
    r.replace(offset + 1, v.size(), v);
  };
  put(0, 12, name);
  put(13, 78, description);
  r[95] = static_cast<char>(blocks & 0xFF);
  r[96] = static_cast<char>((blocks >> 8) & 0xFF);
  put(97, 36, by);
  put(134, 8, date);
  r[143] = static_cast<char>(day & 0xFF);
  r[144] = static_cast<char>((day >> 8) & 0xFF);
  return r;
}

// `record` with the entry count stored at its offset 95.
std::string WithCount(std::string record, int count) {
  record.resize(kR, '\0');
  record[95] = static_cast<char>(count & 0xFF);
  record[96] = static_cast<char>((count >> 8) & 0xFF);
  return record;
}

std::string Header(int count) {
  return WithCount(std::string(kR, '\0'), count);
}

int CountOf(const std::string& listing) {
  if (listing.size() < 97) return -1;
  return static_cast<uint8_t>(listing[95]) | static_cast<uint8_t>(listing[96])
                                                 << 8;
}

// The line of totals before the end: entries added, the areas on the disc
// drive and the listed files not found there.
std::string Totals(int added, int areas, int not_found, char drive = 'D') {
  auto counted = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "Added " + counted(added, "entry", "entries") + " to the " +
         counted(areas, "area", "areas") + " on drive " + drive + ":; " +
         counted(not_found, "listed file was", "listed files were") +
         " not found.\r\n";
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int AddedLines(const std::string& console) {
  int count = 0;
  for (size_t at = console.find("\r\n    Added "); at != std::string::npos;
       at = console.find("\r\n    Added ", at + 1)) {
    ++count;
  }
  return count;
}

const std::string kGamesList = Crlf(
    "PKZ204G.EXE   PKZIP version 2.04g\n"
    " Games of the disc, a line led by a blank\n"
    ">> new this month\n"
    "\n"
    "FOO.ZIP Some text\n"
    "ABCDEFGH.ZIPText\n"
    "README       Read me\n"
    "X.ZIP        \n"
    "MISSING.ZIP  Not on the disc\n"
    "GAME*.ZIP    Every game\n"
    "\tTAB.TXT    Led by a tab\n"
    "pkz204g.exe  The same file in small letters\n");

const std::string kGamesAdded =
    "Opening D:\\GAMES\\SFFILES.BBS\r\n"
    "    Added PKZ204G.EXE\r\n"
    "    Added FOO.ZIP\r\n"
    "    Added ABCDEFGH.ZIP\r\n"
    "    Added README.\r\n"
    "    Added X.ZIP\r\n"
    "    Added GAME*.ZIP\r\n";

const std::string kGamesEntries =
    Entry("PKZ204G .EXE", "PKZIP version 2.04g", 2) +
    Entry("FOO     .ZIP", "Some text", 2) + Entry("ABCDEFGH.ZIP", "ext", 0) +
    Entry("README  .   ", "Read me", 1) + Entry("X       .ZIP", "", 1) +
    Entry("GAME*   .ZIP", "Every game", 3);

class DiscfeedTest : public testing::Test {
 protected:
  void SetUp() override {
    box_.MakeDir("work");
    box_.MakeDir("c/BBS/DFILES");
    box_.MakeDir("d");
  }
  void Board(const std::vector<BoardRecord>& records) {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT", BoardBytes(records));
  }
  void DiscFile(const std::string& path, size_t size) {
    box_.Put("d/" + path, std::string(size, 'z'));
  }
  void GamesDisc() {
    box_.Put("d/GAMES/SFFILES.BBS", kGamesList);
    DiscFile("GAMES/PKZ204G.EXE", 200);
    DiscFile("GAMES/FOO.ZIP", 128);
    DiscFile("GAMES/ABCDEFGH.ZIP", 0);
    DiscFile("GAMES/README", 1);
    DiscFile("GAMES/X.ZIP", 127);
    DiscFile("GAMES/GAMEB.ZIP", 10);
    DiscFile("GAMES/GAMEA.ZIP", 300);
    DiscFile("GAMES/TAB.TXT", 5);
  }
  // Runs discfeed in the work directory with drives C and D mapped and the
  // date set; `env` comes first, so a test may set any of these itself.
  ToolRun Run(std::vector<std::string> args = kArgs,
              std::map<std::string, std::string> env = {}) {
    env.emplace("DOSDRIVE_C", box_.Path("c").string());
    env.emplace("DOSDRIVE_D", box_.Path("d").string());
    env.emplace("DOSTEST_DATE", kToday);
    return RunTool({DISCFEED_PATH, args, box_.Path("work"), env});
  }
  std::string Dfiles(const std::string& name) {
    return box_.Get("c/BBS/DFILES/" + name);
  }

  Sandbox box_;
};

TEST_F(DiscfeedTest, UsageScreenWithFewerThanSixArguments) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  for (size_t n : {0u, 5u}) {
    std::vector<std::string> args(kArgs.begin(), kArgs.begin() + n);
    ToolRun run = Run(args, {{"DOSTEST_COUNT", box_.Path("counts").string()}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(
        run.console,
        "Usage: DISCFEED <1.> <2.> <3.> <4.> <5.> <6.>\r\n"
        "\r\n"
        "1. Name of ASCII lists on CD i.e. SFFILES.BBS on BrimfulDisc.\r\n"
        "2. Sysop's first name\r\n"
        "3. Sysop's last name.\r\n"
        "4. Drive letter of CD ROM drive - ie, D or E whatever\r\n"
        "   just the letter, no \":\" )\r\n"
        "5. Name of your Datafiles directory. (ex. C:\\BBS\\DFILES)\r\n"
        "6. Starting position (column) of description in file listed "
        "in #1\r\n"
        "\r\n");
    // No file operation at all, not even a directory search.
    std::map<std::string, long> counts;
    std::istringstream lines(box_.Get("counts"));
    std::string op;
    long count = 0;
    while (lines >> op >> count) counts[op] = count;
    for (const char* kind :
         {"open", "create", "read", "write", "truncate", "size", "close",
          "find", "lock", "rename", "remove"}) {
      EXPECT_EQ(counts[kind], 0) << kind;
    }
    EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES1.DIR"));
  }
}

// Every kind of area in one walk, with the disc drive spelled three ways.
TEST_F(DiscfeedTest, WalksEveryArea) {
  Board({MakeBoard("Games", "@FILES3", "D:\\GAMES\\"),
         MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP"),
         MakeBoard("Copy", "`FILES4", "C:\\CDCOPY\\"),
         MakeBoard("Util", "ARCHIVE", "d:\\UTIL\\"),
         MakeBoard("No list", "@FILES5", "D:\\NOLIST\\"),
         MakeBoard("Nameless", "", "C:\\BBS\\UP\\"),
         MakeBoard("Root", "ROOT", "")});
  GamesDisc();
  box_.Put("d/UTIL/SFFILES.BBS", "ARC.EXE      Archiver\r\n");
  DiscFile("UTIL/ARC.EXE", 1);
  box_.MakeDir("d/NOLIST");
  box_.MakeDir("c/BBS/UP");
  const std::vector<std::string> listings = {"c/BBS/DFILES/FILES3.DIR",
                                             "c/BBS/UP/UPLOADS.DIR",
                                             "c/BBS/DFILES/FILES4.DIR",
                                             "d/UTIL/ARCHIVE.DIR",
                                             "c/BBS/DFILES/FILES5.DIR",
                                             "c/BBS/UP/.DIR",
                                             "c/ROOT.DIR"};

  for (const char* drive : {"D", "d", "d:"}) {
    for (const std::string& listing : listings) fs::remove(box_.Path(listing));
    std::vector<std::string> args = kArgs;
    args[3] = drive;
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << drive;
    EXPECT_EQ(run.report, "") << drive;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n"
              "@FILES3.dir     \r\n"
              "CDROM Dir C:\\BBS\\DFILES\\FILES3.dir   \r\n" +
                  kGamesAdded +
                  "UPLOADS.dir     \r\n"
                  "HD Dir C:\\BBS\\UP\\UPLOADS.dir   \r\n"
                  "`FILES4.dir     \r\n"
                  "CDROM Dir C:\\BBS\\DFILES\\FILES4.dir   \r\n"
                  "ARCHIVE.dir     \r\n"
                  "HD Dir d:\\UTIL\\ARCHIVE.dir   \r\n"
                  "Opening d:\\UTIL\\SFFILES.BBS\r\n"
                  "    Added ARC.EXE\r\n"
                  "@FILES5.dir     \r\n"
                  "CDROM Dir C:\\BBS\\DFILES\\FILES5.dir   \r\n"
                  "Opening D:\\NOLIST\\SFFILES.BBS\r\n"
                  ".dir     \r\n"
                  "HD Dir C:\\BBS\\UP\\.dir   \r\n"
                  "ROOT.dir     \r\n"
                  "HD Dir \\ROOT.dir   \r\n" +
                  Totals(7, 3, 2) +
                  "\r\n"
                  "Done.\r\n"
                  "\r\n")
        << drive;
    EXPECT_EQ(box_.Get(listings[0]), Header(6) + kGamesEntries) << drive;
    EXPECT_EQ(box_.Get(listings[3]),
              Header(1) + Entry("ARC     .EXE", "Archiver", 1))
        << drive;
    for (int i : {1, 2, 4, 5, 6}) {
      EXPECT_EQ(box_.Get(listings[i]), Header(0)) << listings[i] << drive;
    }
  }
}

TEST_F(DiscfeedTest, EmptyAndMissingBoard) {
  // A board without areas has none on the disc drive: the run did nothing
  // of what was asked, and says so.
  Board({});
  ToolRun run = Run();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "No area of the board is on drive D:.\r\n\r\nDone.\r\n\r\n");

  // A board that cannot be opened ends the run with the report; the screen
  // first names the file as the tool spelt it, and what went wrong.
  fs::remove(box_.Path("c/BBS/DFILES/FBOARDS.DAT"));
  struct Case {
    const char* data_dir;
    int error;
    const char* line;
  } cases[] = {
      {"C:\\BBS\\DFILES", 2, "C:\\BBS\\DFILES\\fboards.dat: file not found"},
      {"C:\\BBS\\NOWHERE", 3, "C:\\BBS\\NOWHERE\\fboards.dat: path not found"},
      {"c:\\bbs\\dfiles\\none\\", 3,
       "c:\\bbs\\dfiles\\none\\fboards.dat: path not found"},
      {"Q:\\BBS", 3,
       "Drive Q: is not mapped; set DOSDRIVE_Q to its directory or image.\r\n"
       "Q:\\BBS\\fboards.dat: path not found"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = kArgs;
    args[4] = c.data_dir;
    run = Run(args);
    EXPECT_EQ(run.status, c.error) << c.data_dir;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n" + std::string(c.line) + "\r\n")
        << c.data_dir;
    EXPECT_TRUE(std::regex_match(
        run.report, std::regex("Runtime error 00" + std::to_string(c.error) +
                               " at 0002:[0-9A-F]{4}\\.\r\n")))
        << run.report;
    EXPECT_TRUE(fs::is_empty(box_.Path("c/BBS/DFILES"))) << c.data_dir;
  }
}

// A listing that exists but cannot be opened is never emptied, and one that
// can be neither opened nor created stops the run after its area's lines.
TEST_F(DiscfeedTest, ListingThatCannotBeOpenedStopsTheRun) {
  struct Case {
    const char* what;
    const char* area_path;
    bool listing_exists;
    std::map<std::string, std::string> fault;
    int error;
    const char* meaning;  // as the line that names the listing says it
  } cases[] = {
      {"read-only disc",
       "D:\\UTIL\\",
       false,
       {{"DOSTEST_FAIL_OP", "create"}, {"DOSTEST_FAIL_KIND", "denied"}},
       5,
       "access denied"},
      {"I/O error",
       "D:\\UTIL\\",
       true,
       {{"DOSTEST_FAIL_OP", "open"}, {"DOSTEST_FAIL_KIND", "io"}},
       154,
       "data error"},
      {"read-only listing",
       "D:\\UTIL\\",
       true,
       {{"DOSTEST_FAIL_OP", "open"}, {"DOSTEST_FAIL_KIND", "denied"}},
       5,
       "access denied"},
      {"missing directory", "D:\\GONE\\", false, {}, 3, "path not found"},
  };
  const std::string kept = Header(1) + Entry("OLD     .TXT", "Kept", 1);
  box_.MakeDir("c/BBS/UP");
  for (Case& c : cases) {
    Board({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
           MakeBoard("Util", "ARCHIVE", c.area_path),
           MakeBoard("Later", "@FILES9", "D:\\UTIL\\")});
    box_.Put("d/UTIL/SFFILES.BBS", "OLD.TXT  x\r\n");
    DiscFile("UTIL/OLD.TXT", 1);
    fs::remove(box_.Path("d/UTIL/ARCHIVE.dir"));
    fs::remove(box_.Path("d/UTIL/ARCHIVE.DIR"));
    fs::remove(box_.Path("c/BBS/UP/UPLOADS.DIR"));
    if (c.listing_exists) box_.Put("d/UTIL/ARCHIVE.dir", kept);
    if (!c.fault.empty()) {
      c.fault["DOSTEST_FAIL_NAME"] = "ARCHIVE.dir";
      c.fault["DOSTEST_FAIL_AT"] = "1";
    }
    ToolRun run = Run(kArgs, c.fault);
    EXPECT_EQ(run.status, c.error) << c.what;
    char report[40];
    std::snprintf(report, sizeof report,
                  "Runtime error %03d at 0002:", c.error);
    EXPECT_EQ(run.report.rfind(report, 0), 0u) << c.what << ": " << run.report;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n"
              "UPLOADS.dir     \r\n"
              "HD Dir C:\\BBS\\UP\\UPLOADS.dir   \r\n"
              "ARCHIVE.dir     \r\n"
              "HD Dir " +
                  std::string(c.area_path) + "ARCHIVE.dir   \r\n" +
                  c.area_path + "ARCHIVE.dir: " + c.meaning + "\r\n")
        << c.what;
    EXPECT_EQ(box_.Get("c/BBS/UP/UPLOADS.DIR"), Header(0)) << c.what;
    if (c.listing_exists) {
      EXPECT_EQ(box_.Get("d/UTIL/ARCHIVE.dir"), kept) << c.what;
    } else {
      EXPECT_FALSE(box_.Exists("d/UTIL/ARCHIVE.dir")) << c.what;
      EXPECT_FALSE(box_.Exists("d/UTIL/ARCHIVE.DIR")) << c.what;
    }
    EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES9.DIR")) << c.what;
  }
}

// Running again adds only the files that are new on the disc.
TEST_F(DiscfeedTest, ASecondRunAddsOnlyNewFiles) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  ASSERT_EQ(Run().status, 0);
  const std::string first = Dfiles("FILES1.DIR");
  ASSERT_EQ(first, Header(6) + kGamesEntries);

  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(AddedLines(run.console), 0) << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"), first);

  box_.Put("d/GAMES/SFFILES.BBS",
           kGamesList + "NEW.ZIP      New on the disc\r\n");
  DiscFile("GAMES/NEW.ZIP", 129);
  run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(AddedLines(run.console), 1);
  EXPECT_NE(run.console.find("\r\n    Added NEW.ZIP\r\n"), std::string::npos);
  EXPECT_EQ(
      Dfiles("FILES1.DIR"),
      Header(7) + kGamesEntries + Entry("NEW     .ZIP", "New on the disc", 2));
}

// New entries go after the listing's last whole record; its header keeps
// every byte but the count, and a name it holds in any case is not added.
TEST_F(DiscfeedTest, ExistingListingKeepsItsHeaderAndEntries) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  std::string header(kR, '\0');
  for (int i = 0; i < kR; ++i) header[i] = static_cast<char>(0x80 + i % 61);
  const std::string old_entries =
      Entry("OLD     .TXT", "From the board", 4, "01/02/93", 2923,
            "Old Sysop") +
      Entry("pkz204g .exe", "Had it already", 2, "01/02/93", 2923, "Old Sysop");
  box_.Put("c/BBS/DFILES/FILES1.dir", WithCount(header, 9) + old_entries);

  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.find("Added PKZ204G.EXE"), std::string::npos);
  EXPECT_EQ(AddedLines(run.console), 5);
  EXPECT_EQ(Dfiles("FILES1.dir"),
            WithCount(header, 7) + old_entries + kGamesEntries.substr(kR));
}

// Listings that hold a piece of a record: the piece at the end is written
// over, and one without a whole record gets its header from the piece.
TEST_F(DiscfeedTest, ListingsWithAPieceOfARecord) {
  struct Case {
    const char* what;
    std::string before;
    bool with_list;
    std::string after;
  } cases[] = {
      {"a piece alone, nothing added", std::string(50, 'A'), false, Header(0)},
      {"a piece alone, one entry added", std::string(50, 'A'), true,
       WithCount(std::string(50, 'A'), 1) +
           Entry("FOO     .ZIP", "Some text", 2)},
      {"an entry and a piece",
       Header(1) + Entry("OLD     .TXT", "x", 1) + std::string(60, 'B'), true,
       Header(2) + Entry("OLD     .TXT", "x", 1) +
           Entry("FOO     .ZIP", "Some text", 2)},
  };
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  DiscFile("GAMES/FOO.ZIP", 128);
  for (const Case& c : cases) {
    fs::remove(box_.Path("d/GAMES/SFFILES.BBS"));
    if (c.with_list) box_.Put("d/GAMES/SFFILES.BBS", "FOO.ZIP Some text\r\n");
    box_.Put("c/BBS/DFILES/FILES1.dir", c.before);
    ToolRun run = Run();
    // Without the list, the run says that none was found and ends with 1.
    EXPECT_EQ(run.status, c.with_list ? 0 : 1) << c.what;
    EXPECT_EQ(Dfiles("FILES1.dir"), c.after) << c.what;
  }
}

TEST_F(DiscfeedTest, ArgumentSixSetsTheDescriptionColumn) {
  struct Case {
    const char* argument;
    const char* description;
  } cases[] = {
      {"16", "KZIP version 2.04g"},   {"21", "version 2.04g"},
      {"0", "PKZIP version 2.04g"},   {"$10", "PKZIP version 2.04g"},
      {"+16", "PKZIP version 2.04g"}, {"300", "PKZIP version 2.04g"},
      {"x", "PKZIP version 2.04g"},
  };
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("d/GAMES/SFFILES.BBS", "PKZ204G.EXE   PKZIP version 2.04g\r\n");
  DiscFile("GAMES/PKZ204G.EXE", 300);
  for (const Case& c : cases) {
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    std::vector<std::string> args = kArgs;
    args[5] = c.argument;
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << c.argument;
    EXPECT_EQ(Dfiles("FILES1.DIR"),
              Header(1) + Entry("PKZ204G .EXE", c.description, 3))
        << c.argument;
  }
}

TEST_F(DiscfeedTest, UnmappedDiscDriveIsNamedAfterTheStartLine) {
  Board({MakeBoard("Games", "@FILES1", "E:\\GAMES\\")});
  std::vector<std::string> args = kArgs;
  args[3] = "e";
  ToolRun run = Run(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "Drive E: is not mapped; set DOSDRIVE_E to the disc's directory "
            "or image.\r\n"
            "@FILES1.dir     \r\n"
            "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
            "Opening E:\\GAMES\\SFFILES.BBS\r\n" +
                Totals(0, 1, 0, 'E') +
                "No SFFILES.BBS was found in the 1 area on drive E:.\r\n"
                "\r\n"
                "Done.\r\n"
                "\r\n");
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(0));

  // A drive that is no letter has no mapping to ask for, and no area.
  Board({});
  args[3] = "1";
  run = Run(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "No area of the board is on drive 1:.\r\n\r\nDone.\r\n\r\n");

  fs::remove(box_.Path("c/BBS/DFILES/FBOARDS.DAT"));
  args[3] = "E";
  run = Run(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "Drive E: is not mapped; set DOSDRIVE_E to the disc's directory "
            "or image.\r\n"
            "C:\\BBS\\DFILES\\fboards.dat: file not found\r\n");
}

// Each entry takes the date when it is made; AddedDay is the run's, taken
// once at the start with the full year, and capped at 32767.
TEST_F(DiscfeedTest, EntryDates) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("d/GAMES/SFFILES.BBS", "A.ZIP  First\r\nB.ZIP  Second\r\n");
  DiscFile("GAMES/A.ZIP", 1);
  DiscFile("GAMES/B.ZIP", 1);

  // The first date read is the run's; the third, for B.ZIP, is a day on.
  ToolRun run =
      Run(kArgs, {{"DOSTEST_DATE", "2024-12-31"}, {"DOSTEST_DATE_STEP", "2"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(2) + Entry("A       .ZIP", "First", 1, "12/31/24", 14609) +
                Entry("B       .ZIP", "Second", 1, "01/01/25", 14609));

  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  run = Run(kArgs, {{"DOSTEST_DATE", "2075-01-01"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(2) + Entry("A       .ZIP", "First", 1, "01/01/75", 32767) +
                Entry("B       .ZIP", "Second", 1, "01/01/75", 32767));
}

// A disc drive whose mapping names no directory and no image that can be
// read: the line after the start line says what it names, and the run goes
// on, each list on the drive one that cannot be read.
TEST_F(DiscfeedTest, DiscDriveThatIsNotReadyIsNamedAndTheRunGoesOn) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
         MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
         MakeBoard("Util", "@FILES2", "d:\\UTIL\\")});
  box_.MakeDir("c/BBS/UP");
  box_.Put("notadisc.iso", std::string(40000, 'x'));
  box_.Put("empty.iso", "");
  // What the mapping names, and what the line says of it after its path.
  const std::pair<const char*, const char*> mappings[] = {
      {"nowhere", ""},
      {"notadisc.iso", ", which is no CD image"},
      {"empty.iso", ", which is no CD image"}};
  for (const auto& [mapping, reason] : mappings) {
    for (const char* listing : {"FILES1.DIR", "FILES2.DIR"}) {
      fs::remove(box_.Path(std::string("c/BBS/DFILES/") + listing));
    }
    fs::remove(box_.Path("c/BBS/UP/UPLOADS.DIR"));
    const std::string value = box_.Path(mapping).string();
    ToolRun run = Run(kArgs, {{"DOSDRIVE_D", value}});
    EXPECT_EQ(run.status, 1) << mapping;
    EXPECT_EQ(run.report, "") << mapping;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n"
              "Drive D: is not ready; DOSDRIVE_D names " +
                  value + reason +
                  ".\r\n"
                  "@FILES1.dir     \r\n"
                  "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
                  "Opening D:\\GAMES\\SFFILES.BBS\r\n"
                  "Cannot read D:\\GAMES\\SFFILES.BBS: drive not ready "
                  "(error 152).\r\n"
                  "UPLOADS.dir     \r\n"
                  "HD Dir C:\\BBS\\UP\\UPLOADS.dir   \r\n"
                  "@FILES2.dir     \r\n"
                  "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
                  "Opening d:\\UTIL\\SFFILES.BBS\r\n"
                  "Cannot read d:\\UTIL\\SFFILES.BBS: drive not ready "
                  "(error 152).\r\n" +
                  Totals(0, 2, 0) +
                  "\r\n"
                  "Done.\r\n"
                  "\r\n")
        << mapping;
    EXPECT_EQ(Dfiles("FILES1.DIR"), Header(0)) << mapping;
    EXPECT_EQ(Dfiles("FILES2.DIR"), Header(0)) << mapping;
    EXPECT_EQ(box_.Get("c/BBS/UP/UPLOADS.DIR"), Header(0)) << mapping;
  }
  EXPECT_EQ(box_.Get("notadisc.iso"), std::string(40000, 'x'));
}

// A list that is there but cannot be opened is said so, with the error, and
// its area goes on as one without a list; a missing list stays silent.
TEST_F(DiscfeedTest, AListThatCannotBeOpenedIsSaidSo) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
         MakeBoard("No list", "@FILES2", "D:\\NOLIST\\"),
         MakeBoard("Util", "ARCHIVE", "d:\\UTIL\\")});
  GamesDisc();
  box_.MakeDir("d/NOLIST");
  box_.Put("d/UTIL/SFFILES.BBS", "ARC.EXE      Archiver\r\n");
  DiscFile("UTIL/ARC.EXE", 1);
  const std::string games_opening = "Opening D:\\GAMES\\SFFILES.BBS\r\n";
  const std::string util_opening = "Opening d:\\UTIL\\SFFILES.BBS\r\n";
  const std::string util_entries =
      Header(1) + Entry("ARC     .EXE", "Archiver", 1);
  struct Case {
    const char* kind;
    const char* at;     // which open of a list fails
    std::string games;  // the lines after the area's Opening line
    std::string util;
    std::string games_listing;
    std::string util_listing;
    std::string totals;
    int status;
  } cases[] = {
      {"io", "1",
       "Cannot read D:\\GAMES\\SFFILES.BBS: data error (error 154).\r\n",
       "    Added ARC.EXE\r\n", Header(0), util_entries, Totals(1, 3, 0), 1},
      {"denied", "1",
       "Cannot read D:\\GAMES\\SFFILES.BBS: access denied (error 005).\r\n",
       "    Added ARC.EXE\r\n", Header(0), util_entries, Totals(1, 3, 0), 1},
      {"io", "3", kGamesAdded.substr(games_opening.size()),
       "Cannot read d:\\UTIL\\SFFILES.BBS: data error (error 154).\r\n",
       Header(6) + kGamesEntries, Header(0), Totals(6, 3, 2), 1},
      // "Not found" is a missing list: nothing said.
      {"notfound", "1", "", "    Added ARC.EXE\r\n", Header(0), util_entries,
       Totals(1, 3, 0), 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.kind) + " at " + c.at;
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    fs::remove(box_.Path("c/BBS/DFILES/FILES2.DIR"));
    fs::remove(box_.Path("d/UTIL/ARCHIVE.DIR"));
    ToolRun run = Run(kArgs, {{"DOSTEST_FAIL_OP", "open"},
                              {"DOSTEST_FAIL_NAME", "SFFILES.BBS"},
                              {"DOSTEST_FAIL_KIND", c.kind},
                              {"DOSTEST_FAIL_AT", c.at}});
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_EQ(run.report, "") << what;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n"
              "@FILES1.dir     \r\n"
              "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n" +
                  games_opening + c.games +
                  "@FILES2.dir     \r\n"
                  "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
                  "Opening D:\\NOLIST\\SFFILES.BBS\r\n"
                  "ARCHIVE.dir     \r\n"
                  "HD Dir d:\\UTIL\\ARCHIVE.dir   \r\n" +
                  util_opening + c.util + c.totals + "\r\nDone.\r\n\r\n")
        << what;
    EXPECT_EQ(Dfiles("FILES1.DIR"), c.games_listing) << what;
    EXPECT_EQ(Dfiles("FILES2.DIR"), Header(0)) << what;
    EXPECT_EQ(box_.Get("d/UTIL/ARCHIVE.DIR"), c.util_listing) << what;
  }

  // A list that is a directory cannot be read either (5); being there, it
  // is no missing list.
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
         MakeBoard("No list", "@FILES2", "D:\\NOLIST\\")});
  fs::remove(box_.Path("d/GAMES/SFFILES.BBS"));
  box_.MakeDir("d/GAMES/SFFILES.BBS");
  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  fs::remove(box_.Path("c/BBS/DFILES/FILES2.DIR"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "@FILES1.dir     \r\n"
            "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n" +
                games_opening +
                "Cannot read D:\\GAMES\\SFFILES.BBS: access denied "
                "(error 005).\r\n"
                "@FILES2.dir     \r\n"
                "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
                "Opening D:\\NOLIST\\SFFILES.BBS\r\n" +
                Totals(0, 2, 0) + "\r\nDone.\r\n\r\n");
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(0));
}

// When the board has areas on the disc drive and not one of their lists is
// there, the end says so, with the list's name upper-cased and the number
// of areas on the drive (areas on other drives, disc-marked or not, do not
// count; nor does a drive argument's colon).
TEST_F(DiscfeedTest, NoListOnTheWholeDiscIsSaidAtTheEnd) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
         MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
         MakeBoard("Copy", "`FILES4", "C:\\CDCOPY\\"),
         MakeBoard("Util", "@FILES2", "d:\\UTIL\\"),
         MakeBoard("Gone", "@FILES3", "D:\\GONE\\")});
  box_.MakeDir("d/GAMES");
  box_.MakeDir("d/UTIL");
  box_.Put("d/UTIL/OTHER.BBS", "ARC.EXE      Another list's name\r\n");
  box_.MakeDir("c/BBS/UP");
  box_.MakeDir("c/CDCOPY");
  std::vector<std::string> args = kArgs;
  args[0] = "sffiles.bbs";
  args[3] = "d:";
  ToolRun run = Run(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(
      run.console,
      "Adding FILES to FILES.DIR.\r\n"
      "@FILES1.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
      "Opening D:\\GAMES\\sffiles.bbs\r\n"
      "UPLOADS.dir     \r\n"
      "HD Dir C:\\BBS\\UP\\UPLOADS.dir   \r\n"
      "`FILES4.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES4.dir   \r\n"
      "@FILES2.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
      "Opening d:\\UTIL\\sffiles.bbs\r\n"
      "@FILES3.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES3.dir   \r\n"
      "Opening D:\\GONE\\sffiles.bbs\r\n" +
          Totals(0, 3, 0) +
          "No SFFILES.BBS was found in any of the 3 areas on drive D:.\r\n"
          "\r\n"
          "Done.\r\n"
          "\r\n");
  for (const char* listing :
       {"FILES1.DIR", "FILES2.DIR", "FILES3.DIR", "FILES4.DIR"}) {
    EXPECT_EQ(Dfiles(listing), Header(0)) << listing;
  }

  // One list there, even one that adds nothing, and the end is as always.
  box_.Put("d/UTIL/SFFILES.BBS", "");
  run = Run(args);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.find("No SFFILES.BBS"), std::string::npos)
      << run.console;
  const std::string end = "Opening D:\\GONE\\sffiles.bbs\r\n" +
                          Totals(0, 3, 0) + "\r\nDone.\r\n\r\n";
  ASSERT_GE(run.console.size(), end.size());
  EXPECT_EQ(run.console.substr(run.console.size() - end.size()), end);
}

// A listing that is a directory cannot be opened or created: the report's
// screen line names it.
TEST_F(DiscfeedTest, AListingThatIsADirectoryIsNamedByTheReport) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
         MakeBoard("Later", "@FILES2", "D:\\GAMES\\")});
  GamesDisc();
  box_.MakeDir("c/BBS/DFILES/files1.dir");
  ToolRun run = Run();
  EXPECT_EQ(run.status, 5);
  EXPECT_TRUE(std::regex_match(
      run.report, std::regex("Runtime error 005 at 0002:[0-9A-F]{4}\\.\r\n")))
      << run.report;
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "@FILES1.dir     \r\n"
            "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
            "C:\\BBS\\DFILES\\FILES1.dir: access denied\r\n");
  EXPECT_TRUE(fs::is_directory(box_.Path("c/BBS/DFILES/files1.dir")));
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES1.DIR"));
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES2.DIR"));
}

// The names in a host directory.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(dir)) {
    names.insert(item.path().filename().string());
  }
  return names;
}

// A listing the run creates is named in upper case, the code page 437
// letters too; one that is there in another case keeps its name.
TEST_F(DiscfeedTest, NewListingsAreNamedInUpperCase) {
  box_.MakeDir("c/BBS/UP");
  box_.Put("d/GAMES/SFFILES.BBS", "FOO.ZIP Some text\r\n");
  DiscFile("GAMES/FOO.ZIP", 128);
  Board({MakeBoard("Games", "@files1", "D:\\GAMES\\"),
         MakeBoard("Uploads", "uploads", "c:\\bbs\\up"),
         MakeBoard("Umlaut", "\x84rger", "C:\\BBS\\UP\\")});
  struct Case {
    const char* what;
    const char* existing;  // in the data directory, before the run
    const char* listing;   // the disc area's listing after it
  } cases[] = {
      {"none there", nullptr, "FILES1.DIR"},
      {"small letters", "files1.dir", "files1.dir"},
      {"mixed case", "Files1.Dir", "Files1.Dir"},
  };
  for (const Case& c : cases) {
    for (const std::string& name : Names(box_.Path("c/BBS/DFILES"))) {
      if (name != "FBOARDS.DAT") fs::remove(box_.Path("c/BBS/DFILES/" + name));
    }
    for (const std::string& name : Names(box_.Path("c/BBS/UP"))) {
      fs::remove(box_.Path("c/BBS/UP/" + name));
    }
    if (c.existing != nullptr) {
      box_.Put(std::string("c/BBS/DFILES/") + c.existing, "");
    }
    ToolRun run = Run();
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_NE(run.console.find("CDROM Dir C:\\BBS\\DFILES\\files1.dir   \r\n"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(Names(box_.Path("c/BBS/DFILES")),
              (std::set<std::string>{"FBOARDS.DAT", c.listing}))
        << c.what;
    EXPECT_EQ(Dfiles(c.listing),
              Header(1) + Entry("FOO     .ZIP", "Some text", 2))
        << c.what;
    EXPECT_EQ(Names(box_.Path("c/BBS/UP")),
              (std::set<std::string>{"UPLOADS.DIR", "\x8eRGER.DIR"}))
        << c.what;
  }
}

// A file of 8 MiB or more stores the most blocks the entry holds, 65535,
// never a count that wrapped round.
TEST_F(DiscfeedTest, FilesOf8MiBAndMoreStore65535Blocks) {
  Board({MakeBoard("Big", "@FILES1", "D:\\BIG\\")});
  box_.Put("d/BIG/SFFILES.BBS", Crlf("HUGE.ISO     Nine megabytes\n"
                                     "EDGE.ISO     65535 blocks and one\n"
                                     "BELOW.ISO    The last that fits\n"));
  // Sparse files: their sizes cost no disk.
  for (auto [name, size] :
       {std::pair<const char*, uintmax_t>{"HUGE.ISO", 9u << 20},
        {"EDGE.ISO", 65535u * 128},
        {"BELOW.ISO", 65534u * 128 - 1}}) {
    box_.Put(std::string("d/BIG/") + name, "");
    fs::resize_file(box_.Path(std::string("d/BIG/") + name), size);
  }
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(3) + Entry("HUGE    .ISO", "Nine megabytes", 65535) +
                Entry("EDGE    .ISO", "65535 blocks and one", 65535) +
                Entry("BELOW   .ISO", "The last that fits", 65534));
}

// The name DOS would see when looking up `name`: the part before the first
// point cut to 8, the part after it cut to 3, in capitals.
std::string DosKey(const std::string& name) {
  size_t point = name.find('.');
  std::string base = name.substr(0, std::min<size_t>(point, 8));
  std::string ext = point == std::string::npos ? "" : name.substr(point + 1, 3);
  std::string key = base + "." + ext;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// Real lists from public discs and file areas: each is put on the disc
// with a file for the name at the start of each of its lines, and the
// listing gets one entry per line that names one of them.
TEST_F(DiscfeedTest, RealListsGiveOneEntryPerListedFile) {
  const fs::path lists = fs::path(SHARED_FIXTURES) / "real-lists";
  if (!fs::is_directory(lists)) GTEST_SKIP() << "no real lists at " << lists;
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(lists)) {
    if (item.path().extension() != ".md") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  std::vector<BoardRecord> board;
  std::vector<int> expected;
  for (size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(files[i], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    const std::string dir = "LIST" + std::to_string(i + 1);
    box_.Put("d/" + dir + "/SFFILES.BBS", text);

    // The list's lines (CR LF, CR or LF ends; 255 bytes read of each).
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < text.size(); ++at) {
      char c = text[at];
      if (c == '\r' || c == '\n') {
        lines.push_back(line.substr(0, 255));
        line.clear();
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line.substr(0, 255));

    std::set<std::string> entries;
    for (const std::string& l : lines) {
      if (l.empty() || l[0] == ' ' || l.find('>') != std::string::npos) {
        continue;
      }
      std::string file = l.substr(0, l.find(' '));
      std::string looked_up;
      for (char c : l.substr(0, 12)) {
        if (c != ' ') looked_up += c;
      }
      DiscFile(dir + "/" + file, file.size() * 10);
      if (DosKey(looked_up) == DosKey(file)) entries.insert(DosKey(file));
    }
    expected.push_back(static_cast<int>(entries.size()));
    board.push_back(MakeBoard(files[i].filename().string(),
                              "@FILES" + std::to_string(i + 1),
                              "D:\\" + dir + "\\"));
  }
  Board(board);

  ToolRun run = Run();
  ASSERT_EQ(run.status, 0) << run.report;
  EXPECT_EQ(run.report, "");
  int total = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string listing = Dfiles("FILES" + std::to_string(i + 1) + ".DIR");
    EXPECT_GT(expected[i], 0) << files[i];
    EXPECT_EQ(CountOf(listing), expected[i]) << files[i];
    EXPECT_EQ(listing.size(), static_cast<size_t>(kR * (expected[i] + 1)))
        << files[i];
    total += expected[i];
  }
  EXPECT_EQ(AddedLines(run.console), total);
}

// A board record's paths are DOS names on the drives: a leading '/' is a
// separator (the root of drive C), '..' stops at a drive's root and, in a
// name with neither drive nor root, at the current directory; a ListName
// with a separator or a colon names no listing. None of them reaches a
// file outside the drives, which keeps its bytes; each such area's listing
// is "path not found", as a missing directory is.
TEST_F(DiscfeedTest, BoardPathsStayOnTheDrives) {
  const std::string kept = Header(1) + Entry("KEEP    .ZIP", "mine", 1);
  struct Case {
    const char* what;
    BoardRecord area;
    std::string outside;  // the file it must not touch, in the sandbox
    std::string listing;  // as the screen names it
  } cases[] = {
      {"a host path", MakeBoard("Evil", "EVIL", "/else/"), "else/EVIL.DIR",
       "/else/\\EVIL.dir"},
      // The current directory is the sandbox's "work": "..\" would be the
      // sandbox itself.
      {"climbing a relative path", MakeBoard("Evil", "EVIL", "..\\else\\"),
       "else/EVIL.DIR", "..\\else\\EVIL.dir"},
      {"a list name with a path", MakeBoard("Evil", "..\\..\\E", "C:\\BBS\\"),
       "c/E.DIR", "C:\\BBS\\..\\..\\E.dir"},
      {"a disc list name with a path",
       MakeBoard("Evil", "@..\\..\\E", "D:\\X\\"), "c/E.DIR",
       "C:\\BBS\\DFILES\\..\\..\\E.dir"},
  };
  for (const Case& c : cases) {
    box_.Put(c.outside, kept);
    box_.Put("c/BBS/UP/UPLOADS.DIR", Header(0));
    Board({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"), c.area});
    ToolRun run = Run();
    EXPECT_EQ(run.status, 3) << c.what;
    EXPECT_TRUE(EndsWith(run.console, c.listing + "   \r\n" + c.listing +
                                          ": path not found\r\n"))
        << c.what << "\n"
        << run.console;
    EXPECT_EQ(box_.Get(c.outside), kept) << c.what;
    EXPECT_FALSE(box_.Exists("c/else")) << c.what;
    EXPECT_FALSE(box_.Exists("work/else")) << c.what;
  }
  // Where a record's name leads to a file on the drives, that file is the
  // listing: "/" starts at the root of C.
  box_.MakeDir("c/HOME");
  Board({MakeBoard("Home", "HOME", "/home/")});
  ToolRun run = Run();
  EXPECT_EQ(run.status, 1) << run.console;  // no area on the disc drive
  EXPECT_EQ(box_.Get("c/HOME/HOME.DIR"), Header(0));
}

// The board is only read: a read-only board file is read as any other.
TEST_F(DiscfeedTest, AReadOnlyBoardIsRead) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  fs::permissions(box_.Path("c/BBS/DFILES/FBOARDS.DAT"), fs::perms::owner_read);
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(6) + kGamesEntries);
}

// A look-up of a listed file that fails with anything but "not found" is
// said once, naming the name as the line gives it, and the area goes on;
// the run ends with 1. "Not found" counts in the totals, silently.
TEST_F(DiscfeedTest, ALookUpThatFailsIsSaid) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  ToolRun run = Run(kArgs, {{"DOSTEST_FAIL_OP", "find"},
                            {"DOSTEST_FAIL_NAME", "FOO.ZIP"},
                            {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_NE(run.console.find("    Added PKZ204G.EXE\r\n"
                             "Cannot read D:\\GAMES\\FOO.ZIPSome: data error "
                             "(error 154).\r\n"
                             "    Added ABCDEFGH.ZIP\r\n"),
            std::string::npos)
      << run.console;
  EXPECT_NE(run.console.find(Totals(5, 1, 2)), std::string::npos)
      << run.console;
  EXPECT_EQ(CountOf(Dfiles("FILES1.DIR")), 5);

  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  run = Run(kArgs, {{"DOSTEST_FAIL_OP", "find"},
                    {"DOSTEST_FAIL_NAME", "FOO.ZIP"},
                    {"DOSTEST_FAIL_KIND", "notfound"},
                    {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.find("Cannot read"), std::string::npos);
  EXPECT_NE(run.console.find(Totals(5, 1, 3)), std::string::npos)
      << run.console;
}

// The screen never shows more than the listings hold: when the write of an
// area's entries fails part way, the screen shows the "Added" lines of the
// entries written whole, then names the listing.
TEST_F(DiscfeedTest, AFailedWriteShowsOnlyTheEntriesWritten) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  // The new listing's header goes out before its entries are looked for;
  // the six entries then go out in one write, of which half comes: three
  // of them.
  ToolRun run = Run(kArgs, {{"DOSTEST_FAIL_OP", "write"},
                            {"DOSTEST_FAIL_KIND", "shortwrite"},
                            {"DOSTEST_FAIL_AT", "2"}});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(EndsWith(run.console,
                       "Opening D:\\GAMES\\SFFILES.BBS\r\n"
                       "    Added PKZ204G.EXE\r\n"
                       "    Added FOO.ZIP\r\n"
                       "    Added ABCDEFGH.ZIP\r\n"
                       "C:\\BBS\\DFILES\\FILES1.dir: disk write error\r\n"))
      << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR").size(), 4u * kR);
}

}  // namespace

}  // namespace dosrt
