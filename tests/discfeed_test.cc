// discfeed as a process: the screen's bytes, the listing files' bytes, the
// report and the exit status, on a board and a disc built in a sandbox.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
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

// The names in a host directory.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(dir)) {
    names.insert(item.path().filename().string());
  }
  return names;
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
    "    Added X.ZIP\r\n";

const std::string kGamesEntries =
    Entry("PKZ204G .EXE", "PKZIP version 2.04g", 2) +
    Entry("FOO     .ZIP", "Some text", 2) + Entry("ABCDEFGH.ZIP", "ext", 0) +
    Entry("README  .   ", "Read me", 1) + Entry("X       .ZIP", "", 1);

const std::string kUsage =
    "Usage: DISCFEED <1.> <2.> <3.> <4.> <5.> <6.>\r\n"
    "\r\n"
    "1. Name of ASCII lists on CD i.e. SFFILES.BBS on BrimfulDisc.\r\n"
    "2. Sysop's first name\r\n"
    "3. Sysop's last name.\r\n"
    "4. Drive letter of CD ROM drive - ie, D or E whatever\r\n"
    "   just the letter, no \":\" )\r\n"
    "5. Name of your Datafiles directory. (ex. C:\\BBS\\DFILES)\r\n"
    "6. Starting position (column) of description in file listed in #1\r\n"
    "\r\n";
// What --help shows after the usage screen: one line per option.
const std::string kOptionLines =
    "    --join-lines  add a description's continued lines, led by blanks\r\n"
    "    --file-dates  date each entry with its file's own date\r\n"
    "    --unlisted    add the files of an area that its list leaves out\r\n"
    "    --prune       take out the entries whose file is not on the disc\r\n"
    "    --diz         take empty descriptions from archives (FILE_ID.DIZ, "
    "DESC.SDI)\r\n"
    "    --help        show this screen\r\n";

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
  // Removes every file of the data directory but the board.
  void RemoveListings() {
    for (const std::string& name : Names(box_.Path("c/BBS/DFILES"))) {
      if (name != "FBOARDS.DAT") fs::remove(box_.Path("c/BBS/DFILES/" + name));
    }
  }
  // The discs to run on: the sandbox's "tree", and its ISO image when
  // xorriso is there to make one.
  std::vector<std::string> TreeAndImage() {
    if (FindProgram("xorriso").empty()) return {"tree"};
    ToolRun made = MakeIsoImage(box_.Path("tree"), box_.Path("disc.iso"));
    EXPECT_EQ(made.status, 0) << made.console;
    return {"tree", "disc.iso"};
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
    EXPECT_EQ(run.console, kUsage);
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

// Options come before the six arguments: --help shows the usage screen and
// a line per option; one that names no option is said before the usage
// screen, and the run does nothing else; anything after the sixth
// argument is ignored, an option's spelling too.
TEST_F(DiscfeedTest, OptionsComeBeforeTheArguments) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  std::vector<std::string> with_help = kArgs;
  with_help.insert(with_help.begin(), "--help");
  std::vector<std::string> unknown = kArgs;
  unknown.insert(unknown.begin(), "--x");
  std::vector<std::string> after = kArgs;
  after.push_back("--x");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string console;
  } cases[] = {
      {"--help alone", {"--help"}, 0, kUsage + kOptionLines},
      {"--help before six arguments", with_help, 0, kUsage + kOptionLines},
      {"an unknown option", unknown, 1, "Unknown option: --x\r\n" + kUsage},
      {"an unknown option alone",
       {"--x"},
       1,
       "Unknown option: --x\r\n" + kUsage},
  };
  for (const Case& c : cases) {
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.report, "") << c.what;
    EXPECT_EQ(run.console, c.console) << c.what;
    EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES1.DIR")) << c.what;
  }
  ToolRun run = Run(after);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(5) + kGamesEntries);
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
                  Totals(6, 3, 3) +
                  "\r\n"
                  "Done.\r\n"
                  "\r\n")
        << drive;
    EXPECT_EQ(box_.Get(listings[0]), Header(5) + kGamesEntries) << drive;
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
  ASSERT_EQ(first, Header(5) + kGamesEntries);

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
      Header(6) + kGamesEntries + Entry("NEW     .ZIP", "New on the disc", 2));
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
  EXPECT_EQ(AddedLines(run.console), 4);
  EXPECT_EQ(Dfiles("FILES1.dir"),
            WithCount(header, 6) + old_entries + kGamesEntries.substr(kR));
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
                "Drive E: is not mapped; set DOSDRIVE_E to the disc's "
                "directory or image.\r\n"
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

// A disc drive that is not there is the run's last word when areas of the
// board are on it, in place of the word on the lists; with no area on it,
// that no area is stays the only end line. Either way the status is 1.
TEST_F(DiscfeedTest, TheDiscDrivesLineIsTheLastWord) {
  box_.MakeDir("c/BBS/UP");
  const std::string unmapped =
      "Drive E: is not mapped; set DOSDRIVE_E to the disc's directory or "
      "image.\r\n";
  struct Case {
    const char* what;
    std::vector<BoardRecord> board;
    std::string end;  // from the last area's last line
  } cases[] = {
      {"two areas on the drive",
       {MakeBoard("Games", "@FILES1", "E:\\GAMES\\"),
        MakeBoard("Util", "@FILES2", "e:\\UTIL\\")},
       "Opening e:\\UTIL\\SFFILES.BBS\r\n" + Totals(0, 2, 0, 'E') + unmapped},
      {"none on the drive",
       {MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")},
       "dir   \r\nNo area of the board is on drive E:.\r\n"},
  };
  std::vector<std::string> args = kArgs;
  args[3] = "E";
  for (const Case& c : cases) {
    Board(c.board);
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.console.rfind("Adding FILES to FILES.DIR.\r\n" + unmapped, 0),
              0u)
        << c.what << "\n"
        << run.console;
    EXPECT_TRUE(EndsWith(run.console, c.end + "\r\nDone.\r\n\r\n"))
        << c.what << "\n"
        << run.console;
    EXPECT_EQ(run.console.find("No SFFILES.BBS"), std::string::npos) << c.what;
  }
}

// With --join-lines a list's continued lines (led by a blank, in each
// layout of the era) add their words to the entry of the line before
// them, within the 78 characters and never cutting a word; a continued
// line after a line that added nothing adds to nothing. The screen is as
// without the option.
TEST_F(DiscfeedTest, JoinLinesAddsContinuedLinesToTheDescription) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  DiscFile("GAMES/FOO.ZIP", 128);
  DiscFile("GAMES/BAR.ZIP", 1);
  DiscFile("GAMES/GAMEA.ZIP", 1);
  const std::string seventy(70, 's');
  const std::string foo =
      "Opening D:\\GAMES\\SFFILES.BBS\r\n    Added FOO.ZIP\r\n";
  const std::string foo_bar = foo + "    Added BAR.ZIP\r\n";
  struct Case {
    const char* what;
    std::string list;
    bool join;
    std::string entries;
    std::string lines;  // from the area's Opening line on
  } cases[] = {
      {"indented",
       "FOO.ZIP   First part\r\n                second  part\r\n"
       "BAR.ZIP  Bar\r\n",
       true,
       Entry("FOO     .ZIP", "First part second part", 2) +
           Entry("BAR     .ZIP", "Bar", 1),
       foo_bar},
      {"without the option",
       "FOO.ZIP   First part\r\n                second  part\r\n"
       "BAR.ZIP  Bar\r\n",
       false,
       Entry("FOO     .ZIP", "First part", 2) + Entry("BAR     .ZIP", "Bar", 1),
       foo_bar},
      {"bars",
       "FOO.ZIP  First\r\n         | second\r\n         |third\r\n"
       "BAR.ZIP  Bar   \r\n         | more > bar\r\n",
       true,
       Entry("FOO     .ZIP", "First second third", 2) +
           Entry("BAR     .ZIP", "Bar more > bar", 1),
       foo_bar},
      {"pluses and a bar alone",
       "FOO.ZIP  First\r\n  + second\r\n  |\r\n  + third\r\n", true,
       Entry("FOO     .ZIP", "First second third", 2), foo},
      {"an empty description", "FOO.ZIP\r\n    words\r\n", true,
       Entry("FOO     .ZIP", "words", 2), foo},
      {"after a file not found",
       "MISSING.ZIP gone\r\n   orphan words\r\nFOO.ZIP  Foo\r\n", true,
       Entry("FOO     .ZIP", "Foo", 2), foo},
      {"after a wildcard line, which names no file",
       "GAME*.ZIP  Games\r\n   more\r\nFOO.ZIP  Foo\r\n   more\r\n", true,
       Entry("FOO     .ZIP", "Foo more", 2), foo},
      {"after a name listed already",
       "FOO.ZIP  First\r\nfoo.zip  Again\r\n   not joined\r\n", true,
       Entry("FOO     .ZIP", "First", 2), foo},
      {"after a skipped line",
       "FOO.ZIP  Foo\r\n    \r\n   not joined\r\n>> note\r\n   nor this\r\n",
       true, Entry("FOO     .ZIP", "Foo", 2), foo},
      {"a word that does not fit",
       "FOO.ZIP  " + seventy + "\r\n   1234567 12345678 x\r\n   more\r\n", true,
       Entry("FOO     .ZIP", seventy + " 1234567", 2), foo},
      {"the list's last line", "FOO.ZIP  Foo\r\n   last words", true,
       Entry("FOO     .ZIP", "Foo last words", 2), foo},
  };
  for (const Case& c : cases) {
    box_.Put("d/GAMES/SFFILES.BBS", c.list);
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    std::vector<std::string> args = kArgs;
    if (c.join) args.insert(args.begin(), "--join-lines");
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.console;
    const int added = static_cast<int>(c.entries.size() / kR);
    EXPECT_EQ(Dfiles("FILES1.DIR"), Header(added) + c.entries) << c.what;
    EXPECT_NE(run.console.find("CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n" +
                               c.lines + "Added "),
              std::string::npos)
        << c.what << "\n"
        << run.console;
  }
}

// A signal while an entry's continued lines are read: the entry goes into
// the listing with the words joined so far, then the run ends.
TEST_F(DiscfeedTest, ASignalWhileJoiningWritesTheEntryFirst) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  DiscFile("GAMES/FOO.ZIP", 128);
  DiscFile("GAMES/BAR.ZIP", 1);
  // The continued lines reach past the list's first piece, so reading them
  // reads the list again.
  std::string list = "FOO.ZIP  Foo\r\n   first\r\n";
  while (list.size() < 40 * 1024) list += "   |\r\n";
  list += "   late\r\nBAR.ZIP  Bar\r\n";
  box_.Put("d/GAMES/SFFILES.BBS", list);
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), "--join-lines");

  // The operation that reads the list's second piece.
  ASSERT_EQ(Run(args, {{"DOSTEST_TRACE", box_.Path("trace").string()}}).status,
            0);
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(2) + Entry("FOO     .ZIP", "Foo first late", 2) +
                Entry("BAR     .ZIP", "Bar", 1));
  std::istringstream trace(box_.Get("trace"));
  std::string line;
  int reads = 0;
  std::string second_read;
  while (std::getline(trace, line)) {
    if (line.find(" read ") != std::string::npos &&
        line.find("SFFILES.BBS") != std::string::npos && ++reads == 2) {
      second_read = line.substr(0, line.find(' '));
    }
  }
  ASSERT_FALSE(second_read.empty()) << box_.Get("trace");

  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  ToolRun run = Run(args, {{"DOSTEST_SIGINT_AT", second_read}});
  EXPECT_EQ(run.status, 255) << run.console;
  EXPECT_NE(run.console.find("    Added FOO.ZIP\r\n^C\r\n"), std::string::npos)
      << run.console;
  const std::string listing = Dfiles("FILES1.DIR");
  ASSERT_EQ(listing.size(), 2u * kR);
  EXPECT_EQ(listing.substr(kR), Entry("FOO     .ZIP", "Foo first", 2));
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

// Sets the modification time of `path` to `seconds` after 1970 (UTC).
void SetModified(const fs::path& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes the recording time of the file `identifier` ("FOO.ZIP;1") into
// its directory record of the image `image`: year since 1900, month, day,
// hour, minute, second and the offset from GMT in quarter hours.
void SetRecorded(const fs::path& image, const std::string& identifier,
                 const std::string& seven) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const size_t name = bytes.str().find(identifier);
  ASSERT_NE(name, std::string::npos) << identifier;
  file.seekp(static_cast<std::streamoff>(name - 33 + 18));
  file.write(seven.data(), 7);
}

// With --file-dates an entry's AddedDate is its file's own date as DOS
// shows it: a host file's modification time in the local time zone, an
// image record's time as recorded; a date that is no real one gives the
// run's. AddedDay stays the run's day, so the entry is new to the board.
TEST_F(DiscfeedTest, FileDatesGiveTheFilesOwnDates) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("tree/GAMES/SFFILES.BBS",
           "FOO.ZIP  Foo\r\nOLD.ZIP  Old\r\nBARB.ZIP Bar\r\n");
  box_.Put("tree/GAMES/FOO.ZIP", "f");
  box_.Put("tree/GAMES/OLD.ZIP", "o");
  box_.Put("tree/GAMES/BARB.ZIP", "b");
  // 7 March 1994, 02:00 UTC: 6 March where the time zone is five hours
  // behind.
  SetModified(box_.Path("tree/GAMES/FOO.ZIP"), 763005600);
  SetModified(box_.Path("tree/GAMES/OLD.ZIP"), 157766400);  // 1975
  SetModified(box_.Path("tree/GAMES/BARB.ZIP"),
              1009843200);  // 2002-01-01 00:00 UTC
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), "--file-dates");
  const std::map<std::string, std::string> env = {
      {"DOSDRIVE_D", box_.Path("tree").string()}, {"TZ", "EST5"}};

  ToolRun run = Run(args, env);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(3) + Entry("FOO     .ZIP", "Foo", 1, "03/06/94") +
                Entry("OLD     .ZIP", "Old", 1) +
                Entry("BARB    .ZIP", "Bar", 1, "12/31/01"));

  // Without the option, the run's date.
  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  run = Run(kArgs, env);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(3) + Entry("FOO     .ZIP", "Foo", 1) +
                                      Entry("OLD     .ZIP", "Old", 1) +
                                      Entry("BARB    .ZIP", "Bar", 1));

  if (FindProgram("xorriso").empty())
    GTEST_SKIP() << "xorriso is not installed";
  ToolRun made = MakeIsoImage(box_.Path("tree"), box_.Path("disc.iso"));
  ASSERT_EQ(made.status, 0) << made.console;
  // 01:30 on 7 March 1994 at eight hours east of GMT (6 March in GMT); a
  // record of month 0; 31 December 1999.
  SetRecorded(box_.Path("disc.iso"), "FOO.ZIP;1",
              std::string("\x5e\x03\x07\x01\x1e\x00\x20", 7));
  SetRecorded(box_.Path("disc.iso"), "OLD.ZIP;1",
              std::string("\x5e\x00\x07\x01\x1e\x00\x00", 7));
  SetRecorded(box_.Path("disc.iso"), "BARB.ZIP;1",
              std::string("\x63\x0c\x1f\x17\x3b\x3b\x00", 7));
  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  run = Run(args, {{"DOSDRIVE_D", box_.Path("disc.iso").string()}});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(3) + Entry("FOO     .ZIP", "Foo", 1, "03/07/94") +
                Entry("OLD     .ZIP", "Old", 1) +
                Entry("BARB    .ZIP", "Bar", 1, "12/31/99"));
}

// With --unlisted the files of an area's directory that its list does not
// name are added after the list's entries, in DOS name order, by their
// names in upper case with no description; a directory without the list
// has all its files added, and is no failure. The disc's image gives what
// its directory gives.
TEST_F(DiscfeedTest, UnlistedAddsTheFilesTheListLeavesOut) {
  box_.Put("tree/GAMES/SFFILES.BBS", "FOO.ZIP  Foo\r\nGAME*.ZIP Games\r\n");
  box_.Put("tree/GAMES/FOO.ZIP", std::string(128, 'f'));
  box_.Put("tree/GAMES/GAMEA.ZIP", "a");
  box_.Put("tree/GAMES/GAMEB.ZIP", "bb");
  box_.Put("tree/GAMES/readme", "r");
  box_.Put("tree/GAMES/SUB/X.ZIP", "x");
  box_.Put("tree/NOLIST/B.TXT", "b");
  box_.Put("tree/NOLIST/A.TXT", std::string(300, 'a'));
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), "--unlisted");
  const std::string games =
      "@FILES1.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
      "Opening D:\\GAMES\\SFFILES.BBS\r\n"
      "    Added FOO.ZIP\r\n"
      "    Added GAMEA.ZIP\r\n"
      "    Added GAMEB.ZIP\r\n"
      "    Added README.\r\n";
  const std::string nolist =
      "@FILES2.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
      "Opening D:\\NOLIST\\SFFILES.BBS\r\n"
      "    Added A.TXT\r\n"
      "    Added B.TXT\r\n";
  const std::string nolist_entries =
      Entry("A       .TXT", "", 3) + Entry("B       .TXT", "", 1);
  for (const std::string& disc : TreeAndImage()) {
    const std::map<std::string, std::string> env = {
        {"DOSDRIVE_D", box_.Path(disc).string()}};
    RemoveListings();
    Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
           MakeBoard("No list", "@FILES2", "D:\\NOLIST\\")});
    ToolRun run = Run(args, env);
    EXPECT_EQ(run.status, 0) << disc;
    EXPECT_EQ(run.console, "Adding FILES to FILES.DIR.\r\n" + games + nolist +
                               Totals(6, 2, 1) + "\r\nDone.\r\n\r\n")
        << disc;
    EXPECT_EQ(Dfiles("FILES1.DIR"),
              Header(4) + Entry("FOO     .ZIP", "Foo", 2) +
                  Entry("GAMEA   .ZIP", "", 1) + Entry("GAMEB   .ZIP", "", 1) +
                  Entry("README  .   ", "", 1))
        << disc;
    EXPECT_EQ(Dfiles("FILES2.DIR"), Header(2) + nolist_entries) << disc;

    // Run again: nothing more.
    run = Run(args, env);
    EXPECT_EQ(run.status, 0) << disc;
    EXPECT_EQ(AddedLines(run.console), 0) << disc << run.console;

    // No list on the whole disc is no failure with the option.
    fs::remove(box_.Path("c/BBS/DFILES/FILES2.DIR"));
    Board({MakeBoard("No list", "@FILES2", "D:\\NOLIST\\")});
    run = Run(args, env);
    EXPECT_EQ(run.status, 0) << disc;
    EXPECT_EQ(run.console, "Adding FILES to FILES.DIR.\r\n" + nolist +
                               Totals(2, 1, 0) + "\r\nDone.\r\n\r\n")
        << disc;
    EXPECT_EQ(Dfiles("FILES2.DIR"), Header(2) + nolist_entries) << disc;
  }
}

// What --unlisted leaves out: the list itself and the area's own listing,
// the names the listing holds in any case, and a name that is no 8.3 name
// (counted after the totals); a list that cannot be read adds no file of
// its area.
TEST_F(DiscfeedTest, UnlistedLeavesOutWhatIsNoEntry) {
  box_.Put("d/UTIL/ARC.EXE", "a");
  box_.Put("d/UTIL/Long File Name.txt", "l");
  box_.Put("d/UTIL/toolongname.zip", "t");
  box_.Put("d/UTIL/A+B.TXT", "p");
  box_.Put("d/UTIL/OLD.TXT", "o");
  box_.Put("d/UTIL/ARCHIVE.DIR",
           Header(1) + Entry("old     .txt", "On the board", 1, "01/02/93"));
  box_.Put("d/GAMES/SFFILES.BBS", "FOO.ZIP  Foo\r\n");
  box_.Put("d/GAMES/FOO.ZIP", "f");
  box_.Put("d/GAMES/BAR.ZIP", "b");
  Board({MakeBoard("Util", "ARCHIVE", "D:\\UTIL\\"),
         MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), "--unlisted");
  ToolRun run = Run(args);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "ARCHIVE.dir     \r\n"
            "HD Dir D:\\UTIL\\ARCHIVE.dir   \r\n"
            "Opening D:\\UTIL\\SFFILES.BBS\r\n"
            "    Added ARC.EXE\r\n"
            "@FILES1.dir     \r\n"
            "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
            "Opening D:\\GAMES\\SFFILES.BBS\r\n"
            "    Added FOO.ZIP\r\n"
            "    Added BAR.ZIP\r\n" +
                Totals(3, 2, 0) +
                "3 files left out: not 8.3 names.\r\n"
                "\r\nDone.\r\n\r\n");
  EXPECT_EQ(box_.Get("d/UTIL/ARCHIVE.DIR"),
            Header(2) + Entry("old     .txt", "On the board", 1, "01/02/93") +
                Entry("ARC     .EXE", "", 1));
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(2) + Entry("FOO     .ZIP", "Foo", 1) +
                                      Entry("BAR     .ZIP", "", 1));

  // A list that is there but cannot be read: its line, and no file of its
  // area added; the run ends with 1.
  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  run = Run(args, {{"DOSTEST_FAIL_OP", "open"},
                   {"DOSTEST_FAIL_NAME", "GAMES\\SFFILES.BBS"},
                   {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.console.find("Opening D:\\GAMES\\SFFILES.BBS\r\n"
                             "Cannot read D:\\GAMES\\SFFILES.BBS: data error "
                             "(error 154).\r\n" +
                             Totals(0, 2, 0)),
            std::string::npos)
      << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(0));
}

// A file no list names that cannot be looked up or read is said by its name
// as DOS shows it, as its entry and its Added line have it, whatever its
// case on the host.
TEST_F(DiscfeedTest, UnlistedFilesThatCannotBeReadAreSaidAsDosShowsThem) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("d/GAMES/tool.zip", "not read");
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), {"--unlisted", "--diz"});
  struct Case {
    const char* op;  // the operation that fails on the file
    std::string lines;
    int entries;
  } cases[] = {
      {"find", "Cannot read D:\\GAMES\\TOOL.ZIP: data error (error 154).\r\n",
       0},
      {"read",
       "Cannot read D:\\GAMES\\TOOL.ZIP: data error (error 154).\r\n"
       "    Added TOOL.ZIP\r\n",
       1},
  };
  for (const Case& c : cases) {
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    ToolRun run = Run(args, {{"DOSTEST_FAIL_OP", c.op},
                             {"DOSTEST_FAIL_NAME", "tool.zip"},
                             {"DOSTEST_FAIL_AT", "1"}});
    EXPECT_EQ(run.status, 1) << c.op;
    EXPECT_NE(run.console.find("Opening D:\\GAMES\\SFFILES.BBS\r\n" + c.lines +
                               Totals(c.entries, 1, 0)),
              std::string::npos)
        << c.op << "\n"
        << run.console;
  }
}

// A listed file whose look-up fails is said and left to the next run,
// which gives it the list's description: --unlisted does not take it for
// a file the list leaves out, nor say it a second time.
TEST_F(DiscfeedTest, UnlistedLeavesAListedFileThatCannotBeLookedUp) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("d/GAMES/SFFILES.BBS", "foo.zip      Foo\r\n");
  DiscFile("GAMES/FOO.ZIP", 1);
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), "--unlisted");
  for (const char* count : {"1", "5"}) {
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    ToolRun run = Run(args, {{"DOSTEST_FAIL_OP", "find"},
                             {"DOSTEST_FAIL_NAME", "FOO.ZIP"},
                             {"DOSTEST_FAIL_AT", "1"},
                             {"DOSTEST_FAIL_COUNT", count}});
    EXPECT_EQ(run.status, 1) << count;
    EXPECT_NE(run.console.find("Opening D:\\GAMES\\SFFILES.BBS\r\n"
                               "Cannot read D:\\GAMES\\foo.zip: data error "
                               "(error 154).\r\n" +
                               Totals(0, 1, 0)),
              std::string::npos)
        << count << "\n"
        << run.console;
    EXPECT_EQ(Dfiles("FILES1.DIR"), Header(0)) << count;
  }
  ToolRun run = Run(args);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(1) + Entry("foo     .zip", "Foo", 1));
}

// A listing of entries for a disc that lost some files since, its header
// holding bytes of its own, and the entries --prune keeps of it.
class PruneTest : public DiscfeedTest {
 protected:
  void SetUp() override {
    DiscfeedTest::SetUp();
    Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
    box_.Put("d/GAMES/SFFILES.BBS", "FOO.ZIP  Foo\r\nNEW.ZIP  New\r\n");
    DiscFile("GAMES/FOO.ZIP", 1);
    DiscFile("GAMES/NEW.ZIP", 1);
    DiscFile("GAMES/keep.txt", 1);
    header_.assign(kR, '\0');
    for (int i = 0; i < kR; ++i) header_[i] = static_cast<char>(0x80 + i % 61);
    const std::string old = "01/02/93";
    foo_ = Entry("FOO     .ZIP", "Foo", 1, old, 2923, "Old Sysop");
    keep_ = Entry("KEEP    .TXT", "Kept", 1, old, 2923, "Old Sysop");
    gone_ = Entry("OLD     .ZIP", "Gone", 1, old, 2923, "Old Sysop") +
            Entry("GAME*   .ZIP", "Games", 1, old, 2923, "Old Sysop") +
            Entry("README  .   ", "Read me", 1, old, 2923, "Old Sysop");
    before_ = WithCount(header_, 5) + gone_.substr(0, kR) + foo_ +
              gone_.substr(kR) + keep_;
    box_.Put("c/BBS/DFILES/FILES1.dir", before_);
    fs::permissions(
        box_.Path("c/BBS/DFILES/FILES1.dir"),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    args_ = kArgs;
    args_.insert(args_.begin(), "--prune");
  }
  std::string After() const {
    return WithCount(header_, 3) + foo_ + keep_ +
           Entry("NEW     .ZIP", "New", 1);
  }
  // The listing before, with the entry the list adds.
  std::string BeforeWithNew() const {
    return WithCount(before_, 6) + before_.substr(kR) +
           Entry("NEW     .ZIP", "New", 1);
  }
  // The screen of a run whose --prune removes `removed`.
  static std::string Screen(const std::string& removed_lines, int removed) {
    return "Adding FILES to FILES.DIR.\r\n"
           "@FILES1.dir     \r\n"
           "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
           "Opening D:\\GAMES\\SFFILES.BBS\r\n"
           "    Added NEW.ZIP\r\n" +
           removed_lines + Totals(1, 1, 0) + "Removed " +
           std::to_string(removed) + (removed == 1 ? " entry" : " entries") +
           " whose file is not on the disc.\r\n"
           "\r\nDone.\r\n\r\n";
  }
  std::string header_, foo_, keep_, gone_, before_;
  std::vector<std::string> args_;
};

const char kRemovedLines[] =
    "    Removed OLD.ZIP\r\n"
    "    Removed GAME*.ZIP\r\n"
    "    Removed README\r\n";

// The entries whose file is gone, a wildcard name's too, are taken out,
// each said after the area's Added lines; the header keeps its other
// bytes, the listing its permissions; a rerun removes nothing more.
TEST_F(PruneTest, TakesOutTheEntriesWhoseFileIsGone) {
  ToolRun run = Run(args_);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console, Screen(kRemovedLines, 3));
  EXPECT_EQ(Dfiles("FILES1.dir"), After());
  EXPECT_EQ(
      fs::status(box_.Path("c/BBS/DFILES/FILES1.dir")).permissions() &
          fs::perms::all,
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(box_.Path("c/BBS/DFILES")),
            (std::set<std::string>{"FBOARDS.DAT", "FILES1.dir"}));

  run = Run(args_);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "@FILES1.dir     \r\n"
            "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
            "Opening D:\\GAMES\\SFFILES.BBS\r\n" +
                Totals(0, 1, 0) +
                "Removed 0 entries whose file is not on the disc.\r\n"
                "\r\nDone.\r\n\r\n");
  EXPECT_EQ(Dfiles("FILES1.dir"), After());
}

// A removed entry's name that holds control bytes, as a damaged listing
// may, is shown with each as ^X, so that none acts on the screen.
TEST_F(PruneTest, ControlBytesOfARemovedNameAreShownAsCarets) {
  box_.Put("c/BBS/DFILES/FILES1.dir",
           WithCount(header_, 2) + foo_ + Entry("A\x1b[2JB.TXT", "Odd", 1));
  ToolRun run = Run(args_);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console, Screen("    Removed A^[[2JB.TXT\r\n", 1));
  EXPECT_EQ(Dfiles("FILES1.dir"),
            WithCount(header_, 2) + foo_ + Entry("NEW     .ZIP", "New", 1));
}

// With --unlisted too, a file that a wildcard entry of the listing stood
// for gets an entry of its own in the same run, since --prune takes the
// wildcard entry out; a rerun adds and removes nothing (its wildcard line,
// no longer held, counts as not found).
TEST_F(PruneTest, WithUnlistedTheFilesOfAWildcardEntryGetTheirOwn) {
  box_.Put("d/GAMES/SFFILES.BBS", "GAME*.ZIP  Games\r\n");
  DiscFile("GAMES/GAMEA.ZIP", 1);
  const std::string games =
      Entry("GAME*   .ZIP", "Games", 1, "01/02/93", 2923, "Old Sysop");
  box_.Put("c/BBS/DFILES/FILES1.dir", WithCount(header_, 1) + games);
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  std::vector<std::string> args = args_;
  args.insert(args.begin(), "--unlisted");
  const std::string start =
      "Adding FILES to FILES.DIR.\r\n"
      "@FILES1.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
      "Opening D:\\GAMES\\SFFILES.BBS\r\n";
  const std::string after =
      WithCount(header_, 4) + Entry("FOO     .ZIP", "", 1) +
      Entry("GAMEA   .ZIP", "", 1) + Entry("KEEP    .TXT", "", 1) +
      Entry("NEW     .ZIP", "", 1);
  ToolRun run = Run(args);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console,
            start +
                "    Added FOO.ZIP\r\n"
                "    Added GAMEA.ZIP\r\n"
                "    Added KEEP.TXT\r\n"
                "    Added NEW.ZIP\r\n"
                "    Removed GAME*.ZIP\r\n" +
                Totals(4, 1, 0) +
                "Removed 1 entry whose file is not on the disc.\r\n"
                "\r\nDone.\r\n\r\n");
  EXPECT_EQ(Dfiles("FILES1.dir"), after);
  run = Run(args);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console,
            start + Totals(0, 1, 1) +
                "Removed 0 entries whose file is not on the disc.\r\n"
                "\r\nDone.\r\n\r\n");
  EXPECT_EQ(Dfiles("FILES1.dir"), after);
}

// Never an area whose directory is not on the disc, nor any when the
// drive is not there, nor one on another drive.
TEST_F(PruneTest, LeavesAlonePlacesItCannotLookIn) {
  box_.MakeDir("c/BBS/UP");
  struct Case {
    const char* what;
    BoardRecord area;
    std::map<std::string, std::string> env;
    int status;
  } cases[] = {
      {"a directory not on the disc",
       MakeBoard("Gone", "@FILES1", "D:\\GONE\\"),
       {},
       1},
      {"a drive not ready",
       MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
       {{"DOSDRIVE_D", box_.Path("nowhere").string()}},
       1},
      {"another drive", MakeBoard("Games", "@FILES1", "C:\\BBS\\UP\\"), {}, 1},
  };
  for (const Case& c : cases) {
    box_.Put("c/BBS/DFILES/FILES1.dir", before_);
    Board({c.area});
    ToolRun run = Run(args_, c.env);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.console.find("Removed "), run.console.find("Removed 0 "))
        << c.what << "\n"
        << run.console;
    EXPECT_EQ(Dfiles("FILES1.dir"), before_) << c.what;
  }
}

// A listing that is not a file of its own, or that cannot be written anew,
// is not pruned and stays as it was; a look-up that fails keeps its
// entry. Each is said, and the run ends with 1.
TEST_F(PruneTest, ListingsThatCannotBePrunedStayAsTheyWere) {
  const std::string listing = "C:\\BBS\\DFILES\\FILES1.dir";
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* link;  // "hard", "symbolic" or none
    std::string line;
  } cases[] = {
      {"a hard link",
       {},
       "hard",
       "Cannot prune " + listing + ": not an ordinary file of its own.\r\n"},
      {"a symbolic link",
       {},
       "symbolic",
       "Cannot prune " + listing + ": not an ordinary file of its own.\r\n"},
      {"the rename fails",
       {{"DOSTEST_FAIL_OP", "rename"}, {"DOSTEST_FAIL_AT", "1"}},
       nullptr,
       "Cannot prune " + listing + ": data error (error 154).\r\n"},
      // The new listing is the one file of that name the run creates; its
      // entries go out in the third write of that name (the entry the list
      // adds, then the new listing's header).
      {"the new file cannot be made",
       {{"DOSTEST_FAIL_OP", "create"},
        {"DOSTEST_FAIL_NAME", "FILES1.dir"},
        {"DOSTEST_FAIL_KIND", "denied"},
        {"DOSTEST_FAIL_AT", "1"}},
       nullptr,
       "Cannot prune " + listing + ": access denied (error 005).\r\n"},
      {"its write fails",
       {{"DOSTEST_FAIL_OP", "write"},
        {"DOSTEST_FAIL_NAME", "FILES1.dir"},
        {"DOSTEST_FAIL_KIND", "shortwrite"},
        {"DOSTEST_FAIL_AT", "3"}},
       nullptr,
       "Cannot prune " + listing + ": disk write error (error 101).\r\n"},
  };
  for (const Case& c : cases) {
    RemoveListings();
    fs::remove(box_.Path("elsewhere"));
    std::string kept = "c/BBS/DFILES/FILES1.dir";
    box_.Put(kept, before_);
    if (c.link != nullptr && std::string(c.link) == "hard") {
      fs::create_hard_link(box_.Path(kept), box_.Path("elsewhere"));
    } else if (c.link != nullptr) {
      fs::rename(box_.Path(kept), box_.Path("elsewhere"));
      fs::create_symlink(box_.Path("elsewhere"), box_.Path(kept));
    }
    ToolRun run = Run(args_, c.env);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n"
              "@FILES1.dir     \r\n"
              "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
              "Opening D:\\GAMES\\SFFILES.BBS\r\n"
              "    Added NEW.ZIP\r\n" +
                  c.line + Totals(1, 1, 0) +
                  "Removed 0 entries whose file is not on the disc.\r\n"
                  "\r\nDone.\r\n\r\n")
        << c.what;
    EXPECT_EQ(Dfiles("FILES1.dir"), BeforeWithNew()) << c.what;
    std::set<std::string> names = Names(box_.Path("c/BBS/DFILES"));
    EXPECT_EQ(names, (std::set<std::string>{"FBOARDS.DAT", "FILES1.dir"}))
        << c.what;
  }

  // A look-up that fails otherwise than not found keeps its entry.
  box_.Put("c/BBS/DFILES/FILES1.dir", before_);
  ToolRun run = Run(args_, {{"DOSTEST_FAIL_OP", "find"},
                            {"DOSTEST_FAIL_NAME", "GAMES\\OLD.ZIP"},
                            {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            Screen("Cannot read D:\\GAMES\\OLD.ZIP: data error (error 154).\r\n"
                   "    Removed GAME*.ZIP\r\n"
                   "    Removed README\r\n",
                   2));
  EXPECT_EQ(Dfiles("FILES1.dir"), WithCount(header_, 4) + gone_.substr(0, kR) +
                                      foo_ + keep_ +
                                      Entry("NEW     .ZIP", "New", 1));
}

// The new listing is made beside the listing under the run's own name, as
// every output of a run is: the listing's own name on the disk and the
// process id ("FILES1.DIR.<pid>.tmp", whatever case the board spells the
// name in); a file of that kind left by another run stays as it is.
TEST_F(PruneTest, TheNewListingIsMadeUnderTheRunsOwnName) {
  RemoveListings();
  box_.Put("c/BBS/DFILES/FILES1.DIR", before_);
  box_.Put("c/BBS/DFILES/FILES1.DIR.1.tmp", "another run's");
  std::map<std::string, std::string> env = {
      {"DOSDRIVE_C", box_.Path("c").string()},
      {"DOSDRIVE_D", box_.Path("d").string()},
      {"DOSTEST_DATE", kToday},
      {"DOSTEST_HOLD_OP", "rename"},
      {"DOSTEST_HOLD_AT", "1"},
      {"DOSTEST_HOLD_SECONDS", "20"}};
  RunningTool tool = StartTool({DISCFEED_PATH, args_, box_.Path("work"), env});
  const std::string temp_name =
      "FILES1.DIR." + std::to_string(tool.pid) + ".tmp";
  const std::string temp = "c/BBS/DFILES/" + temp_name;
  // Held before its rename, once the new listing is written whole.
  bool held = false;
  for (int i = 0; i < 2000 && !held; ++i) {
    held = box_.Exists(temp) && box_.Get(temp).size() == After().size();
    if (!held) usleep(5000);
  }
  EXPECT_TRUE(held);
  kill(tool.pid, SIGKILL);
  ToolRun run = FinishTool(tool);
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_EQ(box_.Get(temp), After());
  EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES1.DIR.1.tmp"), "another run's");

  // A later run makes its own, and leaves the killed run's as it is.
  run = Run(args_);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"), After());
  EXPECT_EQ(box_.Get(temp), After());
  EXPECT_EQ(Names(box_.Path("c/BBS/DFILES")),
            (std::set<std::string>{"FBOARDS.DAT", "FILES1.DIR",
                                   "FILES1.DIR.1.tmp", temp_name}));
}

// A kill while the listing is written anew leaves the old listing whole
// before the new one is in place, and the new one whole after.
TEST_F(PruneTest, AKillLeavesTheOldListingOrTheNewOne) {
  struct Case {
    const char* hold_op;  // the run is held, then killed, before it
    bool renamed;
  } cases[] = {{"rename", false}, {"syncdir", true}};
  for (const Case& c : cases) {
    box_.Put("c/BBS/DFILES/FILES1.dir", before_);
    std::map<std::string, std::string> env = {
        {"DOSDRIVE_C", box_.Path("c").string()},
        {"DOSDRIVE_D", box_.Path("d").string()},
        {"DOSTEST_DATE", kToday},
        {"DOSTEST_HOLD_OP", c.hold_op},
        {"DOSTEST_HOLD_AT", "1"},
        {"DOSTEST_HOLD_SECONDS", "20"}};
    RunningTool tool =
        StartTool({DISCFEED_PATH, args_, box_.Path("work"), env});
    const std::string temp =
        "c/BBS/DFILES/FILES1.dir." + std::to_string(tool.pid) + ".tmp";
    // Held once its new listing is written (and, for the second, renamed).
    bool held = false;
    for (int i = 0; i < 2000 && !held; ++i) {
      held = c.renamed
                 ? !box_.Exists(temp) &&
                       Dfiles("FILES1.dir").size() == After().size()
                 : box_.Exists(temp) && box_.Get(temp).size() == After().size();
      if (!held) usleep(5000);
    }
    EXPECT_TRUE(held) << c.hold_op;
    kill(tool.pid, SIGKILL);
    ToolRun run = FinishTool(tool);
    EXPECT_EQ(run.signal, SIGKILL) << c.hold_op;
    // Before the rename: the old listing and the entry added to it, whose
    // count is left to the next run.
    EXPECT_EQ(Dfiles("FILES1.dir"),
              c.renamed ? After() : before_ + Entry("NEW     .ZIP", "New", 1))
        << c.hold_op;
    fs::remove(box_.Path(temp));
  }
}

// A listing of more entries than its header can count, pruned: the listing
// put in place holds the most the header can count, never a count that
// wrapped, even when the run ends before it stores the count once more.
TEST_F(DiscfeedTest, APrunedListingPastItsHeadersCountHoldsTheMost) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  DiscFile("GAMES/OLD.TXT", 1);
  const std::string old = Entry("OLD     .TXT", "From the board", 1);
  std::string kept;
  kept.reserve(static_cast<size_t>(70000) * kR);
  for (int i = 0; i < 70000; ++i) kept += old;
  box_.Put("c/BBS/DFILES/FILES1.DIR",
           Header(70001 & 0xFFFF) + kept + Entry("GONE    .TXT", "Gone", 1));
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), "--prune");
  // The open that would store the count after the prune fails.
  ToolRun run = Run(args, {{"DOSTEST_FAIL_OP", "open"},
                           {"DOSTEST_FAIL_NAME", "FILES1.dir"},
                           {"DOSTEST_FAIL_AT", "2"}});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.console.find("Opening D:\\GAMES\\SFFILES.BBS\r\n"
                             "    Removed GONE.TXT\r\n"),
            std::string::npos)
      << run.console;
  const std::string after = Dfiles("FILES1.DIR");
  EXPECT_EQ(CountOf(after), 65535);
  EXPECT_TRUE(after == Header(65535) + kept);
}

// With --diz an entry whose description is empty takes the one inside its
// archive (FILE_ID.DIZ, else DESC.SDI), a file --unlisted adds too; the
// archives taken from and those that could not be read are counted after
// the totals. The disc's image gives what its directory gives.
TEST_F(DiscfeedTest, DizTakesEmptyDescriptionsFromArchives) {
  if (FindProgram("zip").empty()) GTEST_SKIP() << "zip is not installed";
  box_.Put("in/FILE_ID.DIZ",
           "\xc9\xcd\xcd\xcd\xbb\r\n\xba SUPER TOOL v1.0 \xba\r\n"
           "\xba \x1b[1mThe best\x1b[0m tool \xba\r\n\xc8\xcd\xcd\xcd\xbc\r\n");
  box_.Put("in/DESC.SDI", "Sdi text\r\n");
  box_.Put("in/PROGRAM.EXE", "program");
  auto zip = [&](const std::string& archive,
                 const std::vector<std::string>& members) {
    std::vector<std::string> args = {"-q", "-X", archive};
    args.insert(args.end(), members.begin(), members.end());
    ToolRun made = RunTool({FindProgram("zip"), args, box_.Path("in"), {}});
    EXPECT_EQ(made.status, 0) << made.console;
    return box_.Get("in/" + archive);
  };
  const std::string tool = zip("TOOL.ZIP", {"PROGRAM.EXE", "FILE_ID.DIZ"});
  box_.Put("tree/GAMES/TOOL.ZIP", tool);
  box_.Put("tree/GAMES/FULL.ZIP", tool);
  box_.Put("tree/GAMES/EXTRA.ZIP", tool);
  box_.Put("tree/GAMES/SDI.ZIP", zip("SDI.ZIP", {"PROGRAM.EXE", "DESC.SDI"}));
  box_.Put("tree/GAMES/NONE.ZIP", zip("NONE.ZIP", {"PROGRAM.EXE"}));
  box_.Put("tree/GAMES/BROKEN.ZIP", tool.substr(0, tool.size() / 2));
  box_.Put("tree/GAMES/TEXT.TXT", "text");
  box_.Put("tree/GAMES/SFFILES.BBS",
           Crlf("TOOL.ZIP\nSDI.ZIP\nNONE.ZIP\nBROKEN.ZIP\n"
                "FULL.ZIP     Own words\nTEXT.TXT\n"));
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  const int tool_blocks = static_cast<int>(tool.size() / 128 + 1);
  const std::string art = "SUPER TOOL v1.0 The best tool";
  auto entries = [&](bool with_diz) {
    return Entry("TOOL    .ZIP", with_diz ? art : "", tool_blocks) +
           Entry("SDI     .ZIP", with_diz ? "Sdi text" : "",
                 static_cast<int>(box_.Get("tree/GAMES/SDI.ZIP").size() / 128 +
                                  1)) +
           Entry("NONE    .ZIP", "",
                 static_cast<int>(box_.Get("tree/GAMES/NONE.ZIP").size() / 128 +
                                  1)) +
           Entry("BROKEN  .ZIP", "",
                 static_cast<int>(tool.size() / 2 / 128 + 1)) +
           Entry("FULL    .ZIP", "Own words", tool_blocks) +
           Entry("TEXT    .TXT", "", 1) +
           Entry("EXTRA   .ZIP", with_diz ? art : "", tool_blocks);
  };
  const std::string added =
      "Opening D:\\GAMES\\SFFILES.BBS\r\n"
      "    Added TOOL.ZIP\r\n"
      "    Added SDI.ZIP\r\n"
      "    Added NONE.ZIP\r\n"
      "    Added BROKEN.ZIP\r\n"
      "    Added FULL.ZIP\r\n"
      "    Added TEXT.TXT\r\n"
      "    Added EXTRA.ZIP\r\n";
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), {"--unlisted", "--diz"});
  for (const std::string& disc : TreeAndImage()) {
    const std::map<std::string, std::string> env = {
        {"DOSDRIVE_D", box_.Path(disc).string()}};
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    ToolRun run = Run(args, env);
    EXPECT_EQ(run.status, 0) << disc << run.console;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n"
              "@FILES1.dir     \r\n"
              "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n" +
                  added + Totals(7, 1, 0) +
                  "Took 3 descriptions from archives; 1 archive could not be "
                  "read.\r\n"
                  "\r\nDone.\r\n\r\n")
        << disc;
    EXPECT_EQ(Dfiles("FILES1.DIR"), Header(7) + entries(true)) << disc;
  }

  // Without --diz the descriptions stay empty and nothing is counted.
  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  const std::map<std::string, std::string> tree = {
      {"DOSDRIVE_D", box_.Path("tree").string()}};
  std::vector<std::string> unlisted = kArgs;
  unlisted.insert(unlisted.begin(), "--unlisted");
  ToolRun run = Run(unlisted, tree);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.find("Took "), std::string::npos);
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(7) + entries(false));

  // A failed read of the drive is said before the entry's line, which then
  // has no description and counts in neither figure.
  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  std::map<std::string, std::string> fault = tree;
  fault.insert({{"DOSTEST_FAIL_OP", "read"},
                {"DOSTEST_FAIL_NAME", "TOOL.ZIP"},
                {"DOSTEST_FAIL_AT", "1"}});
  run = Run(args, fault);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.console.find("Opening D:\\GAMES\\SFFILES.BBS\r\n"
                             "Cannot read D:\\GAMES\\TOOL.ZIP: data error "
                             "(error 154).\r\n"
                             "    Added TOOL.ZIP\r\n"),
            std::string::npos)
      << run.console;
  EXPECT_NE(run.console.find("Took 2 descriptions from archives; 1 archive "
                             "could not be read.\r\n"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR").substr(kR, kR),
            Entry("TOOL    .ZIP", "", tool_blocks));

  // An ARJ is an archive that cannot be read.
  if (FindProgram("arj").empty()) return;
  ToolRun made = RunTool({FindProgram("arj"),
                          {"a", "-y", "OLD.ARJ", "FILE_ID.DIZ"},
                          box_.Path("in"),
                          {}});
  ASSERT_EQ(made.status, 0) << made.console;
  box_.Put("tree/UTIL/OLD.ARJ", box_.Get("in/OLD.ARJ"));
  box_.Put("tree/UTIL/SFFILES.BBS", "OLD.ARJ\r\n");
  Board({MakeBoard("Util", "@FILES2", "D:\\UTIL\\")});
  run = Run(args, tree);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("Took 0 descriptions from archives; 1 archive "
                             "could not be read.\r\n"),
            std::string::npos)
      << run.console;
}

// Every option in one run: each does its part, and the end lines come in
// their one order.
TEST_F(DiscfeedTest, EveryOptionInOneRun) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
         MakeBoard("Gone", "@FILES2", "D:\\GONE\\")});
  box_.Put("d/GAMES/SFFILES.BBS", "FOO.ZIP  Foo\r\n     | more\r\n");
  DiscFile("GAMES/FOO.ZIP", 1);
  DiscFile("GAMES/BAR.TXT", 1);
  DiscFile("GAMES/Long Name.txt", 1);
  SetModified(box_.Path("d/GAMES/FOO.ZIP"), 763005600);   // 03/07/94
  SetModified(box_.Path("d/GAMES/BAR.TXT"), 1009850400);  // 01/01/02
  box_.Put("c/BBS/DFILES/FILES1.DIR",
           Header(1) + Entry("OLD     .ZIP", "Gone", 1, "01/02/93"));
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), {"--diz", "--prune", "--unlisted", "--file-dates",
                             "--join-lines"});
  ToolRun run = Run(args, {{"TZ", "UTC0"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Adding FILES to FILES.DIR.\r\n"
            "@FILES1.dir     \r\n"
            "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
            "Opening D:\\GAMES\\SFFILES.BBS\r\n"
            "    Added FOO.ZIP\r\n"
            "    Added BAR.TXT\r\n"
            "    Removed OLD.ZIP\r\n"
            "@FILES2.dir     \r\n"
            "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
            "Opening D:\\GONE\\SFFILES.BBS\r\n"
            "    D:\\GONE\\ is not on the disc.\r\n" +
                Totals(2, 2, 0) +
                "1 area on drive D: is not on the disc.\r\n"
                "Removed 1 entry whose file is not on the disc.\r\n"
                "Took 0 descriptions from archives; 0 archives could not be "
                "read.\r\n"
                "1 file left out: not 8.3 names.\r\n"
                "\r\nDone.\r\n\r\n");
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(2) + Entry("FOO     .ZIP", "Foo more", 1, "03/07/94") +
                Entry("BAR     .TXT", "", 1, "01/01/02"));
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
                  Totals(0, 2, 0) + "Drive D: is not ready; DOSDRIVE_D names " +
                  value + reason +
                  ".\r\n"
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
       Header(5) + kGamesEntries, Header(0), Totals(5, 3, 3), 1},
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
      "Opening D:\\GONE\\sffiles.bbs\r\n"
      "    D:\\GONE\\ is not on the disc.\r\n" +
          Totals(0, 3, 0) +
          "1 area on drive D: is not on the disc.\r\n"
          "No SFFILES.BBS was found in any of the 3 areas on drive D:.\r\n"
          "\r\n"
          "Done.\r\n"
          "\r\n");
  for (const char* listing :
       {"FILES1.DIR", "FILES2.DIR", "FILES3.DIR", "FILES4.DIR"}) {
    EXPECT_EQ(Dfiles(listing), Header(0)) << listing;
  }

  // One list there, even one that adds nothing, and the end is as always
  // but for the area the disc does not hold.
  box_.Put("d/UTIL/SFFILES.BBS", "");
  run = Run(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console.find("No SFFILES.BBS"), std::string::npos)
      << run.console;
  const std::string end =
      "Opening D:\\GONE\\sffiles.bbs\r\n"
      "    D:\\GONE\\ is not on the disc.\r\n" +
      Totals(0, 3, 0) +
      "1 area on drive D: is not on the disc.\r\n"
      "\r\nDone.\r\n\r\n";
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

// An area whose directory the disc does not hold (a disc swapped for
// another, a name the image spells otherwise) is said right after its
// Opening line and counted after the totals, and the run ends with 1; a
// directory there without the list stays silent. The same on the disc's
// image as on its directory.
TEST_F(DiscfeedTest, AreasTheDiscDoesNotHoldAreSaid) {
  box_.Put("tree/GAMES/SFFILES.BBS", "FOO.ZIP Some text\r\n");
  box_.Put("tree/GAMES/FOO.ZIP", std::string(128, 'z'));
  box_.Put("tree/AZTEC_C/SFFILES.BBS", "CC.ZIP  A compiler\r\n");
  box_.Put("tree/AZTEC_C/CC.ZIP", "z");
  box_.MakeDir("tree/EMPTY");
  box_.MakeDir("c/BBS/UP");
  const std::string lines =
      "Adding FILES to FILES.DIR.\r\n"
      "@FILES1.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
      "Opening D:\\GAMES\\SFFILES.BBS\r\n"
      "    Added FOO.ZIP\r\n"
      "@FILES2.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
      "Opening D:\\AZTEC-C\\SFFILES.BBS\r\n"
      "    D:\\AZTEC-C\\ is not on the disc.\r\n"
      "@FILES3.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES3.dir   \r\n"
      "Opening D:\\EMPTY\\SFFILES.BBS\r\n"
      "UPLOADS.dir     \r\n"
      "HD Dir C:\\BBS\\UP\\UPLOADS.dir   \r\n"
      "@FILES4.dir     \r\n"
      "CDROM Dir C:\\BBS\\DFILES\\FILES4.dir   \r\n"
      "Opening d:\\GAMES\\OLD\\SFFILES.BBS\r\n"
      "    d:\\GAMES\\OLD\\ is not on the disc.\r\n";
  struct Case {
    const char* what;
    std::vector<BoardRecord> board;
    std::string console;
  } cases[] = {
      {"two areas of five",
       {MakeBoard("Games", "@FILES1", "D:\\GAMES"),
        MakeBoard("Aztec", "@FILES2", "D:\\AZTEC-C\\"),
        MakeBoard("Empty", "@FILES3", "D:\\EMPTY\\"),
        MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
        MakeBoard("Old", "@FILES4", "d:\\GAMES\\OLD\\")},
       lines + Totals(1, 4, 0) +
           "2 areas on drive D: are not on the disc.\r\n"},
      {"the one area",
       {MakeBoard("Aztec", "@FILES2", "D:\\AZTEC-C\\")},
       "Adding FILES to FILES.DIR.\r\n"
       "@FILES2.dir     \r\n"
       "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir   \r\n"
       "Opening D:\\AZTEC-C\\SFFILES.BBS\r\n"
       "    D:\\AZTEC-C\\ is not on the disc.\r\n" +
           Totals(0, 1, 0) +
           "1 area on drive D: is not on the disc.\r\n"
           "No SFFILES.BBS was found in the 1 area on drive D:.\r\n"},
  };
  for (const std::string& disc : TreeAndImage()) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + " on " + disc;
      RemoveListings();
      Board(c.board);
      ToolRun run = Run(kArgs, {{"DOSDRIVE_D", box_.Path(disc).string()}});
      EXPECT_EQ(run.status, 1) << what;
      EXPECT_EQ(run.report, "") << what;
      EXPECT_EQ(run.console, c.console + "\r\nDone.\r\n\r\n") << what;
      if (c.board.size() > 1) {
        EXPECT_EQ(Dfiles("FILES1.DIR"),
                  Header(1) + Entry("FOO     .ZIP", "Some text", 2))
            << what;
        for (const char* listing : {"FILES2.DIR", "FILES3.DIR", "FILES4.DIR"}) {
          EXPECT_EQ(Dfiles(listing), Header(0)) << what << listing;
        }
      }
    }
  }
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
    RemoveListings();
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
// with a separator, a colon or a point names no listing. None of them
// reaches a file outside the drives, which keeps its bytes; each such
// area's listing is "path not found", as a missing directory is.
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
      // DOS's 8.3 rules would make these names those of other files.
      {"a list name with a point", MakeBoard("Evil", "NODE.DAT", "C:\\BBS\\"),
       "c/BBS/NODE.DAT", "C:\\BBS\\NODE.DAT.dir"},
      {"a disc list name with a point",
       MakeBoard("Evil", "@CFG.DAT", "D:\\X\\"), "c/BBS/DFILES/CFG.DAT",
       "C:\\BBS\\DFILES\\CFG.DAT.dir"},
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
  EXPECT_EQ(Dfiles("FILES1.DIR"), Header(5) + kGamesEntries);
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
  EXPECT_NE(run.console.find(Totals(4, 1, 3)), std::string::npos)
      << run.console;
  EXPECT_EQ(CountOf(Dfiles("FILES1.DIR")), 4);

  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  run = Run(kArgs, {{"DOSTEST_FAIL_OP", "find"},
                    {"DOSTEST_FAIL_NAME", "FOO.ZIP"},
                    {"DOSTEST_FAIL_KIND", "notfound"},
                    {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.find("Cannot read"), std::string::npos);
  EXPECT_NE(run.console.find(Totals(4, 1, 4)), std::string::npos)
      << run.console;
}

// The screen never shows more than the listings hold: when the write of an
// area's entries fails part way, the screen shows the "Added" lines of the
// entries written whole, then names the listing.
TEST_F(DiscfeedTest, AFailedWriteShowsOnlyTheEntriesWritten) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  // The new listing's header goes out before its entries are looked for;
  // the five entries then go out in one write, of which half comes: two
  // of them whole, and a piece that is cut away.
  ToolRun run = Run(kArgs, {{"DOSTEST_FAIL_OP", "write"},
                            {"DOSTEST_FAIL_KIND", "shortwrite"},
                            {"DOSTEST_FAIL_AT", "2"}});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(EndsWith(run.console,
                       "Opening D:\\GAMES\\SFFILES.BBS\r\n"
                       "    Added PKZ204G.EXE\r\n"
                       "    Added FOO.ZIP\r\n"
                       "C:\\BBS\\DFILES\\FILES1.dir: disk write error\r\n"))
      << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR").size(), 3u * kR);
}

// A run stopped in the middle of an area's list, by a Ctrl-C or a
// termination: the entries made so far go into the listing, the listing's
// count is stored, and the screen ends with the line that says to run it
// again (after "^C" for a Ctrl-C). When storing the count fails, the count
// is left to the next run and nothing is said of it. Either way the next
// run finishes the listing as a run never stopped does.
TEST_F(DiscfeedTest, AStoppedRunStoresTheCountAndSaysToRunItAgain) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  GamesDisc();
  // Where the run looks up the third listed name, ABCDEFGH.ZIP: its
  // number among all operations, and among the look-ups.
  ToolRun traced = Run(kArgs, {{"DOSTEST_TRACE", box_.Path("trace").string()}});
  ASSERT_EQ(traced.status, 0);
  const std::string clean_listing = Dfiles("FILES1.DIR");
  long op_number = 0;
  int find_number = 0;
  {
    std::istringstream trace(box_.Get("trace"));
    std::string line;
    int finds = 0;
    while (std::getline(trace, line)) {
      std::istringstream fields(line);
      long number = 0;
      std::string kind, name;
      fields >> number >> kind;
      std::getline(fields, name);
      if (kind != "find") continue;
      ++finds;
      if (name.find("ABCDEFGH.ZIP") != std::string::npos) {
        op_number = number;
        find_number = finds;
        break;
      }
    }
  }
  ASSERT_GT(op_number, 0);
  const std::string stopped_end =
      "Opening D:\\GAMES\\SFFILES.BBS\r\n"
      "    Added PKZ204G.EXE\r\n"
      "    Added FOO.ZIP\r\n"
      "    Added ABCDEFGH.ZIP\r\n";
  const std::string stopped_line =
      "Stopped; run discfeed again to finish the listings.\r\n";
  const std::string three_entries = kGamesEntries.substr(0, 3 * kR);
  struct StopCase {
    const char* what;
    bool by_term;      // else a Ctrl-C
    bool store_fails;  // the count's write fails
  };
  const StopCase cases[] = {
      {"Ctrl-C", false, false},
      {"Ctrl-C, storing the count fails", false, true},
      {"termination", true, false},
      {"termination, storing the count fails", true, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    std::map<std::string, std::string> env;
    if (c.store_fails) {
      // The header's first write, the entries' write, then the count's.
      env["DOSTEST_FAIL_OP"] = "write";
      env["DOSTEST_FAIL_AT"] = "3";
    }
    ToolRun run;
    if (c.by_term) {
      env["DOSTEST_HOLD_OP"] = "find";
      env["DOSTEST_HOLD_AT"] = std::to_string(find_number);
      env["DOSTEST_HOLD_SECONDS"] = "30";
      env.emplace("DOSDRIVE_C", box_.Path("c").string());
      env.emplace("DOSDRIVE_D", box_.Path("d").string());
      env.emplace("DOSTEST_DATE", kToday);
      RunningTool running =
          StartTool({DISCFEED_PATH, kArgs, box_.Path("work"), env});
      // The hold sleeps; a termination then ends it, whenever it comes.
      bool sleeping = false;
      for (int i = 0; i < 20000 && !sleeping; ++i) {
        std::ifstream wchan("/proc/" + std::to_string(running.pid) + "/wchan");
        std::string where;
        sleeping =
            (wchan >> where) && where.find("nanosleep") != std::string::npos;
        if (!sleeping) usleep(1000);
      }
      kill(running.pid, SIGTERM);
      run = FinishTool(running);
      EXPECT_TRUE(sleeping);
      EXPECT_EQ(run.signal, SIGTERM) << run.status;
    } else {
      env["DOSTEST_SIGINT_AT"] = std::to_string(op_number);
      run = Run(kArgs, env);
      EXPECT_EQ(run.status, 255);
    }
    EXPECT_EQ(run.report, "");
    EXPECT_TRUE(EndsWith(
        run.console, stopped_end + (c.by_term ? "" : "^C\r\n") + stopped_line))
        << run.console;
    EXPECT_EQ(Dfiles("FILES1.DIR"),
              Header(c.store_fails ? 0 : 3) + three_entries);
    const ToolRun rerun = Run();
    EXPECT_EQ(rerun.status, 0);
    EXPECT_EQ(Dfiles("FILES1.DIR"), clean_listing);
  }
}

}  // namespace

// A listing's header counts its entries in a word: one that holds 65,535
// takes no more. Each file that would be added is said in place of its
// Added line, once, and the run ends with 1; a listing already past that
// gets the count 65,535, never one that wrapped.
TEST_F(DiscfeedTest, AFullListingTakesNoMore) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("d/GAMES/SFFILES.BBS",
           Crlf("A.ZIP   First\nOLD.TXT   Had it\nB.ZIP   Second\n"
                "B.ZIP   Second again\nC.ZIP   Third\n"));
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "OLD.TXT"}) {
    DiscFile(std::string("GAMES/") + name, 10);
  }
  const std::string old = Entry("OLD     .TXT", "From the board", 1);
  struct Case {
    int entries;  // in the listing before the run
    int header;   // its header's count
    int added;    // how many of A, B and C fit
  } cases[] = {{65533, 65533, 2},
               {65534, 65534, 1},
               {65535, 65535, 0},
               {70000, 70000 & 0xFFFF, 0}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.entries) + " entries";
    std::string listing = Header(c.header);
    listing.reserve(static_cast<size_t>(c.entries + 3) * kR);
    for (int i = 0; i < c.entries; ++i) listing += old;
    box_.Put("c/BBS/DFILES/FILES1.DIR", listing);
    ToolRun run = Run();
    EXPECT_EQ(run.status, c.added == 3 ? 0 : 1) << what;
    EXPECT_EQ(run.report, "") << what;
    std::string lines = "Opening D:\\GAMES\\SFFILES.BBS\r\n";
    const char* names[] = {"A.ZIP", "B.ZIP", "C.ZIP"};
    for (int i = 0; i < 3; ++i) {
      lines += i < c.added ? std::string("    Added ") + names[i] + "\r\n"
                           : std::string("    Not added: ") + names[i] +
                                 ": the listing is full (65,535 entries).\r\n";
    }
    EXPECT_NE(run.console.find(lines + "Added " + std::to_string(c.added) +
                               (c.added == 1 ? " entry" : " entries")),
              std::string::npos)
        << what << ": " << run.console.substr(0, 400);
    const std::string after = Dfiles("FILES1.DIR");
    EXPECT_EQ(after.size(), static_cast<size_t>(c.entries + 1 + c.added) * kR)
        << what;
    EXPECT_EQ(CountOf(after), std::min(c.entries + c.added, 65535)) << what;
  }
}

// A full listing takes no entry, so --diz reads no archive for one: neither
// figure of the archives counts the files it leaves out, listed or not.
TEST_F(DiscfeedTest, AFullListingReadsNoArchive) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("d/GAMES/SFFILES.BBS", Crlf("TOOL.ZIP\nBROKEN.ZIP\n"));
  box_.Put("d/GAMES/TOOL.ZIP", "PK\x03\x04 not read");
  box_.Put("d/GAMES/BROKEN.ZIP", "not an archive");
  box_.Put("d/GAMES/EXTRA.ZIP", "not an archive either");
  const std::string old = Entry("OLD     .TXT", "From the board", 1);
  std::string listing = Header(65535);
  listing.reserve(static_cast<size_t>(65536) * kR);
  for (int i = 0; i < 65535; ++i) listing += old;
  box_.Put("c/BBS/DFILES/FILES1.DIR", listing);
  std::vector<std::string> args = kArgs;
  args.insert(args.begin(), {"--diz", "--unlisted"});
  // A read of any archive would fail and be said.
  ToolRun run = Run(args, {{"DOSTEST_FAIL_OP", "read"},
                           {"DOSTEST_FAIL_NAME", ".ZIP"},
                           {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(EndsWith(
      run.console,
      "Opening D:\\GAMES\\SFFILES.BBS\r\n"
      "    Not added: TOOL.ZIP: the listing is full (65,535 entries).\r\n"
      "    Not added: BROKEN.ZIP: the listing is full (65,535 entries).\r\n"
      "    Not added: EXTRA.ZIP: the listing is full (65,535 entries).\r\n" +
          Totals(0, 1, 0) +
          "Took 0 descriptions from archives; 0 archives could not be "
          "read.\r\n"
          "\r\nDone.\r\n\r\n"))
      << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"), listing);
}

// A list line whose name holds '*' or '?' names no one file: it is not
// looked up (a look-up that would fail is never made), makes no entry and
// counts as not found; one whose padded name the listing holds already is
// passed over as any other.
TEST_F(DiscfeedTest, AWildcardMakesNoEntry) {
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  box_.Put("d/GAMES/SFFILES.BBS",
           Crlf("*.*        Everything\nGAME?.ZIP  Some games\n"
                "A*         Any A\nINV*.ZIP   Had it\nGAMEA.ZIP  One game\n"));
  DiscFile("GAMES/GAMEA.ZIP", 300);
  DiscFile("GAMES/AB", 3);
  const std::string had = Entry("INV*    .ZIP", "From the board", 1);
  box_.Put("c/BBS/DFILES/FILES1.DIR", Header(1) + had);
  ToolRun run = Run(kArgs, {{"DOSTEST_FAIL_OP", "find"},
                            {"DOSTEST_FAIL_NAME", "*"},
                            {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("Opening D:\\GAMES\\SFFILES.BBS\r\n"
                             "    Added GAMEA.ZIP\r\n" +
                             Totals(1, 1, 3)),
            std::string::npos)
      << run.console;
  EXPECT_EQ(Dfiles("FILES1.DIR"),
            Header(2) + had + Entry("GAMEA   .ZIP", "One game", 3));
}

}  // namespace dosrt
