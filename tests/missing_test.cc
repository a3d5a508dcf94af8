// boardview --missing as a process: the entries whose file is no longer in
// their area's directory, area by area and entry by entry; what it cannot
// look at and says instead of guessing; the cycle of a disc replaced by its
// next edition with discfeed; the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "board/listing_record.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

class MissingTest : public testing::Test {
 protected:
  // Drives C and D are the sandbox's unless `env` sets them; one set empty
  // is not mapped.
  ToolRun Missing(const std::string& data_dir,
                  std::map<std::string, std::string> env = {}) {
    env.emplace("DOSDRIVE_C", box_.Path("c").string());
    env.emplace("DOSDRIVE_D", box_.Path("d").string());
    std::erase_if(env, [](const auto& set) { return set.second.empty(); });
    return RunTool({BOARDVIEW_PATH, {"--missing", data_dir}, box_.root(), env});
  }
  // A listing of the entries named, its header counting them.
  static std::string Listing(const std::vector<std::string>& names) {
    std::string bytes = HeaderBytes(static_cast<uint16_t>(names.size()));
    for (const std::string& name : names) bytes += EntryBytes(name);
    return bytes;
  }
  // A board of every kind of area, and the files its listings name.
  void PutBoard() {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT",
             BoardBytes({
                 MakeBoard("Games", "@FILES1", "D:\\GAMES"),
                 MakeBoard("Gone from the disc", "@FILES2", "D:\\OLD\\"),
                 MakeBoard("No listing", "@FILES3", "D:\\NEW\\"),
                 MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
                 MakeBoard("A point", "@X.DAT", "D:\\GAMES\\"),
             }));
    box_.Put("c/BBS/DFILES/FILES1.DIR",
             Listing({"PACMAN  .ZIP",     // there
                      "GONE    .ZIP",     // listed
                      "README  .   ",     // listed, without its point
                      "tetris  .zip",     // there, in another case
                      "SUBDIR  .   ",     // a directory is no file: listed
                      "*       .*  "}));  // no file: listed
    box_.Put("c/BBS/DFILES/FILES2.DIR", Listing({"A       .ZIP", "B.ZIP"}));
    box_.Put("c/BBS/UP/UPLOADS.DIR",
             Listing({"CALLER  .TXT", "LOST    .TXT", "BAD\x01    .TXT"}));
    box_.Put("c/BBS/UP/CALLER.TXT", "c");
    box_.Put("d/GAMES/PACMAN.ZIP", "p");
    box_.Put("d/GAMES/TETRIS.ZIP", "t");
    box_.MakeDir("d/GAMES/SUBDIR");
    box_.MakeDir("d/NEW");
  }

  Sandbox box_;
  const std::string kListed =
      "D:\\GAMES\\GONE.ZIP\n"
      "D:\\GAMES\\README\n"
      "D:\\GAMES\\SUBDIR\n"
      "D:\\GAMES\\*.*\n"
      "D:\\OLD\\A.ZIP\n"
      "D:\\OLD\\B.ZIP\n"
      "C:\\BBS\\UP\\LOST.TXT\n";
};

// Each area in board order, each entry in listing order, as the README's
// cycle reads them: the data directory however it is named.
TEST_F(MissingTest, TheEntriesWhoseFileIsGone) {
  PutBoard();
  for (const std::string& data_dir :
       {std::string("C:\\BBS\\DFILES"), std::string("c:\\bbs\\dfiles\\"),
        std::string("c/BBS/DFILES"), box_.Path("c/BBS/DFILES").string()}) {
    ToolRun run = Missing(data_dir);
    EXPECT_EQ(run.status, 0) << data_dir << "\n" << run.console;
    EXPECT_EQ(run.report, kListed) << data_dir;
    EXPECT_EQ(run.console,
              "boardview: Warning: C:\\BBS\\UP\\BAD^A.TXT: left out, its name "
              "holds a control character\n")
        << data_dir;
  }
  // It only reads.
  EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES2.DIR"),
            Listing({"A       .ZIP", "B.ZIP"}));
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES3.DIR"));
}

// What it cannot look at it says, one line an area, and lists none of that
// area's entries; the others are listed, and the run ends with 1.
TEST_F(MissingTest, WhatItCannotLookAtIsSaid) {
  PutBoard();
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string report;
    std::string console;
  };
  const std::string warning =
      "boardview: Warning: C:\\BBS\\UP\\BAD^A.TXT: left out, its name holds a "
      "control character\n";
  const std::string uploads = "C:\\BBS\\UP\\LOST.TXT\n";
  const Case cases[] = {
      {"the disc drive not mapped",
       {{"DOSDRIVE_D", ""}},
       uploads,
       "boardview: cannot look in D:\\GAMES: drive D: is not mapped.\n"
       "boardview: cannot look in D:\\OLD\\: drive D: is not mapped.\n"
       "boardview: cannot look in D:\\NEW\\: drive D: is not mapped.\n" +
           warning +
           "boardview: cannot look in D:\\GAMES\\: drive D: is not mapped.\n"},
      {"the disc drive not ready",
       {{"DOSDRIVE_D", box_.Path("no-disc").string()}},
       uploads,
       "boardview: cannot look in D:\\GAMES: drive D: is not ready.\n"
       "boardview: cannot look in D:\\OLD\\: drive D: is not ready.\n"
       "boardview: cannot look in D:\\NEW\\: drive D: is not ready.\n" +
           warning +
           "boardview: cannot look in D:\\GAMES\\: drive D: is not ready.\n"},
      {"an entry's look-up fails",
       {{"DOSTEST_FAIL_OP", "find"},
        {"DOSTEST_FAIL_NAME", "GONE.ZIP"},
        {"DOSTEST_FAIL_AT", "1"}},
       "D:\\OLD\\A.ZIP\nD:\\OLD\\B.ZIP\n" + uploads,
       "boardview: cannot look in D:\\GAMES: data error (error 154).\n" +
           warning},
      {"a listing that cannot be opened",
       {{"DOSTEST_FAIL_OP", "open"},
        {"DOSTEST_FAIL_NAME", "UPLOADS"},
        {"DOSTEST_FAIL_AT", "1"}},
       "D:\\GAMES\\GONE.ZIP\nD:\\GAMES\\README\nD:\\GAMES\\SUBDIR\n"
       "D:\\GAMES\\*.*\nD:\\OLD\\A.ZIP\nD:\\OLD\\B.ZIP\n",
       "boardview: cannot look in C:\\BBS\\UP\\: data error (error 154).\n"},
      {"a listing that cannot be read",
       {{"DOSTEST_FAIL_OP", "read"},
        {"DOSTEST_FAIL_NAME", "FILES2"},
        {"DOSTEST_FAIL_AT", "1"}},
       "D:\\GAMES\\GONE.ZIP\nD:\\GAMES\\README\nD:\\GAMES\\SUBDIR\n"
       "D:\\GAMES\\*.*\n" +
           uploads,
       "boardview: cannot look in D:\\OLD\\: data error (error 154).\n" +
           warning},
  };
  for (const Case& c : cases) {
    ToolRun run = Missing("C:\\BBS\\DFILES", c.env);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.report, c.report) << c.what;
    EXPECT_EQ(run.console, c.console) << c.what;
  }
  // A hard-disk area's board bytes in its line are shown as the tables
  // show them.
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Odd", "ODD", "G:\\\x1B[2J\x82\\")}));
  ToolRun run = Missing("C:\\BBS\\DFILES");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console,
            "boardview: cannot look in G:\\^[[2J\u00e9\\: drive G: is not "
            "mapped.\n");
  // A board that cannot be read lists nothing.
  run = Missing("C:\\BBS\\NONE");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console,
            "boardview: C:\\BBS\\NONE\\FBOARDS.DAT: error 3, path not found\n");
}

// A disc replaced by its next edition, as the README's cycle takes it:
// discfeed filled the listings from the old one; on the new one a file has
// gone, --missing names it, and once discfeed --prune has taken it out
// names nothing.
TEST_F(MissingTest, ADiscsNextEdition) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")}));
  box_.Put("old/GAMES/SFFILES.BBS",
           Crlf("PACMAN.ZIP   Eat the dots\nTETRIS.ZIP   Blocks\n"));
  box_.Put("old/GAMES/PACMAN.ZIP", "p");
  box_.Put("old/GAMES/TETRIS.ZIP", "t");
  ToolRun fed =
      RunTool({DISCFEED_PATH,
               {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
               box_.root(),
               {{"DOSDRIVE_C", box_.Path("c").string()},
                {"DOSDRIVE_D", box_.Path("old").string()}}});
  ASSERT_EQ(fed.status, 0) << fed.console;
  ToolRun run =
      Missing("C:\\BBS\\DFILES", {{"DOSDRIVE_D", box_.Path("old").string()}});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.report, "");
  box_.Put("new/GAMES/SFFILES.BBS", Crlf("TETRIS.ZIP   Blocks\n"));
  box_.Put("new/GAMES/TETRIS.ZIP", "t");
  run = Missing("C:\\BBS\\DFILES", {{"DOSDRIVE_D", box_.Path("new").string()}});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.report, "D:\\GAMES\\PACMAN.ZIP\n");
  EXPECT_EQ(run.console, "");
  // discfeed --prune on the new edition takes that entry out, and
  // --missing then names nothing.
  fed = RunTool(
      {DISCFEED_PATH,
       {"--prune", "SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
       box_.root(),
       {{"DOSDRIVE_C", box_.Path("c").string()},
        {"DOSDRIVE_D", box_.Path("new").string()}}});
  EXPECT_EQ(fed.status, 0) << fed.console;
  EXPECT_NE(fed.console.find("    Removed PACMAN.ZIP\r\n"), std::string::npos)
      << fed.console;
  run = Missing("C:\\BBS\\DFILES", {{"DOSDRIVE_D", box_.Path("new").string()}});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console, "");
}

// The board is read under the shared lock: a writer's lock makes it wait,
// saying so once, and it reads the listings as the writer left them.
TEST_F(MissingTest, WaitsForARunThatChangesTheBoard) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")}));
  box_.Put("c/BBS/DFILES/FILES1.DIR", Listing({"GONE    .ZIP"}));
  box_.MakeDir("d/GAMES");
  const int fd = open(box_.Path("c/BBS/DFILES").c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  RunningTool waiting = StartTool({BOARDVIEW_PATH,
                                   {"--missing", "C:\\BBS\\DFILES"},
                                   box_.root(),
                                   {{"DOSDRIVE_C", box_.Path("c").string()},
                                    {"DOSDRIVE_D", box_.Path("d").string()}}});
  const std::string line =
      "boardview: Waiting for another run to finish with "
      "C:\\BBS\\DFILES\\FBOARDS.DAT...\n";
  AwaitConsole(waiting, line);
  // The writer's run: the listing gains an entry whose file is gone too.
  box_.Put("c/BBS/DFILES/FILES1.DIR",
           Listing({"GONE    .ZIP", "ALSO    .ZIP"}));
  close(fd);
  ToolRun run = FinishTool(waiting);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, line);
  EXPECT_EQ(run.report, "D:\\GAMES\\GONE.ZIP\nD:\\GAMES\\ALSO.ZIP\n");
}

TEST_F(MissingTest, CommandLine) {
  const std::string alone =
      "--missing writes one name a line: no --json, --board, --listing, "
      "--cp437 or --html";
  ExpectBoardviewRefuses(
      {
          {{"--missing"}, "no data directory named"},
          {{"--missing", "a", "b"}, "one data directory at a time"},
          {{"--missing", "--all", "a"},
           "--missing goes alone: no --all or --orphans"},
          {{"--orphans", "--missing", "a"},
           "--missing goes alone: no --all or --orphans"},
          {{"--missing", "--json", "a"}, alone},
          {{"--board", "--missing", "a"}, alone},
          {{"--missing", "--html", "a"}, alone},
      },
      box_.root());
  ToolRun help = RunTool({BOARDVIEW_PATH, {"--help"}, box_.root(), {}});
  EXPECT_NE(help.report.find("\n       boardview --missing DATADIR\n"),
            std::string::npos)
      << help.report;
}

}  // namespace

}  // namespace dosrt
