// areadrop as a process: the screen's bytes, the new board file's bytes, the
// source board file left as it was, the report and the exit status.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/tool_runner.h"
#include "text/io_status.h"

namespace dosrt {

namespace {

const std::string kDone =
    "\r\nDone. Now you must copy FBOARDS.DAT to C:\\BBS\\DFILES\\\r\n\r\n";
const std::string kUpdating = "Updating C:\\BBS\\DFILES\\FBOARDS.DAT.\r\n";
const std::string kContains = "\r\nNew FBOARDS.DAT contains : \r\n";
const std::string kUsage =
    "AREADROP.EXE - Removes All files on a specified drive on your "
    "FBOARDS.DAT\r\n\r\n"
    "NOTE: YOU MUST RUN THIS PROGRAM FROM A DIRECTORY OTHER THAN THE ONE "
    "THAT\r\n"
    "      YOUR FBOARDS.DAT IS IN!\r\n\r\n"
    "Usage\r\n\r\n"
    "    Areadrop <path to Mboards.dat> <Drive letter of delete areas of>"
    "\r\n\r\n";
const std::regex kReport("Runtime error (\\d{3}) at 0003:[0-9A-F]{4}\\.\r\n");

// The screen line of one record checked against the drive as shown.
std::string Checking(const BoardRecord& record, const std::string& shown,
                     bool removed) {
  return "Checking " + AreaPath(record).str() + " for drive " + shown + ":" +
         (removed ? " - Removing.." : "") + "\r\n";
}

std::string Listed(const BoardRecord& record) {
  return AreaName(record).str() + " in " + AreaPath(record).str() + "\r\n";
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class AreadropTest : public testing::Test {
 protected:
  void SetUp() override {
    box_.MakeDir("work");
    PutSource({games_, uploads_, util_});
  }
  void PutSource(const std::vector<BoardRecord>& records,
                 const std::string& tail = "") {
    source_ = BoardBytes(records) + tail;
    box_.Put("c/BBS/DFILES/FBOARDS.DAT", source_);
  }
  ToolRun Run(std::vector<std::string> args, const std::string& cwd = "work",
              std::map<std::string, std::string> env = {},
              std::vector<std::pair<int, uint64_t>> limits = {}) {
    env["DOSDRIVE_C"] = box_.Path("c").string();
    return RunTool({AREADROP_PATH, args, box_.Path(cwd), env, limits});
  }
  std::string Source() { return box_.Get("c/BBS/DFILES/FBOARDS.DAT"); }
  // The new board file, named in upper case as every file the tools make.
  std::string NewBoard() { return box_.Get("work/FBOARDS.DAT"); }

  Sandbox box_;
  std::string source_;
  const BoardRecord games_ = MakeBoard("Games", "@FILES1", "D:\\GAMES\\", true);
  const BoardRecord uploads_ =
      MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\", true);
  const BoardRecord util_ =
      MakeBoard("Utilities", "@FILES2", "d:\\UTIL\\", true);
};

TEST_F(AreadropTest, UsageScreenWithFewerThanTwoArguments) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{},
        std::vector<std::string>{"C:\\BBS\\DFILES"}}) {
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, kUsage);
    EXPECT_EQ(run.report, "");
    EXPECT_TRUE(Names(box_.Path("work")).empty());
  }
}

// Only the first character of the drive argument counts; the screen echoes
// the whole argument upper-cased, then a colon, or, for an argument that
// begins with a letter and a colon, that letter alone, then a colon.
TEST_F(AreadropTest, DropsTheDrivesAreasWhateverTheDriveIsSpelled) {
  struct Case {
    const char* arg;
    const char* echo;
  };
  for (Case c :
       {Case{"D", "D:"}, Case{"d", "D:"}, Case{"D:", "D:"}, Case{"d:", "D:"},
        Case{"d:\\", "D:"}, Case{"d:\\games", "D:"}, Case{"dd", "DD:"}}) {
    ToolRun run = Run({"C:\\BBS\\DFILES", c.arg});
    EXPECT_EQ(run.status, 0) << c.arg;
    EXPECT_EQ(run.report, "") << c.arg;
    EXPECT_EQ(run.console, kUpdating + "Checking D:\\GAMES\\ for drive " +
                               c.echo +
                               " - Removing..\r\n"
                               "Checking C:\\BBS\\UP\\ for drive " +
                               c.echo +
                               "\r\n"
                               "Checking d:\\UTIL\\ for drive " +
                               c.echo + " - Removing..\r\n" + kContains +
                               "Uploads in C:\\BBS\\UP\\\r\n" + kDone)
        << c.arg;
    EXPECT_EQ(NewBoard(), BoardBytes({uploads_})) << c.arg;
    EXPECT_EQ(Names(box_.Path("work")), std::set<std::string>{"FBOARDS.DAT"})
        << c.arg;
    EXPECT_EQ(Source(), source_) << c.arg;
  }
}

// --area PATH drops the areas whose path is PATH, compared as two area
// paths are (a final backslash and the case make no other area), shown in
// that form in place of the drive; no area of that path is said.
TEST_F(AreadropTest, OneAreaDroppedByItsPath) {
  auto checks = [&](const std::string& shown, std::vector<bool> removed) {
    std::string lines;
    const std::vector<BoardRecord> records = {games_, uploads_, util_};
    for (size_t i = 0; i < records.size(); ++i) {
      lines += "Checking " + AreaPath(records[i]).str() + " for " + shown +
               (removed[i] ? " - Removing.." : "") + "\r\n";
    }
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string console;
    std::vector<BoardRecord> kept;  // the new board
    bool made;
  };
  const std::vector<Case> cases = {
      {"as the board spells it",
       {"--area", "D:\\GAMES\\", "C:\\BBS\\DFILES"},
       0,
       kUpdating + checks("D:\\GAMES\\", {true, false, false}) + kContains +
           Listed(uploads_) + Listed(util_) + kDone,
       {uploads_, util_},
       true},
      {"in lower case, without its backslash",
       {"--area", "d:\\util", "C:\\BBS\\DFILES"},
       0,
       kUpdating + checks("D:\\UTIL\\", {false, false, true}) + kContains +
           Listed(games_) + Listed(uploads_) + kDone,
       {games_, uploads_},
       true},
      {"a drive argument after it counts for nothing",
       {"--area", "C:\\BBS\\UP", "C:\\BBS\\DFILES", "D"},
       0,
       kUpdating + checks("C:\\BBS\\UP\\", {false, true, false}) + kContains +
           Listed(games_) + Listed(util_) + kDone,
       {games_, util_},
       true},
      {"no area of that path",
       {"--area", "D:\\GAMES\\NONE", "C:\\BBS\\DFILES"},
       1,
       kUpdating + checks("D:\\GAMES\\NONE\\", {false, false, false}) +
           "No area of the board has the path D:\\GAMES\\NONE\\.\r\n" +
           kContains + Listed(games_) + Listed(uploads_) + Listed(util_) +
           kDone,
       {games_, uploads_, util_},
       true},
      {"no data directory", {"--area", "D:\\GAMES"}, 1, kUsage, {}, false},
      {"an option it does not know",
       {"--areas", "D:\\GAMES", "C:\\BBS\\DFILES"},
       1,
       "Unknown option: --areas\r\n" + kUsage,
       {},
       false},
      {"an unknown option before a drive",
       {"--x", "C:\\BBS\\DFILES", "D"},
       1,
       "Unknown option: --x\r\n" + kUsage,
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(box_.Exists("work/FBOARDS.DAT"), c.made);
    if (c.made) {
      EXPECT_EQ(NewBoard(), BoardBytes(c.kept));
    }
    EXPECT_EQ(Source(), source_);
    fs::remove(box_.Path("work/FBOARDS.DAT"));
  }
}

TEST_F(AreadropTest, KeptRecordsAreCopiedByteForByte) {
  const BoardRecord no_path = MakeBoard("Nowhere", "NOWHERE", "", true);
  struct Case {
    const char* name;
    std::vector<BoardRecord> records;
    std::string drive;  // in upper case
    std::vector<bool> removed;
  };
  // A run that drops nothing says so, and has not done what was asked.
  const std::vector<Case> cases = {
      {"no match", {uploads_, no_path, util_}, "E", {false, false, false}},
      {"all match", {games_, util_}, "D", {true, true}},
      {"empty board", {}, "D", {}},
  };
  for (const Case& c : cases) {
    PutSource(c.records);
    ToolRun run = Run({"C:\\BBS\\DFILES", c.drive});
    std::string checks, listed;
    std::vector<BoardRecord> kept;
    for (size_t i = 0; i < c.records.size(); ++i) {
      checks += Checking(c.records[i], c.drive, c.removed[i]);
      if (!c.removed[i]) {
        listed += Listed(c.records[i]);
        kept.push_back(c.records[i]);
      }
    }
    const bool none_dropped = kept.size() == c.records.size();
    EXPECT_EQ(run.status, none_dropped ? 1 : 0) << c.name;
    EXPECT_EQ(run.console,
              kUpdating + checks +
                  (none_dropped ? "No area of the board is on drive " +
                                      c.drive + ":.\r\n"
                                : "") +
                  kContains + listed + kDone)
        << c.name;
    EXPECT_EQ(NewBoard(), BoardBytes(kept)) << c.name;
    if (kept.size() == c.records.size()) {
      EXPECT_EQ(NewBoard(), source_) << c.name;
    }
    EXPECT_EQ(Source(), source_) << c.name;
  }
}

// The new file takes the output's place only once it is whole: a run that
// fails leaves the current directory as it was.
TEST_F(AreadropTest, ATrailingPieceStopsWith100LeavingTheOutputAsItWas) {
  const BoardRecord spool = MakeBoard("Spool", "SPOOL", "C:\\SPOOL\\", true);
  PutSource({uploads_, games_, spool}, std::string(50, 'x'));
  ToolRun run = Run({"C:\\BBS\\DFILES", "D"});
  EXPECT_EQ(run.status, 100);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(run.report, m, kReport)) << run.report;
  EXPECT_EQ(m[1], "100");
  // The report's screen line names the board as the tool spelt it.
  EXPECT_EQ(run.console,
            kUpdating + Checking(uploads_, "D", false) +
                Checking(games_, "D", true) + Checking(spool, "D", false) +
                "C:\\BBS\\DFILES\\fboards.dat: disk read error\r\n");
  EXPECT_TRUE(Names(box_.Path("work")).empty());
  EXPECT_EQ(Source(), source_);
  // An older FBOARDS.DAT there stays as it was.
  box_.Put("work/FBOARDS.DAT", "older");
  run = Run({"C:\\BBS\\DFILES", "D"});
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(Names(box_.Path("work")), std::set<std::string>{"FBOARDS.DAT"});
  EXPECT_EQ(NewBoard(), "older");
}

// A board of `records` areas, every third of them (from the second) on
// drive D; the kept ones in order.
std::vector<BoardRecord> BigBoard(int records, std::vector<BoardRecord>* kept) {
  std::vector<BoardRecord> board;
  for (int i = 0; i < records; ++i) {
    const bool on_d = i % 3 == 1;
    const std::string n = std::to_string(i);
    board.push_back(MakeBoard("Area " + n, "L" + n,
                              (on_d ? "D:\\R" : "C:\\K") + n + "\\", true));
    if (!on_d) kept->push_back(board.back());
  }
  return board;
}

// The new file's records go out 496, one 64 KiB piece, at a time. A write
// that fails part way ends the run with its report, naming the output, and
// the output is left as it was: no new file, no torn one.
TEST_F(AreadropTest, AShortWriteOfTheNewFileStopsWith101AndLeavesNoFile) {
  struct Case {
    const char* what;
    int records;       // in the source board
    const char* kind;  // of the failure of the second write
    int error;
    size_t checked;  // Checking lines before the end
  } cases[] = {
      // The second piece fails at the 993rd kept record.
      {"io", 1500, "io", 154, 1489},
      {"short", 1500, "shortwrite", 101, 1489},
      // The last piece, 3 records, when the new file is to be read for
      // the list.
      {"short last", 748, "shortwrite", 101, 748},
  };
  for (const Case& c : cases) {
    std::vector<BoardRecord> kept;
    const std::vector<BoardRecord> board = BigBoard(c.records, &kept);
    PutSource(board);
    fs::remove(box_.Path("work/FBOARDS.DAT"));
    ToolRun run = Run({"C:\\BBS\\DFILES", "D"}, "work",
                      {{"DOSTEST_FAIL_OP", "write"},
                       {"DOSTEST_FAIL_AT", "2"},
                       {"DOSTEST_FAIL_KIND", c.kind}});
    EXPECT_EQ(run.status, c.error) << c.what;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.report, m, kReport))
        << c.what << ": " << run.report;
    EXPECT_EQ(std::stoi(m[1]), c.error) << c.what;
    std::string checks;
    for (size_t i = 0; i < c.checked; ++i) {
      checks += Checking(board[i], "D", i % 3 == 1);
    }
    // Mid-run, the record of the last Checking line was never held: the
    // line stops before its end, and the report's line follows on a line
    // of its own.
    EXPECT_EQ(run.console, kUpdating + checks +
                               (c.checked == board.size() ? kContains : "") +
                               "fboards.dat: " + ErrorMeaning(c.error) + "\r\n")
        << c.what;
    EXPECT_TRUE(Names(box_.Path("work")).empty()) << c.what;
    EXPECT_EQ(Source(), source_) << c.what;
  }
}

// A real limit on the file size: the host refuses the second piece part way
// into a record (EFBIG), as on a full disk; the run ends with 101 and
// leaves no new file.
TEST_F(AreadropTest, AFileSizeLimitLeavesNoNewFile) {
  std::vector<BoardRecord> kept;
  PutSource(BigBoard(1500, &kept));
  // 100,000 bytes: 496 records, then 34,528 bytes, 261 records and a piece.
  ToolRun run =
      Run({"C:\\BBS\\DFILES", "D"}, "work", {}, {{RLIMIT_FSIZE, 100000}});
  EXPECT_EQ(run.status, 101);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(run.report, m, kReport)) << run.report;
  EXPECT_EQ(m[1], "101");
  EXPECT_TRUE(Names(box_.Path("work")).empty());
  const std::string end = "for drive D:\r\nfboards.dat: disk write error\r\n";
  ASSERT_GE(run.console.size(), end.size());
  EXPECT_EQ(run.console.substr(run.console.size() - end.size()), end);
  EXPECT_EQ(Source(), source_);
}

TEST_F(AreadropTest, NotFoundEnds) {
  const std::string kExiting = "\r\n\r\nExiting\r\n\r\n";
  struct Case {
    const char* name;
    const char* dir;
    std::map<std::string, std::string> env;
    std::string console;
    bool made;  // whether the new file was created
  };
  const std::vector<Case> cases = {
      {"no board directory",
       "C:\\NOWHERE",
       {},
       "Updating C:\\NOWHERE\\FBOARDS.DAT.\r\nC:\\NOWHERE\\FBOARDS.DAT not "
       "found...." +
           kExiting,
       false},
      {"unmapped drive",
       "Q:\\BBS",
       {},
       "Updating Q:\\BBS\\FBOARDS.DAT.\r\n"
       "Drive Q: is not mapped; set DOSDRIVE_Q to its directory or image.\r\n"
       "Q:\\BBS\\FBOARDS.DAT not found...." +
           kExiting,
       false},
  };
  for (const Case& c : cases) {
    ToolRun run = Run({c.dir, "D"}, "work", c.env);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.report, "") << c.name;
    EXPECT_EQ(run.console, c.console) << c.name;
    EXPECT_EQ(Source(), source_) << c.name;
    EXPECT_EQ(box_.Exists("work/FBOARDS.DAT"), c.made) << c.name;
    fs::remove(box_.Path("work/FBOARDS.DAT"));
  }
  EXPECT_FALSE(box_.Exists("c/NOWHERE"));

  // The list is read from the new file before it takes the output's place:
  // a read that fails there ends the run with its report, naming the
  // output, and leaves no new file.
  {
    ToolRun run = Run({"C:\\BBS\\DFILES", "D"}, "work",
                      {{"DOSTEST_FAIL_OP", "read"}, {"DOSTEST_FAIL_AT", "2"}});
    EXPECT_EQ(run.status, 154);
    EXPECT_EQ(run.console, kUpdating + Checking(games_, "D", true) +
                               Checking(uploads_, "D", false) +
                               Checking(util_, "D", true) + kContains +
                               "fboards.dat: data error\r\n");
    EXPECT_TRUE(Names(box_.Path("work")).empty());
    EXPECT_EQ(Source(), source_);
  }

  // A read-only board file is read as any other: the tool only reads it.
  fs::permissions(box_.Path("c/BBS/DFILES/FBOARDS.DAT"), fs::perms::owner_read);
  ToolRun run = Run({"C:\\BBS\\DFILES", "D"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.substr(run.console.size() - kDone.size()), kDone);
  EXPECT_EQ(box_.Get("work/FBOARDS.DAT"), BoardBytes({uploads_}));
  EXPECT_EQ(Source(), source_);
  fs::remove(box_.Path("work/FBOARDS.DAT"));

  // A board that is there but cannot be read is no missing one: the
  // report, with its number.
  run = Run({"C:\\BBS\\DFILES", "D"}, "work",
            {{"DOSTEST_FAIL_OP", "open"}, {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 154);
  EXPECT_EQ(run.console,
            kUpdating + "C:\\BBS\\DFILES\\fboards.dat: data error\r\n");
  EXPECT_TRUE(Names(box_.Path("work")).empty());
}

// The current directory's board file is the one being read, however the two
// names reach it: the tool ends before it creates anything.
TEST_F(AreadropTest, RefusesToOverwriteTheBoardFileItReads) {
  const std::string kBoard = "c/BBS/DFILES";
  fs::create_directory_symlink(box_.Path(kBoard), box_.Path("link"));
  fs::create_directory_symlink(box_.Path(kBoard), box_.Path("c/LINK"));
  box_.MakeDir("other");
  fs::create_symlink(box_.Path(kBoard + "/FBOARDS.DAT"),
                     box_.Path("other/fboards.dat"));
  box_.MakeDir("hard");
  fs::create_hard_link(box_.Path(kBoard + "/FBOARDS.DAT"),
                       box_.Path("hard/FBOARDS.DAT"));
  struct Case {
    const char* name;
    std::string cwd;
    std::string dir;  // argument 1
    std::string shown;
    std::map<std::string, std::string> env;
  };
  const std::string board_host = box_.Path(kBoard).string();
  const std::vector<Case> cases = {
      {"board directory", kBoard, "C:\\BBS\\DFILES", "C:\\BBS\\DFILES\\", {}},
      {"other case", kBoard, "c:\\bbs\\dfiles\\", "c:\\bbs\\dfiles\\", {}},
      {"relative", kBoard, ".", ".\\", {}},
      {"through a linked directory",
       "link",
       "C:\\BBS\\DFILES",
       "C:\\BBS\\DFILES\\",
       {}},
      {"argument through a link", kBoard, "C:\\LINK", "C:\\LINK\\", {}},
      {"linked board file",
       "other",
       "C:\\BBS\\DFILES",
       "C:\\BBS\\DFILES\\",
       {}},
      {"hard-linked board file",
       "hard",
       "C:\\BBS\\DFILES",
       "C:\\BBS\\DFILES\\",
       {}},
      {"drive mapping", kBoard, "E:", "E:\\", {{"DOSDRIVE_E", board_host}}},
      {"drive mapping through a link",
       kBoard,
       "e:\\",
       "e:\\",
       {{"DOSDRIVE_E", box_.Path("link").string()}}},
  };
  for (const Case& c : cases) {
    box_.Put(kBoard + "/FBOARDS.DAT", source_);  // the links stay
    std::set<std::string> before = Names(box_.Path(c.cwd));
    ToolRun run = Run({c.dir, "D"}, c.cwd, c.env);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.report, "") << c.name;
    EXPECT_EQ(run.console,
              "Updating " + c.shown +
                  "FBOARDS.DAT.\r\n"
                  "FBOARDS.DAT in the current directory is the one being "
                  "read; run AREADROP from another directory.\r\n\r\n"
                  "Exiting\r\n\r\n")
        << c.name;
    EXPECT_EQ(Source(), source_) << c.name;
    EXPECT_EQ(Names(box_.Path(c.cwd)), before) << c.name;
  }
}

// The guard knows or refuses: when either look-up fails (the board's, or
// the current directory's FBOARDS.DAT's) with anything but "not there", the
// run ends before anything is created; one not there is no board.
TEST_F(AreadropTest, TheGuardThatCannotTellEndsTheRun) {
  struct Case {
    const char* at;    // which of the guard's look-ups fails
    const char* kind;  // how
    int status;
    const char* meaning;  // on the guard's line; none: the run goes on
  };
  const Case cases[] = {
      {"1", "io", 1, "data error"},        {"2", "io", 1, "data error"},
      {"1", "denied", 1, "access denied"}, {"2", "denied", 1, "access denied"},
      {"1", "notfound", 0, nullptr},       {"2", "notfound", 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.kind) + " at " + c.at;
    box_.Put("work/FBOARDS.DAT", "older");
    ToolRun run = Run({"C:\\BBS\\DFILES", "D"}, "work",
                      {{"DOSTEST_FAIL_OP", "find"},
                       {"DOSTEST_FAIL_AT", c.at},
                       {"DOSTEST_FAIL_KIND", c.kind}});
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_EQ(run.report, "") << what;
    if (c.meaning != nullptr) {
      EXPECT_EQ(run.console,
                kUpdating +
                    "Cannot tell whether FBOARDS.DAT here is the board: " +
                    c.meaning + ".\r\n\r\nExiting\r\n\r\n")
          << what;
      EXPECT_EQ(NewBoard(), "older") << what;
    } else {
      EXPECT_EQ(run.console.substr(run.console.size() - kDone.size()), kDone)
          << what;
      EXPECT_EQ(NewBoard(), BoardBytes({uploads_})) << what;
    }
    EXPECT_EQ(Names(box_.Path("work")), std::set<std::string>{"FBOARDS.DAT"})
        << what;
    EXPECT_EQ(Source(), source_) << what;
  }
}

// A board file of the same name and bytes that is another file is replaced;
// found in another case, it keeps its name.
TEST_F(AreadropTest, AnotherBoardFileInTheCurrentDirectoryIsReplaced) {
  for (const char* name : {"FBOARDS.DAT", "fboards.dat", "FBoards.Dat"}) {
    for (const std::string& old : Names(box_.Path("work"))) {
      fs::remove(box_.Path("work/" + old));
    }
    box_.Put(std::string("work/") + name, source_);
    ToolRun run = Run({"C:\\BBS\\DFILES", "D"});
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_EQ(run.console.substr(run.console.size() - kDone.size()), kDone)
        << name;
    EXPECT_EQ(box_.Get(std::string("work/") + name), BoardBytes({uploads_}))
        << name;
    EXPECT_EQ(Names(box_.Path("work")), std::set<std::string>{name}) << name;
    EXPECT_EQ(Source(), source_) << name;
  }
}

}  // namespace

}  // namespace dosrt
