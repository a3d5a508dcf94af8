// areajoin as a process: the screen's bytes, the board file's bytes, the
// report and the exit status.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/tool_runner.h"

namespace dosrt {

namespace {

const std::string kPrefix("\x03" "3CD \x03" "5", 7);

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

std::string AreaLines(const std::string& title, const std::string& list,
                      const std::string& path) {
  return "Area name: " + (kPrefix + title).substr(0, 39) +
         "Filename : " + list + "\r\n Path     : " + path + "\r\n\r\n";
}

class AreajoinTest : public testing::Test {
 protected:
  void SetUp() override {
    old_board_ = BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\", true),
                             MakeBoard("Games", "GAMES", "C:\\GAMES\\", true)});
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    box_.MakeDir("work");
  }
  ToolRun Run(std::vector<std::string> args = {"C:\\BBS"},
              std::map<std::string, std::string> env = {}) {
    env["DOSDRIVE_C"] = box_.Path("c").string();
    return RunTool({AREAJOIN_PATH, args, box_.Path("work"), env});
  }
  std::string Board() { return box_.Get("c/BBS/FBOARDS.DAT"); }
  std::string Added() { return Board().substr(old_board_.size()); }

  Sandbox box_;
  std::string old_board_;
};

TEST_F(AreajoinTest, UsageScreenWithoutArguments) {
  ToolRun run = Run({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "AREAJOIN.EXE - Make a file of directory names to add and name "
            "it AREAS.CD\r\n\r\nUsage\r\n\r\n    AREAJOIN <path to "
            "Mboards.dat>\r\n\r\n");
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(Board(), old_board_);
}

TEST_F(AreajoinTest, AppendsOneAreaPerLine) {
  box_.Put("work/AREAS.CD",
           Crlf("D:\\GAMES\\ARCADE\nD:\\GAMES\\ARCADE\\\n\nd:\\util\n"));
  for (const char* dir : {"C:\\BBS", "C:\\BBS\\", "c:/bbs"}) {
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    ToolRun run = Run({dir});
    std::string shown = std::string(dir) == "c:/bbs" ? "c:/bbs\\" : "C:\\BBS\\";
    EXPECT_EQ(run.status, 0) << dir;
    EXPECT_EQ(run.report, "") << dir;
    EXPECT_EQ(run.console,
              "Adding AREAS.CD to " + shown + "FBOARDS.DAT.\r\n" +
                  AreaLines("GAMES ARCADE", "@FILES1", "D:\\GAMES\\ARCADE\\") +
                  AreaLines("GAMES ARCADE ", "@FILES2", "D:\\GAMES\\ARCADE\\") +
                  AreaLines("", "@FILES3", "\\") +
                  AreaLines("util", "@FILES4", "d:\\util\\") + "Done.\r\n\r\n")
        << dir;
    EXPECT_EQ(Board().substr(0, old_board_.size()), old_board_);
    EXPECT_EQ(Added(),
              AddedRecord("GAMES ARCADE", "@FILES1", "D:\\GAMES\\ARCADE\\") +
                  AddedRecord("GAMES ARCADE ", "@FILES2", "D:\\GAMES\\ARCADE\\") +
                  AddedRecord("", "@FILES3", "\\") +
                  AddedRecord("util", "@FILES4", "d:\\util\\"))
        << dir;
  }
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
            "AREAS.CD not found.... please make one if you plan to use this "
            "program.\r\n\r\nExiting\r\n\r\n");
  EXPECT_EQ(Board(), old_board_);

  box_.Put("work/AREAS.CD", "D:\\X\r\n");
  run = Run({"C:\\NOWHERE"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\NOWHERE\\FBOARDS.DAT.\r\n"
            "C:\\NOWHERE\\FBOARDS.DAT not found....\r\n\r\nExiting\r\n\r\n");
  EXPECT_EQ(run.report, "");
  EXPECT_FALSE(box_.Exists("c/NOWHERE"));

  // A read-only board file cannot be opened for writing: the same end.
  fs::permissions(box_.Path("c/BBS/FBOARDS.DAT"), fs::perms::owner_read);
  run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("C:\\BBS\\FBOARDS.DAT not found...."),
            std::string::npos);
  EXPECT_EQ(Board(), old_board_);
}

TEST_F(AreajoinTest, NumbersAreNeverShared) {
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\nD:\\C\n"));
  ASSERT_EQ(Run().status, 0);
  // The second run with the same AREAS.CD goes on after the first's areas.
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n" +
                AreaLines("A", "@FILES1", "D:\\A\\") + "Not added: " +
                long_dir + "\\ is longer than 30 characters.\r\n\r\n" +
                AreaLines("B", "@FILES2", "D:\\B\\") + "Done.\r\n\r\n");
  EXPECT_EQ(Added(), AddedRecord("A", "@FILES1", "D:\\A\\") +
                         AddedRecord("B", "@FILES2", "D:\\B\\"));
}

TEST_F(AreajoinTest, ABoardEndingInAPieceStopsWith100BeforeAdding) {
  box_.Put("c/BBS/FBOARDS.DAT", old_board_ + std::string(50, 'p'));
  box_.Put("work/AREAS.CD", Crlf("D:\\A\n"));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 100);
  EXPECT_TRUE(std::regex_match(
      run.report, std::regex("Runtime error 100 at 0001:[0-9A-F]{4}\\.\r\n")))
      << run.report;
  EXPECT_EQ(run.console, "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n");
  EXPECT_EQ(Board(), old_board_ + std::string(50, 'p'));
}

TEST_F(AreajoinTest, AFailedWriteLeavesOnlyWholeRecords) {
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\nD:\\C\nD:\\D\n"));
  const std::pair<const char*, int> kinds[] = {
      {"shortwrite", 101}, {"io", 154}, {"denied", 5}};
  for (auto [kind, error] : kinds) {
    box_.Put("c/BBS/FBOARDS.DAT", old_board_);
    ToolRun run = Run({"C:\\BBS"}, {{"DOSTEST_FAIL_OP", "write"},
                                    {"DOSTEST_FAIL_AT", "3"},
                                    {"DOSTEST_FAIL_KIND", kind}});
    EXPECT_EQ(run.status, error) << kind;
    char number[8];
    std::snprintf(number, sizeof number, "%03d", error);
    EXPECT_TRUE(std::regex_match(
        run.report, std::regex(std::string("Runtime error ") + number +
                               " at 0001:[0-9A-F]{4}\\.\r\n")))
        << run.report;
    // The two records written before the failing one stay, whole.
    EXPECT_EQ(Added(), AddedRecord("A", "@FILES1", "D:\\A\\") +
                           AddedRecord("B", "@FILES2", "D:\\B\\"))
        << kind;
    EXPECT_EQ(run.console.find("@FILES3"), std::string::npos) << kind;
  }
}

TEST_F(AreajoinTest, CtrlCEndsAtTheNextScreenLine) {
  box_.Put("work/AREAS.CD", Crlf("D:\\A\nD:\\B\n"));
  // The 1st console write is the start line; Ctrl-C comes with the open of
  // the board file, so the next line on the screen is the last.
  ToolRun run = Run({"C:\\BBS"}, {{"DOSTEST_SIGINT_AT", "2"}});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console,
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\nArea name: " +
                kPrefix + "A^C\r\n");
  EXPECT_EQ(Added(), AddedRecord("A", "@FILES1", "D:\\A\\"));
}

}  // namespace

namespace {

// Runs areajoin with a terminal as its screen and returns what the terminal
// got.
std::string RunOnTerminal(const Sandbox& box) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    termios raw;
    tcgetattr(STDIN_FILENO, &raw);
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (chdir(box.Path("work").c_str()) != 0) _exit(126);
    setenv("DOSDRIVE_C", box.Path("c").c_str(), 1);
    execl(AREAJOIN_PATH, AREAJOIN_PATH, "C:\\BBS", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return screen;
}

TEST(AreajoinTerminalTest, ClearsTheScreenAndShowsGlyphs) {
  Sandbox box;
  box.Put("c/BBS/FBOARDS.DAT", "");
  box.Put("work/AREAS.CD", "D:\\A\x1B[2J\r\n");
  std::string screen = RunOnTerminal(box);
  EXPECT_EQ(screen,
            "\x1b[H\x1b[2J"
            "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
            "Area name: ♥3CD ♥5A←[2JFilename : @FILES1\r\n"
            " Path     : D:\\A←[2J\\\r\n\r\nDone.\r\n\r\n");
}

}  // namespace

}  // namespace dosrt
