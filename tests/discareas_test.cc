// discareas as a process: the AREAS.CD it writes for a disc (a tree, and an
// image of it), the directories it leaves out and why, its screen, and the
// board and listings that its output gives through areajoin and discfeed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {
namespace {

const char kToday[] = "2024-03-15";

class DiscareasTest : public testing::Test {
 protected:
  // A disc with lists in mixed case at every depth, the root's included, a
  // directory without one, a file named like a directory, and a directory
  // whose path is too long for an area.
  void MakeDisc(const std::string& root) {
    const std::string list = Crlf("PACMAN.ZIP   Eat the dots\n");
    box_.Put(root + "/SFFILES.BBS", list);
    box_.Put(root + "/GAMES/ARCADE/sffiles.bbs", list);
    box_.Put(root + "/GAMES/ARCADE/PACMAN.ZIP", "pac");
    box_.MakeDir(root + "/GAMES/EMPTY");
    box_.Put(root + "/util/SfFiles.Bbs", list);
    box_.Put(root + "/TEXT/README.TXT", "no list here");
    box_.Put(root + "/SFFILES.DIR", "a file, no directory");
    box_.Put(root + "/A_VERY_LONG_DIR/SUBDIRECTORY_NAME/SFFILES.BBS", list);
  }
  ToolRun Run(const std::vector<std::string>& args,
              const std::string& drive_d = "d") {
    return RunTool({DISCAREAS_PATH,
                    args,
                    box_.MakeDir("work"),
                    {{"DOSDRIVE_C", box_.Path("c").string()},
                     {"DOSDRIVE_D", box_.Path(drive_d).string()},
                     {"DOSTEST_DATE", kToday}}});
  }
  ToolRun RunIn(const Sandbox& box, const std::string& program,
                const std::vector<std::string>& args) {
    return RunTool({program,
                    args,
                    box.Path("work"),
                    {{"DOSDRIVE_C", box.Path("c").string()},
                     {"DOSDRIVE_D", box.Path("d").string()},
                     {"DOSTEST_DATE", kToday}}});
  }
  std::set<std::string> WorkNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(box_.Path("work"))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  Sandbox box_;
};

TEST_F(DiscareasTest, OneLinePerDirectoryThatHoldsTheList) {
  MakeDisc("d");
  ToolRun run = Run({"D", "SFFILES.BBS"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, Crlf("D:\\\nD:\\GAMES\\ARCADE\nD:\\UTIL\n"));
  EXPECT_EQ(run.console,
            Crlf("Left out: D:\\A_VERY_LONG_DIR\\SUBDIRECTORY_NAME\\ is "
                 "longer than 30 characters.\n"
                 "1 directory left out: too long for an area's path.\n"));
  // The drive as any spelling of it; the list's name in any case.
  EXPECT_EQ(Run({"d:\\", "sffiles.bbs"}).report, run.report);
}

// With --all every directory that holds a file, the list or not, has its
// line, under today's rules: too long for an area, or an area already,
// it is left out. A directory of directories only, or empty, has none.
TEST_F(DiscareasTest, AllGivesEveryDirectoryThatHoldsAFile) {
  MakeDisc("d");
  box_.Put("d/GAMES/ARCADE/DEEP/FILE.ZIP", "f");
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Util", "@FILES2", "D:\\UTIL")}));
  ToolRun run = Run({"--all", "D", "SFFILES.BBS", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(
      run.report,
      Crlf("D:\\\nD:\\GAMES\\ARCADE\nD:\\GAMES\\ARCADE\\DEEP\nD:\\TEXT\n"));
  EXPECT_EQ(run.console,
            Crlf("Left out: D:\\A_VERY_LONG_DIR\\SUBDIRECTORY_NAME\\ is "
                 "longer than 30 characters.\n"
                 "1 directory left out: too long for an area's path.\n"
                 "1 directory left out: already areas of "
                 "C:\\BBS\\DFILES\\FBOARDS.DAT.\n"));
  // -o FILE may stand before the option.
  run = Run({"-o", "AREAS.CD", "--all", "D", "SFFILES.BBS"});
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(box_.Get("work/AREAS.CD"),
            Crlf("D:\\\nD:\\GAMES\\ARCADE\nD:\\GAMES\\ARCADE\\DEEP\nD:\\TEXT\n"
                 "D:\\UTIL\n"));
  // Without the option, only the directories that hold the list.
  EXPECT_EQ(Run({"D", "SFFILES.BBS"}).report,
            Crlf("D:\\\nD:\\GAMES\\ARCADE\nD:\\UTIL\n"));
  // A drive without a file at all.
  box_.MakeDir("e/EMPTY");
  run = Run({"--all", "D", "SFFILES.BBS"}, "e");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console, Crlf("No file was found on drive D:.\n"));
}

TEST_F(DiscareasTest, AnImageOfTheDiscGivesItsOwnNames) {
  if (FindProgram("xorriso").empty())
    GTEST_SKIP() << "xorriso is not installed";
  MakeDisc("tree");
  ToolRun made = MakeIsoImage(box_.Path("tree"), box_.Path("disc.iso"));
  ASSERT_EQ(made.status, 0) << made.console;
  ToolRun run = Run({"D", "SFFILES.BBS"}, "disc.iso");
  EXPECT_EQ(run.status, 0) << run.console << run.report;
  // Level-1 names: the long directory names are cut to 8 characters, so
  // that path fits an area.
  EXPECT_EQ(run.report, Crlf("D:\\\nD:\\A_VERY_L\\SUBDIREC\nD:\\GAMES\\ARCADE\n"
                             "D:\\UTIL\n"));
  EXPECT_EQ(run.console, "");
}

// A directory whose own name is no DOS name (a control byte, DEL, a blank,
// '+', '[', ...) is walked, but neither it nor anything below it gives a
// line: the highest such directory on the way is named once, when the list
// is found in it or below it, with its control bytes as ^X; the count of
// them comes after the "too long" one and before the "already areas" one.
// So a name on a disc made by someone else can make no line of AREAS.CD
// of its own ("X<CR><LF>C:" would give "C:\", "<Ctrl-Z>A" would end the
// text). The same on the host's tree and on an image of it.
TEST_F(DiscareasTest, NamesThatAreNoDosNamesMakeNoLine) {
  const bool with_image = !FindProgram("xorriso").empty();
  const std::vector<std::string> with_list = {
      "X\r\nC:",
      "\x1A"
      "A",
      "GOOD",
      "A B",
      "A B/SUB",
      "P+Q/R",
      "DEL\x7F",
      "Z[1]",
      "OK",
      "LONGNAME.ONE/LONGNAME.TWO/LONGNAME.XYZ"};
  for (const std::string& dir : with_list) {
    box_.Put("tree/" + dir + "/SFFILES.BBS", Crlf("PACMAN.ZIP  Eat\n"));
  }
  box_.MakeDir("tree/NOLIST?/X");
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Ok", "@FILES1", "D:\\OK\\")}));
  const std::string left_out =
      "Left out: D:\\^ZA\\: not a DOS name.\r\n"
      "Left out: D:\\A B\\: not a DOS name.\r\n"
      "Left out: D:\\DEL^?\\: not a DOS name.\r\n"
      "Left out: D:\\LONGNAME.ONE\\LONGNAME.TWO\\LONGNAME.XYZ\\ is longer "
      "than 30 characters.\r\n"
      "Left out: D:\\P+Q\\: not a DOS name.\r\n"
      "Left out: D:\\X^M^JC:\\: not a DOS name.\r\n"
      "Left out: D:\\Z[1]\\: not a DOS name.\r\n"
      "1 directory left out: too long for an area's path.\r\n"
      "6 directories left out: not DOS names.\r\n";
  std::vector<std::string> drives = {"tree"};
  if (with_image) {
    ToolRun made =
        MakeIsoImage(box_.Path("tree"), box_.Path("disc.iso"),
                     {"-relaxed-filenames", "-untranslated-filenames"});
    ASSERT_EQ(made.status, 0) << made.console;
    drives.push_back("disc.iso");
  }
  for (const std::string& drive : drives) {
    ToolRun run = Run({"D", "SFFILES.BBS", "C:\\BBS\\DFILES"}, drive);
    EXPECT_EQ(run.status, 0) << drive;
    EXPECT_EQ(run.report, "D:\\GOOD\r\n") << drive;
    EXPECT_EQ(run.console, left_out +
                               "1 directory left out: already areas of "
                               "C:\\BBS\\DFILES\\FBOARDS.DAT.\r\n")
        << drive;
    // -o FILE gets the same line, and nothing else.
    ToolRun to_file = Run({"-o", "AREAS.CD", "D", "SFFILES.BBS"}, drive);
    EXPECT_EQ(to_file.status, 0) << drive;
    EXPECT_EQ(box_.Get("work/AREAS.CD"), "D:\\GOOD\r\nD:\\OK\r\n") << drive;
  }
  if (!with_image) std::printf("xorriso is not installed: no image\n");

  // Lists found only under such names are no list found.
  Sandbox box;
  box.Put("d/A B/SFFILES.BBS", "x");
  box.Put("d/A B/SUB/SFFILES.BBS", "x");
  ToolRun none = RunTool({DISCAREAS_PATH,
                          {"D", "SFFILES.BBS"},
                          box.MakeDir("work"),
                          {{"DOSDRIVE_D", box.Path("d").string()}}});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.report, "");
  EXPECT_EQ(none.console,
            "Left out: D:\\A B\\: not a DOS name.\r\n"
            "1 directory left out: not DOS names.\r\n"
            "No SFFILES.BBS was found on drive D:.\r\n");
}

TEST_F(DiscareasTest, DirectoriesThatAreAreasAlreadyAreLeftOut) {
  MakeDisc("d");
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard("Arcade", "@FILES1", "d:\\games\\arcade\\"),
                       MakeBoard("Util", "@FILES2", "D:\\UTIL"),
                       MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")}));
  ToolRun run = Run({"D", "SFFILES.BBS", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, Crlf("D:\\\n"));
  EXPECT_EQ(run.console,
            Crlf("Left out: D:\\A_VERY_LONG_DIR\\SUBDIRECTORY_NAME\\ is "
                 "longer than 30 characters.\n"
                 "1 directory left out: too long for an area's path.\n"
                 "2 directories left out: already areas of "
                 "C:\\BBS\\DFILES\\FBOARDS.DAT.\n"));

  ToolRun missing = Run({"D", "SFFILES.BBS", "C:\\NONE"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.report, "");
  EXPECT_EQ(missing.console,
            Crlf("C:\\NONE\\FBOARDS.DAT not found....\n\nExiting\n\n"));
}

// An area is one directory however it is spelt ("D:/GAMES/./ARCADE"), and
// however it is reached: a directory that is an area's on another letter
// whose drive is ready (a subtree of the disc mapped to E:, as for
// directories too deep for an area) is an area already. An area on a
// letter not mapped or not ready, or whose directory cannot be looked up,
// is passed over for this without a word; areas on the walked letter are
// compared by their normal form only, with no look-up.
TEST_F(DiscareasTest, AnAreaIsOneDirectoryHoweverItIsReached) {
  const std::string list = Crlf("PACMAN.ZIP  Eat the dots\n");
  box_.Put("d/GAMES/ARCADE/SFFILES.BBS", list);
  box_.Put("d/EMULATOR/UNIX/GAMES/SFFILES.BBS", list);
  box_.Put("d/EMULATOR/UNIX/TEXT/SFFILES.BBS", list);
  box_.Put("d/NEW/SFFILES.BBS", list);
  box_.MakeDir("work");
  const std::string areas_line =
      " left out: already areas of C:\\BBS\\DFILES\\FBOARDS.DAT.\r\n";
  auto run = [&](const std::vector<BoardRecord>& areas,
                 std::map<std::string, std::string> env) {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT", BoardBytes(areas));
    env["DOSDRIVE_C"] = box_.Path("c").string();
    env["DOSDRIVE_D"] = box_.Path("d").string();
    env["DOSDRIVE_E"] = box_.Path("d/EMULATOR/UNIX").string();
    env["DOSDRIVE_G"] = box_.Path("nowhere").string();  // not ready
    return RunTool({DISCAREAS_PATH,
                    {"D", "SFFILES.BBS", "C:\\BBS\\DFILES"},
                    box_.Path("work"),
                    env});
  };
  const std::vector<BoardRecord> board = {
      MakeBoard("Arcade", "@FILES1", "D:/GAMES/./ARCADE"),
      MakeBoard("Deep games", "@FILES2", "E:\\GAMES\\"),
      MakeBoard("Deep text", "@FILES3", "e:/text/../TEXT"),
      MakeBoard("Gone", "@FILES4", "E:\\NOPE\\"),
      MakeBoard("Unmapped", "@FILES5", "F:\\GAMES\\"),
      MakeBoard("Not ready", "@FILES6", "G:\\GAMES\\")};
  ToolRun all = run(board, {});
  EXPECT_EQ(all.status, 0) << all.console;
  EXPECT_EQ(all.report, "D:\\NEW\r\n");
  EXPECT_EQ(all.console, "3 directories" + areas_line);

  // A look-up of an area's directory on E: that fails is passed over: its
  // directory is written.
  ToolRun failed = run(board, {{"DOSTEST_FAIL_OP", "find"},
                               {"DOSTEST_FAIL_NAME", "E:\\GAMES"},
                               {"DOSTEST_FAIL_AT", "1"}});
  EXPECT_EQ(failed.status, 0) << failed.console;
  EXPECT_EQ(failed.report, "D:\\EMULATOR\\UNIX\\GAMES\r\nD:\\NEW\r\n");
  EXPECT_EQ(failed.console, "2 directories" + areas_line);

  // A thousand areas on the walked letter cost no look-up.
  auto finds = [&](const std::vector<BoardRecord>& areas) {
    const std::string count = box_.Path("count").string();
    ToolRun counted = run(areas, {{"DOSTEST_COUNT", count}});
    EXPECT_EQ(counted.status, 0) << counted.console;
    std::istringstream counts(box_.Get("count"));
    std::string kind;
    long n = 0;
    while (counts >> kind >> n) {
      if (kind == "find") return n;
    }
    return -1L;
  };
  std::vector<BoardRecord> many;
  for (int i = 0; i < 1000; ++i) {
    many.push_back(MakeBoard("Area", "@F" + std::to_string(i),
                             "D:\\AREA" + std::to_string(i) + "\\"));
  }
  EXPECT_EQ(finds(many), finds({}));
}

// What discareas writes is the AREAS.CD a sysop would write by hand: fed
// to areajoin and discfeed, it gives the same board and listings.
TEST_F(DiscareasTest, ItsOutputMakesTheBoardAHandWrittenOneMakes) {
  const std::string board = BoardBytes({MakeBoard("Up", "UPLOADS", "C:\\UP")});
  Sandbox by_hand;
  for (const Sandbox* box : {&box_, &by_hand}) {
    const std::string list = Crlf("PACMAN.ZIP   Eat the dots\n");
    box->Put("d/GAMES/ARCADE/SFFILES.BBS", list);
    box->Put("d/GAMES/ARCADE/PACMAN.ZIP", std::string(300, 'p'));
    box->Put("d/UTIL/sffiles.bbs", Crlf("TOOLS.ZIP    Tools\n"));
    box->Put("d/UTIL/TOOLS.ZIP", std::string(50, 't'));
    box->Put("c/BBS/DFILES/FBOARDS.DAT", board);
    box->MakeDir("c/UP");
    box->MakeDir("work");
  }
  ToolRun written = Run({"D", "SFFILES.BBS", "C:\\BBS\\DFILES"});
  ASSERT_EQ(written.status, 0);
  box_.Put("work/AREAS.CD", written.report);
  by_hand.Put("work/AREAS.CD", Crlf("D:\\GAMES\\ARCADE\nD:\\UTIL\n"));
  const std::vector<std::string> feed = {"SFFILES.BBS",     "Sam", "Sysop", "D",
                                         "C:\\BBS\\DFILES", "0"};
  for (const Sandbox* box : {&box_, &by_hand}) {
    ASSERT_EQ(RunIn(*box, AREAJOIN_PATH, {"C:\\BBS\\DFILES"}).status, 0);
    ASSERT_EQ(RunIn(*box, DISCFEED_PATH, feed).status, 0);
  }
  for (const char* file :
       {"c/BBS/DFILES/FBOARDS.DAT", "c/BBS/DFILES/FILES1.DIR",
        "c/BBS/DFILES/FILES2.DIR", "c/UP/UPLOADS.DIR"}) {
    EXPECT_EQ(box_.Get(file), by_hand.Get(file)) << file;
    EXPECT_FALSE(box_.Get(file).empty()) << file;
  }
  // Run again on the board it made, it finds nothing new.
  ToolRun again = Run({"D", "SFFILES.BBS", "C:\\BBS\\DFILES"});
  EXPECT_EQ(again.report, "");
  EXPECT_EQ(again.console, Crlf("2 directories left out: already areas of "
                                "C:\\BBS\\DFILES\\FBOARDS.DAT.\n"));
}

TEST_F(DiscareasTest, UsageFlagsAndErrors) {
  MakeDisc("d");
  const std::string usage = Run({}).console;
  EXPECT_NE(usage.find("DISCAREAS [-o <file>] <drive> <list name>"),
            std::string::npos);
  // The usage screen because arguments are missing is a run that did not
  // do what was asked; asked for, it is one that did.
  // Asked for, it lists the options after it; an option it does not know
  // is said before it.
  const std::string help = usage +
                           "    --all   every directory that holds a file, "
                           "with the list or not\r\n"
                           "    --help  show this screen\r\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string console;
  } cases[] = {
      {{}, 1, usage},
      {{"D"}, 1, usage},
      {{"-o", "X", "D"}, 1, usage},
      {{"D", "X", "-o"}, 1, usage},
      {{"--help"}, 0, help},
      {{"-h"}, 0, help},
      {{"--help", "D", "SFFILES.BBS"}, 0, help},
      {{"-o", "X", "--help", "D", "SFFILES.BBS"}, 0, help},
      {{"--x", "D", "SFFILES.BBS"}, 1, "Unknown option: --x\r\n" + usage},
  };
  for (const Case& c : cases) {
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.size();
    EXPECT_EQ(run.console, c.console) << c.args.size();
    EXPECT_EQ(run.report, "");
  }
  EXPECT_FALSE(box_.Exists("work/X"));
  ToolRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.report,
            std::string("discareas ") + DOSTOOLS_PROJECT_VERSION + "\n");
  EXPECT_EQ(version.console, "");

  ToolRun none = Run({"D", "FILES.BBS"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.report, "");
  EXPECT_EQ(none.console, Crlf("No FILES.BBS was found on drive D:.\n"));

  // A drive that leads nowhere is said before anything else, as discfeed
  // says it; standard output, where AREAS.CD goes, stays empty.
  ToolRun not_ready = Run({"D", "SFFILES.BBS"}, "nothing-here");
  EXPECT_EQ(not_ready.status, 1);
  EXPECT_EQ(not_ready.console, "Drive D: is not ready; DOSDRIVE_D names " +
                                   box_.Path("nothing-here").string() +
                                   ".\r\n");
  EXPECT_EQ(not_ready.report, "");
  ToolRun unmapped = Run({"E", "SFFILES.BBS", "C:\\NONE"});
  EXPECT_EQ(unmapped.status, 1);
  EXPECT_EQ(unmapped.console,
            "Drive E: is not mapped; set DOSDRIVE_E to the disc's directory "
            "or image.\r\n");
  EXPECT_EQ(unmapped.report, "");
}

// Standard output holds only AREAS.CD: the runtime error report goes to
// the screen, and a failed write of the lines themselves (a full disk) is
// the report 101, never a cut AREAS.CD that ends with status 0. With -o
// FILE, FILE is written whole or not at all.
TEST_F(DiscareasTest, TheLinesAreWrittenWholeOrNotAtAll) {
  MakeDisc("d");
  ToolRun full = RunTool({DISCAREAS_PATH,
                          {"D", "SFFILES.BBS"},
                          box_.MakeDir("work"),
                          {{"DOSDRIVE_D", box_.Path("d").string()},
                           {"DOSTEST_FAIL_OP", "write"},
                           {"DOSTEST_FAIL_AT", "1"}}});
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(full.report, "");
  EXPECT_TRUE(std::regex_search(
      full.console,
      std::regex("standard output: disk write error\r\nRuntime error 101 at "
                 "0004:[0-9A-F]{4}\\.\r\n$")))
      << full.console;
  if (fs::exists("/dev/full")) {
    ToolRun dev_full = RunTool(
        {"/bin/sh",
         {"-c", std::string(DISCAREAS_PATH) + " D SFFILES.BBS >/dev/full"},
         box_.Path("work"),
         {{"DOSDRIVE_D", box_.Path("d").string()}}});
    EXPECT_EQ(dev_full.status, 101) << dev_full.console;
  }

  // -o FILE: the lines, and nothing on standard output; the old file is
  // replaced whole.
  box_.Put("work/AREAS.CD", "old lines\r\n");
  ToolRun to_file = Run({"-o", "AREAS.CD", "D", "SFFILES.BBS"});
  EXPECT_EQ(to_file.status, 0) << to_file.console;
  EXPECT_EQ(to_file.report, "");
  EXPECT_EQ(box_.Get("work/AREAS.CD"),
            Crlf("D:\\\nD:\\GAMES\\ARCADE\nD:\\UTIL\n"));
  ToolRun to_new = Run({"D", "SFFILES.BBS", "-o", "new.cd"});
  EXPECT_EQ(to_new.status, 0) << to_new.console;
  EXPECT_EQ(box_.Get("work/NEW.CD"), box_.Get("work/AREAS.CD"));
  // A write that fails leaves the old file as it was, and nothing beside.
  box_.Put("work/AREAS.CD", "old lines\r\n");
  ToolRun failed = RunTool({DISCAREAS_PATH,
                            {"-o", "AREAS.CD", "D", "SFFILES.BBS"},
                            box_.Path("work"),
                            {{"DOSDRIVE_D", box_.Path("d").string()},
                             {"DOSTEST_FAIL_OP", "write"},
                             {"DOSTEST_FAIL_KIND", "shortwrite"},
                             {"DOSTEST_FAIL_AT", "1"}}});
  EXPECT_EQ(failed.status, 101);
  EXPECT_EQ(box_.Get("work/AREAS.CD"), "old lines\r\n");
  EXPECT_EQ(WorkNames(), (std::set<std::string>{"AREAS.CD", "NEW.CD"}));
  EXPECT_NE(failed.console.find("AREAS.CD: disk write error\r\n"),
            std::string::npos)
      << failed.console;
  // A drive without the list is a failure that leaves FILE as it was.
  ToolRun misspelt = Run({"-o", "AREAS.CD", "D", "SFFILE.BBS"});
  EXPECT_EQ(misspelt.status, 1);
  EXPECT_EQ(misspelt.console, Crlf("No SFFILE.BBS was found on drive D:.\n"));
  EXPECT_EQ(box_.Get("work/AREAS.CD"), "old lines\r\n");
  EXPECT_EQ(WorkNames(), (std::set<std::string>{"AREAS.CD", "NEW.CD"}));
  // Its new file is made under the run's own name, AREAS.CD.<process
  // id>.tmp: one that another run left there is that run's, and stays.
  box_.Put("work/AREAS.CD.1.tmp", "another run's");
  ToolRun beside = Run({"-o", "AREAS.CD", "D", "SFFILES.BBS"});
  EXPECT_EQ(beside.status, 0) << beside.console;
  EXPECT_EQ(box_.Get("work/AREAS.CD"),
            Crlf("D:\\\nD:\\GAMES\\ARCADE\nD:\\UTIL\n"));
  EXPECT_EQ(box_.Get("work/AREAS.CD.1.tmp"), "another run's");
  EXPECT_EQ(WorkNames(),
            (std::set<std::string>{"AREAS.CD", "AREAS.CD.1.tmp", "NEW.CD"}));
}

// The walk goes through the drive's own directories: a link back to a
// directory already walked is passed over (and counted), so a looping tree
// ends; a tree deeper than any name a DOS call takes is walked whole, each
// list found where it is; a directory that cannot be read is said, and
// the walk goes on.
TEST_F(DiscareasTest, EveryWalkEndsAndFindsEveryList) {
  const std::string list = Crlf("PACMAN.ZIP   Eat the dots\n");
  box_.Put("d/GAMES/SFFILES.BBS", list);
  box_.Put("d/UTIL/SFFILES.BBS", list);
  fs::create_directory_symlink(".", box_.Path("d/GAMES/AGAIN"));
  fs::create_directory_symlink("..", box_.Path("d/UTIL/UP"));
  ToolRun looped = Run({"D", "SFFILES.BBS"});
  EXPECT_EQ(looped.status, 0);
  EXPECT_EQ(looped.report, Crlf("D:\\GAMES\nD:\\UTIL\n"));
  EXPECT_EQ(looped.console,
            Crlf("2 links to directories already walked passed over.\n"));

  // Nine levels of 8-character names, and a long name on a sibling's way:
  // every path past 30 characters is left out by name, none is lost, and
  // none stops the walk.
  Sandbox deep;
  std::string path = "d";
  std::string dos = "D:";
  for (int level = 1; level <= 9; ++level) {
    const std::string name = "LEVEL00" + std::to_string(level);
    path += "/" + name;
    dos += "\\" + name;
    deep.Put(path + "/SFFILES.BBS", list);
  }
  deep.Put(
      "d/SHAREWARE_COLLECTION_1994/GAMES_AND_ENTERTAINMENT/"
      "ARCADE_ACTION_SHOOTERS/SPACE/SFFILES.BBS",
      list);
  deep.Put(
      "d/SHAREWARE_COLLECTION_1994/GAMES_AND_ENTERTAINMENT/"
      "ARCADE_ACTION_SHOOTERS/MAZE/SFFILES.BBS",
      list);
  deep.MakeDir("work");
  ToolRun walked = RunTool({DISCAREAS_PATH,
                            {"D", "SFFILES.BBS"},
                            deep.Path("work"),
                            {{"DOSDRIVE_D", deep.Path("d").string()}}});
  EXPECT_EQ(walked.status, 0) << walked.console;
  EXPECT_EQ(walked.report, Crlf("D:\\LEVEL001\nD:\\LEVEL001\\LEVEL002\n"
                                "D:\\LEVEL001\\LEVEL002\\LEVEL003\n"));
  std::string left_out;
  std::string at = "D:\\LEVEL001\\LEVEL002\\LEVEL003";
  for (int level = 4; level <= 9; ++level) {
    at += "\\LEVEL00" + std::to_string(level);
    left_out += "Left out: " + at + "\\ is longer than 30 characters.\n";
  }
  const std::string shareware =
      "D:\\SHAREWARE_COLLECTION_1994\\GAMES_AND_ENTERTAINMENT\\"
      "ARCADE_ACTION_SHOOTERS\\";
  EXPECT_EQ(walked.console,
            Crlf(left_out + "Left out: " + shareware +
                 "MAZE\\ is longer than 30 characters.\n" + "Left out: " +
                 shareware + "SPACE\\ is longer than 30 characters.\n" +
                 "8 directories left out: too long for an area's path.\n"));

  // A directory that cannot be read: said, with its error, and the rest
  // of the drive walked.
  ToolRun unreadable = RunTool({DISCAREAS_PATH,
                                {"D", "SFFILES.BBS"},
                                box_.Path("work"),
                                {{"DOSDRIVE_D", box_.Path("d").string()},
                                 {"DOSTEST_FAIL_OP", "find"},
                                 {"DOSTEST_FAIL_NAME", "D:\\GAMES\\"},
                                 {"DOSTEST_FAIL_AT", "1"}}});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.report, Crlf("D:\\UTIL\n"));
  EXPECT_EQ(unreadable.console,
            Crlf("Cannot read D:\\GAMES\\: data error (error 154).\n"
                 "1 link to a directory already walked passed over.\n"));
}

// A tree 2,100 levels deep, far past the host's longest path: walked to
// its bottom with few descriptors open (32 allowed), each list found on the
// way said, the deepest as the shallow ones.
TEST_F(DiscareasTest, AHostTreeThousandsOfLevelsDeepIsWalkedWhole) {
  constexpr int kDepth = 2100;
  const std::string list = Crlf("PACMAN.ZIP   Eat the dots\n");
  const std::set<int> with_list = {0, 1, 500, 2099};
  auto level = [](int n) {
    char name[16];
    std::snprintf(name, sizeof name, "LEVEL%04d", n);
    return std::string(name);
  };
  // Made and removed through descriptors, a level at a time: the paths
  // are too long to be named whole.
  int at = open(box_.MakeDir("d").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  for (int n = 0; n < kDepth; ++n) {
    ASSERT_EQ(mkdirat(at, level(n).c_str(), 0755), 0) << n;
    const int next = openat(at, level(n).c_str(), O_RDONLY | O_DIRECTORY);
    close(at);
    at = next;
    ASSERT_GE(at, 0) << n;
    if (with_list.count(n) != 0) {
      const int fd = openat(at, "SFFILES.BBS", O_WRONLY | O_CREAT, 0644);
      ASSERT_EQ(write(fd, list.data(), list.size()),
                static_cast<ssize_t>(list.size()));
      close(fd);
    }
  }
  ToolRun run = RunTool({DISCAREAS_PATH,
                         {"D", "SFFILES.BBS"},
                         box_.MakeDir("work"),
                         {{"DOSDRIVE_D", box_.Path("d").string()}},
                         {{RLIMIT_NOFILE, 32}}});
  for (int n = kDepth - 1; n >= 0; --n) {
    if (with_list.count(n) != 0) unlinkat(at, "SFFILES.BBS", 0);
    const int up = openat(at, "..", O_RDONLY | O_DIRECTORY);
    close(at);
    at = up;
    ASSERT_GE(at, 0);
    ASSERT_EQ(unlinkat(at, level(n).c_str(), AT_REMOVEDIR), 0) << n;
  }
  close(at);
  EXPECT_EQ(run.status, 0) << run.console.substr(0, 300);
  EXPECT_EQ(run.report, Crlf("D:\\LEVEL0000\nD:\\LEVEL0000\\LEVEL0001\n"));
  std::string dos = "D:";
  std::string left_out;
  for (int n = 0; n < kDepth; ++n) {
    dos += "\\" + level(n);
    if (n > 1 && with_list.count(n) != 0) {
      left_out += "Left out: " + dos + "\\ is longer than 30 characters.\n";
    }
  }
  EXPECT_TRUE(
      run.console ==
      Crlf(left_out + "2 directories left out: too long for an area's path.\n"))
      << run.console.substr(0, 300);
}

}  // namespace
}  // namespace dosrt
