// boardview --orphans as a process: which listing files of a data directory
// no area uses, however the areas and the directory are spelt and whatever
// drives and links lead there; the whole cycle of a disc that goes away
// with the real tools (areadrop, the board copied back, the orphans
// removed, areajoin numbering from 1 again); the board's lock; what cannot
// be read; the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "board/listing_record.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

class OrphansTest : public testing::Test {
 protected:
  ToolRun Orphans(const std::string& data_dir,
                  std::map<std::string, std::string> env = {}) {
    env.emplace("DOSDRIVE_C", box_.Path("c").string());
    return RunTool({BOARDVIEW_PATH, {"--orphans", data_dir}, box_.root(), env});
  }
  // The absolute host path of `relative` in the sandbox, with no link in it.
  std::string Real(const std::string& relative) const {
    return fs::canonical(box_.Path(relative)).string();
  }

  Sandbox box_;
};

// One board with an area of every kind beside a data directory that holds
// listings of every kind: each file's line says why it is or is not listed.
TEST_F(OrphansTest, TheListingsThatNoAreaUses) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({
               MakeBoard("Disc", "@FILES1", "D:\\GAMES\\"),
               MakeBoard("Disc, grave mark", "`FILES2", "D:\\UTIL\\"),
               MakeBoard("Disc, no listing yet", "@FILES5", "D:\\TEXT\\"),
               MakeBoard("In the data directory", "SYSOP", "C:\\BBS\\DFILES\\"),
               MakeBoard("Through drive F:", "OTHER", "F:\\DFILES\\"),
               MakeBoard("In another case", "mixed", "c:\\bbs\\dfiles\\"),
               MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
               MakeBoard("Through a link", "LINK", "C:\\BBS\\UP\\"),
               MakeBoard("Directory not there", "NONE", "C:\\BBS\\NONE\\"),
               MakeBoard("Trailing blank", "@FILES6 ", "D:\\DOCS\\"),
               // 8.3 rules would make it NOTE.DIR: it names no listing.
               MakeBoard("A point", "@NOTE.DIR", "D:\\NOTE\\"),
           }));
  const std::string listing = HeaderBytes(0);
  for (const char* name : {
           "FILES1.DIR",     // area 1
           "files1.dir",     // listed: area 1's is FILES1.DIR, found first
           "files2.dir",     // area 2, in any case
           "FILES6.DIR",     // area 11's, by 8.3 rules
           "FILES3.DIR",     // listed: no area
           "NOTE.DIR",       // listed: area 12's name has a point
           "SYSOP.DIR",      // area 4, a hard-disk area of this directory
           "OTHER.DIR",      // area 5, through another drive
           "Mixed.Dir",      // area 6
           "UPLOADS.DIR",    // listed: area 7's is in C:\BBS\UP
           "VIA.DIR",        // area 8's, through UP\LINK.DIR
           "old.Dir",        // listed: any case of .DIR
           "BAD\nNAME.DIR",  // no area, but a name no line can hold
           "README.TXT", "FILES4.BAK", "FILES4.DIRX",  // no listings
       }) {
    box_.Put(std::string("c/BBS/DFILES/") + name, listing);
  }
  box_.MakeDir("c/BBS/DFILES/SUB.DIR");  // a directory
  box_.Put("c/BBS/UP/UPLOADS.DIR", listing);
  fs::create_symlink("../DFILES/VIA.DIR", box_.Path("c/BBS/UP/LINK.DIR"));
  // A link to a listing in use is that listing; one that leads nowhere is
  // no file.
  fs::create_symlink("FILES1.DIR", box_.Path("c/BBS/DFILES/LINKED.DIR"));
  fs::create_symlink("NOWHERE", box_.Path("c/BBS/DFILES/DANGLING.DIR"));
  const std::string dir = Real("c/BBS/DFILES");
  const std::string expected = dir + "/FILES3.DIR\n" + dir + "/NOTE.DIR\n" +
                               dir + "/UPLOADS.DIR\n" + dir + "/files1.dir\n" +
                               dir + "/old.Dir\n";
  const std::string warning = "boardview: Warning: " + dir +
                              "/BAD^JNAME.DIR: left out, its name holds a "
                              "control character\n";
  const std::map<std::string, std::string> env = {
      {"DOSDRIVE_F", box_.Path("c/BBS").string()}};
  // The data directory however it is named: DOS names on either drive, and
  // host paths as given.
  for (const std::string& data_dir :
       {std::string("C:\\BBS\\DFILES"), std::string("c:\\bbs\\dfiles\\"),
        std::string("F:\\DFILES"), std::string("c/BBS/DFILES"),
        std::string("c/BBS/DFILES/"), box_.Path("c/BBS/DFILES").string()}) {
    ToolRun run = Orphans(data_dir, env);
    EXPECT_EQ(run.status, 0) << data_dir << "\n" << run.console;
    EXPECT_EQ(run.report, expected) << data_dir;
    EXPECT_EQ(run.console, warning) << data_dir;
  }
  // It only reads.
  EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES3.DIR"), listing);
}

// A data directory without a listing to remove, and an empty board, whose
// every listing is an orphan.
TEST_F(OrphansTest, NothingToRemoveAndAnEmptyBoard) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Disc", "@FILES1", "D:\\GAMES\\")}));
  ToolRun run = Orphans("C:\\BBS\\DFILES");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console, "");

  box_.Put("c/BBS/DFILES/FILES1.DIR", HeaderBytes(0));
  box_.Put("c/BBS/DFILES/FILES2.DIR", HeaderBytes(0));
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", "");
  run = Orphans("C:\\BBS\\DFILES");
  EXPECT_EQ(run.status, 0);
  const std::string dir = Real("c/BBS/DFILES");
  EXPECT_EQ(run.report, dir + "/FILES1.DIR\n" + dir + "/FILES2.DIR\n");

  // A board ending in a piece of a record: its whole areas count, and the
  // piece is said.
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Disc", "@FILES1", "D:\\GAMES\\")}) + "xyz");
  run = Orphans("C:\\BBS\\DFILES");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, dir + "/FILES2.DIR\n");
  EXPECT_EQ(run.console,
            "boardview: Warning: C:\\BBS\\DFILES\\FBOARDS.DAT: 3 bytes after "
            "the last whole record: a piece of a record (the tools stop at it "
            "with error 100)\n");
}

// The cycle of a disc that goes away, with the tools themselves: areas of
// two discs joined and filled, one disc dropped and the new board copied
// back; its listings are the orphans, removed as the README says, and the
// next areajoin numbers from 1 again where no area holds the number.
TEST_F(OrphansTest, ADroppedDiscLeavesNothingBehind) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
                       MakeBoard("Sysop", "SYSOP", "C:\\BBS\\DFILES\\")}));
  box_.MakeDir("c/BBS/UP");
  box_.Put("d/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"));
  box_.Put("d/GAMES/PACMAN.ZIP", "p");
  box_.Put("d/UTIL/SFFILES.BBS", Crlf("ZIP.EXE   Packs files\n"));
  box_.Put("d/UTIL/ZIP.EXE", "z");
  box_.Put("e/TEXT/SFFILES.BBS", Crlf("STORY.TXT   A story\n"));
  box_.Put("e/TEXT/STORY.TXT", "s");
  box_.MakeDir("d/NEW");  // a directory of the disc without a list
  const std::map<std::string, std::string> env = {
      {"DOSDRIVE_C", box_.Path("c").string()},
      {"DOSDRIVE_D", box_.Path("d").string()},
      {"DOSDRIVE_E", box_.Path("e").string()},
      {"DOSTEST_DATE", "2024-03-15"}};
  auto tool = [&](const char* program, std::vector<std::string> args) {
    ToolRun run = RunTool({program, args, box_.Path("work"), env});
    EXPECT_EQ(run.status, 0) << program << "\n" << run.console;
    return run;
  };
  auto join = [&](const std::string& lines) {
    box_.Put("work/AREAS.CD", Crlf(lines));
    tool(AREAJOIN_PATH, {"C:\\BBS\\DFILES"});
  };
  auto list_names = [&]() {
    std::vector<std::string> names;
    for (const BoardRecord& area :
         ParseBoard(box_.Get("c/BBS/DFILES/FBOARDS.DAT"))) {
      names.push_back(ListName(area).str());
    }
    return names;
  };
  join("D:\\GAMES\nE:\\TEXT\nD:\\UTIL\n");
  for (const char* drive : {"D", "E"}) {
    tool(DISCFEED_PATH,
         {"SFFILES.BBS", "Sam", "Sysop", drive, "C:\\BBS\\DFILES", "0"});
  }
  ASSERT_EQ(list_names(),
            (std::vector<std::string>{"UPLOADS", "SYSOP", "@FILES1", "@FILES2",
                                      "@FILES3"}));
  const std::string dir = Real("c/BBS/DFILES");
  EXPECT_EQ(Orphans("C:\\BBS\\DFILES").report, "");

  // Disc D goes away: areadrop, and its board copied back.
  tool(AREADROP_PATH, {"C:\\BBS\\DFILES", "D"});
  fs::copy_file(box_.Path("work/FBOARDS.DAT"),
                box_.Path("c/BBS/DFILES/FBOARDS.DAT"),
                fs::copy_options::overwrite_existing);
  ToolRun run = Orphans("C:\\BBS\\DFILES");
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.report, dir + "/FILES1.DIR\n" + dir + "/FILES3.DIR\n");
  EXPECT_EQ(run.console, "");

  // As the README says, through a shell.
  ToolRun removed = RunTool(
      {"/bin/sh",
       {"-c", "\"$0\" --orphans 'C:\\BBS\\DFILES' | xargs -d '\\n' rm --",
        BOARDVIEW_PATH},
       box_.root(),
       env});
  EXPECT_EQ(removed.status, 0) << removed.console;
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES1.DIR"));
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES3.DIR"));
  for (const char* kept :
       {"c/BBS/DFILES/FILES2.DIR", "c/BBS/DFILES/SYSOP.DIR",
        "c/BBS/UP/UPLOADS.DIR", "c/BBS/DFILES/FBOARDS.DAT"}) {
    EXPECT_TRUE(box_.Exists(kept)) << kept;
  }
  EXPECT_EQ(Orphans("C:\\BBS\\DFILES").report, "");

  // The disc comes back: numbers 1 and 3 are free again, 2 is E:'s.
  join("D:\\GAMES\nD:\\UTIL\nD:\\NEW\n");
  EXPECT_EQ(list_names(),
            (std::vector<std::string>{"UPLOADS", "SYSOP", "@FILES2", "@FILES1",
                                      "@FILES3", "@FILES4"}));
  tool(DISCFEED_PATH,
       {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"});
  EXPECT_EQ(Orphans("C:\\BBS\\DFILES").report, "");
}

// The board is read under the shared lock on its data directory: another
// reader's lock lets it run, a writer's makes it wait, saying so once, and
// it lists the board as the writer left it.
TEST_F(OrphansTest, WaitsForARunThatChangesTheBoard) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Disc", "@FILES1", "D:\\GAMES\\")}));
  box_.Put("c/BBS/DFILES/FILES1.DIR", HeaderBytes(0));
  box_.Put("c/BBS/DFILES/FILES2.DIR", HeaderBytes(0));
  const std::string dir = Real("c/BBS/DFILES");
  const int fd = open(box_.Path("c/BBS/DFILES").c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
  ToolRun run = Orphans("C:\\BBS\\DFILES");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.report, dir + "/FILES2.DIR\n");

  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  RunningTool waiting = StartTool({BOARDVIEW_PATH,
                                   {"--orphans", "C:\\BBS\\DFILES"},
                                   box_.root(),
                                   {{"DOSDRIVE_C", box_.Path("c").string()}}});
  const std::string line =
      "boardview: Waiting for another run to finish with "
      "C:\\BBS\\DFILES\\FBOARDS.DAT...\n";
  AwaitConsole(waiting, line);
  // The writer's run: the board gains the area of FILES2.
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Disc", "@FILES1", "D:\\GAMES\\"),
                       MakeBoard("Disc", "@FILES2", "D:\\UTIL\\")}));
  close(fd);
  run = FinishTool(waiting);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, line);
  EXPECT_EQ(run.report, "");
}

// Whatever keeps it from telling every listing of the board apart from the
// directory's files ends the run with status 1, a message and no list; a
// lock it cannot take is said, and it goes on without.
TEST_F(OrphansTest, WhatCannotBeRead) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Disc", "@FILES1", "D:\\GAMES\\"),
                       MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")}));
  box_.Put("c/BBS/DFILES/FILES2.DIR", HeaderBytes(0));
  box_.Put("c/BBS/UP/UPLOADS.DIR", HeaderBytes(0));
  box_.MakeDir("empty");
  const std::string dir = Real("c/BBS/DFILES");
  struct Case {
    std::string data_dir;
    std::map<std::string, std::string> env;
    int status;
    std::string console;
  };
  const Case cases[] = {
      {"C:\\BBS\\NONE",
       {},
       1,
       "boardview: C:\\BBS\\NONE\\FBOARDS.DAT: error 3, path not found\n"},
      {"C:\\BBS",
       {},
       1,
       "boardview: C:\\BBS\\FBOARDS.DAT: error 2, file not found\n"},
      {"empty",
       {},
       1,
       "boardview: empty/fboards.dat: No such file or directory\n"},
      // The directory's files cannot be listed.
      {"C:\\BBS\\DFILES",
       {{"DOSTEST_FAIL_OP", "find"}, {"DOSTEST_FAIL_AT", "1"}},
       1,
       "boardview: C:\\BBS\\DFILES: error 154, data error\n"},
      // A listing elsewhere that cannot be looked up might be one of them.
      {"C:\\BBS\\DFILES",
       {{"DOSTEST_FAIL_OP", "find"},
        {"DOSTEST_FAIL_NAME", "UPLOADS"},
        {"DOSTEST_FAIL_AT", "1"}},
       1,
       "boardview: no file is named: the listing of the area C:\\BBS\\UP\\ "
       "cannot be looked for: data error (error 154).\n"},
      {"C:\\BBS\\DFILES",
       {{"DOSTEST_FAIL_OP", "read"}, {"DOSTEST_FAIL_AT", "1"}},
       1,
       "boardview: C:\\BBS\\DFILES\\FBOARDS.DAT: error 154, data error, "
       "reading byte 0 of its 264\n"},
      {"C:\\BBS\\DFILES",
       {{"DOSTEST_FAIL_OP", "lock"}, {"DOSTEST_FAIL_AT", "1"}},
       0,
       "boardview: Cannot lock C:\\BBS\\DFILES: data error; going on "
       "without.\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = Orphans(c.data_dir, c.env);
    EXPECT_EQ(run.status, c.status) << c.console;
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.report, c.status == 0 ? dir + "/FILES2.DIR\n" : "")
        << c.console;
  }
}

// It names a file only when every area's listing was looked for with
// certainty: a listing on a drive this run cannot reach (the board system
// may reach the data directory through it), or one whose look-up fails for
// another reason than that nothing is there, stops it with one line and
// status 1, nothing named; so does a DOSDRIVE_CONF that cannot be read.
TEST_F(OrphansTest, AListingThatCannotBeLookedForNamesNothing) {
  box_.Put("c/BBS/DFILES/UPLOADS.DIR", HeaderBytes(0));
  box_.Put("c/BBS/DFILES/FILES1.DIR", HeaderBytes(0));
  box_.Put("c/BBS/DFILES/FILES9.DIR", HeaderBytes(0));
  const std::string host_dir = box_.Path("c/BBS/DFILES").string();
  const std::string c_drive = box_.Path("c").string();
  const std::string stop =
      "boardview: no file is named: the listing of the area ";
  struct Case {
    const char* what;
    std::vector<BoardRecord> board;
    std::string data_dir;
    std::map<std::string, std::string> env;  // DOSDRIVE_C only where set
    std::string console;
  };
  const Case cases[] = {
      {"a hard-disk area of the data directory, drive C: unmapped",
       {MakeBoard("Disc", "@FILES1", "D:\\GAMES\\"),
        MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\DFILES\\")},
       host_dir,
       {},
       stop + "C:\\BBS\\DFILES\\ cannot be looked for: drive C: is not "
              "mapped.\n"},
      {"an area on a drive not mapped",
       {MakeBoard("Gone", "GONE", "g:\\GONE\\")},
       "C:\\BBS\\DFILES",
       {{"DOSDRIVE_C", c_drive}},
       stop + "g:\\GONE\\ cannot be looked for: drive G: is not mapped.\n"},
      {"an area on a drive not ready",
       {MakeBoard("Late", "LATE", "H:\\LATE\\")},
       "C:\\BBS\\DFILES",
       {{"DOSDRIVE_C", c_drive}, {"DOSDRIVE_H", box_.Path("none").string()}},
       stop + "H:\\LATE\\ cannot be looked for: drive H: is not ready.\n"},
      {"an area at the root, drive C: unmapped",
       {MakeBoard("Root", "ROOT", "\\BBS\\")},
       host_dir,
       {},
       stop + "\\BBS\\ cannot be looked for: drive C: is not mapped.\n"},
      {"a disc area's listing whose look-up fails",
       {MakeBoard("Disc", "@FILES1", "D:\\GAMES\\")},
       "C:\\BBS\\DFILES",
       {{"DOSDRIVE_C", c_drive},
        {"DOSTEST_FAIL_OP", "find"},
        {"DOSTEST_FAIL_NAME", "FILES1"},
        {"DOSTEST_FAIL_AT", "1"}},
       stop + "D:\\GAMES\\ cannot be looked for: data error (error 154).\n"},
      {"a path's board bytes, shown as the tables show them",
       {MakeBoard("Odd", "ODD", "G:\\\x1B[2J\x82\\")},
       "C:\\BBS\\DFILES",
       {{"DOSDRIVE_C", c_drive}},
       stop + "G:\\^[[2J\u00e9\\ cannot be looked for: drive G: is not "
              "mapped.\n"},
      {"a DOSDRIVE_CONF that cannot be read",
       {MakeBoard("Disc", "@FILES1", "D:\\GAMES\\")},
       host_dir,
       {{"DOSDRIVE_CONF", box_.Path("no.conf").string()}},
       "boardview: no file is named: DOSDRIVE_CONF " +
           box_.Path("no.conf").string() +
           " cannot be read: file not found.\n"},
      {"the same with every drive mapped",
       {MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\DFILES\\")},
       "C:\\BBS\\DFILES",
       {{"DOSDRIVE_C", c_drive},
        {"DOSDRIVE_CONF", box_.Path("no.conf").string()}},
       "boardview: no file is named: DOSDRIVE_CONF " +
           box_.Path("no.conf").string() +
           " cannot be read: file not found.\n"},
  };
  for (const Case& c : cases) {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT", BoardBytes(c.board));
    ToolRun run = RunTool(
        {BOARDVIEW_PATH, {"--orphans", c.data_dir}, box_.root(), c.env});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.report, "") << c.what;
    EXPECT_EQ(run.console, c.console) << c.what;
  }
  // With its drive mapped, the hard-disk area keeps its listing.
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", BoardBytes(cases[0].board));
  ToolRun run = RunTool({BOARDVIEW_PATH,
                         {"--orphans", host_dir},
                         box_.root(),
                         {{"DOSDRIVE_C", c_drive}}});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.report, Real("c/BBS/DFILES") + "/FILES9.DIR\n");
}

// The board's bytes in its lines reach no terminal raw: a path's control
// bytes show as ^X, its bytes from 128 on as their code page 437 glyphs,
// as the tables show them.
TEST_F(OrphansTest, ABoardsBytesInItsLinesAreShownAsTheTablesShowThem) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard(
               "Hostile", "HOSTILE",
               std::string("C:\\A\r\x1B]0;x\x07\x9B\xFF\0Z\\", 16))}));
  ToolRun run = Orphans("C:\\BBS\\DFILES", {{"DOSTEST_FAIL_OP", "find"},
                                            {"DOSTEST_FAIL_NAME", "HOSTILE"},
                                            {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console,
            "boardview: no file is named: the listing of the area "
            "C:\\A^M^[]0;x^G\u00a2\u00a0^@Z\\ cannot be looked for: data error "
            "(error 154).\n");
}

// A list name with a blank at its end: discfeed fills the listing that
// DOS's 8.3 rules find for it, and that listing is the area's, whichever
// way the data directory is named.
TEST_F(OrphansTest, AListNameEndingInABlank) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Disc", "@FILES1 ", "D:\\GAMES\\")}));
  box_.Put("c/BBS/DFILES/FILES1.DIR", HeaderBytes(0));
  box_.Put("d/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"));
  box_.Put("d/GAMES/PACMAN.ZIP", "p");
  const std::string host_dir = box_.Path("c/BBS/DFILES").string();
  ToolRun fed = RunTool({DISCFEED_PATH,
                         {"SFFILES.BBS", "Sam", "Sysop", "D", host_dir, "0"},
                         box_.root(),
                         {{"DOSDRIVE_D", box_.Path("d").string()}}});
  EXPECT_EQ(fed.status, 0) << fed.console;
  EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES1.DIR").size(),
            2u * kListingRecordSize);
  for (const std::string& data_dir : {host_dir, std::string("c/BBS/DFILES"),
                                      std::string("C:\\BBS\\DFILES")}) {
    ToolRun run = Orphans(data_dir);
    EXPECT_EQ(run.status, 0) << data_dir << "\n" << run.console;
    EXPECT_EQ(run.report, "") << data_dir;
  }

  // A listing not there yet is made under the name DOS gives it, FILES1.DIR,
  // never "FILES1 .DIR", which no 8.3 look-up of the board system finds.
  fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  fed = RunTool({DISCFEED_PATH,
                 {"SFFILES.BBS", "Sam", "Sysop", "D", host_dir, "0"},
                 box_.root(),
                 {{"DOSDRIVE_D", box_.Path("d").string()}}});
  EXPECT_EQ(fed.status, 0) << fed.console;
  EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES1.DIR").size(),
            2u * kListingRecordSize);
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES1 .DIR"));
  ToolRun run = Orphans(host_dir);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.report, "");
}

// A data directory on a disc image holds no file that could be removed.
TEST_F(OrphansTest, ADataDirectoryOnADisc) {
  if (FindProgram("xorriso").empty()) {
    GTEST_SKIP() << "xorriso is not installed";
  }
  box_.Put("tree/BBS/FBOARDS.DAT", "");
  box_.Put("tree/BBS/FILES1.DIR", HeaderBytes(0));
  ToolRun made = MakeIsoImage(box_.Path("tree"), box_.Path("disc.iso"));
  ASSERT_EQ(made.status, 0) << made.console;
  ToolRun run =
      Orphans("D:\\BBS", {{"DOSDRIVE_D", box_.Path("disc.iso").string()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "boardview: D:\\BBS: lies on a disc image, from which no file can "
            "be removed\n");
  EXPECT_EQ(run.report, "");
}

TEST_F(OrphansTest, CommandLine) {
  const std::string alone =
      "--orphans writes one path a line: no --json, --board, --listing, "
      "--cp437 or --html";
  ExpectBoardviewRefuses(
      {
          {{"--orphans"}, "no data directory named"},
          {{"--orphans", "a", "b"}, "one data directory at a time"},
          {{"--orphans", "--all", "a"}, "--all or --orphans, not both"},
          {{"--all", "--orphans", "a"}, "--all or --orphans, not both"},
          {{"--orphans", "--json", "a"}, alone},
          {{"--board", "--orphans", "a"}, alone},
          {{"--orphans", "--listing", "a"}, alone},
          {{"--orphans", "--cp437", "a"}, alone},
          {{"--orphans", "--html", "a"}, alone},
      },
      box_.root());
  ToolRun help = RunTool({BOARDVIEW_PATH, {"--help"}, box_.root(), {}});
  EXPECT_NE(help.report.find("\n       boardview --orphans DATADIR\n"),
            std::string::npos)
      << help.report;
}

}  // namespace

}  // namespace dosrt
