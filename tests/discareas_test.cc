// discareas as a process: the AREAS.CD it writes for a disc (a tree, and an
// image of it), the directories it leaves out and why, its screen, and the
// board and listings that its output gives through areajoin and discfeed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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

TEST_F(DiscareasTest, AnImageOfTheDiscGivesItsOwnNames) {
  if (FindProgram("xorriso").empty())
    GTEST_SKIP() << "xorriso is not installed";
  MakeDisc("tree");
  ToolRun made =
      RunTool({FindProgram("xorriso"),
               {"-as", "mkisofs", "-V", "DISC", "-o",
                box_.Path("disc.iso").string(), box_.Path("tree").string()},
               box_.root(),
               {}});
  ASSERT_EQ(made.status, 0) << made.console;
  ToolRun run = Run({"D", "SFFILES.BBS"}, "disc.iso");
  EXPECT_EQ(run.status, 0) << run.console << run.report;
  // Level-1 names: the long directory names are cut to 8 characters, so
  // that path fits an area.
  EXPECT_EQ(run.report, Crlf("D:\\\nD:\\A_VERY_L\\SUBDIREC\nD:\\GAMES\\ARCADE\n"
                             "D:\\UTIL\n"));
  EXPECT_EQ(run.console, "");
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
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.report, "");
  EXPECT_EQ(missing.console,
            Crlf("C:\\NONE\\FBOARDS.DAT not found....\n\nExiting\n\n"));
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
  EXPECT_NE(usage.find("DISCAREAS <drive> <list name>"), std::string::npos);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"D"}, {"--help"}, {"-h"}}) {
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, usage);
    EXPECT_EQ(run.report, "");
  }
  ToolRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.report, "discareas 1.1.0\n");
  EXPECT_EQ(version.console, "");

  ToolRun none = Run({"D", "FILES.BBS"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.report, "");
  EXPECT_EQ(none.console, Crlf("No FILES.BBS was found on drive D:.\n"));

  // A drive not ready: the report, and nothing else on standard output.
  ToolRun not_ready = Run({"D", "SFFILES.BBS"}, "nothing-here");
  EXPECT_EQ(not_ready.status, 152);
  EXPECT_EQ(not_ready.console, Crlf("D:\\: drive not ready\n"));
  EXPECT_TRUE(not_ready.report.rfind("Runtime error 152 at 0004:", 0) == 0)
      << not_ready.report;
  EXPECT_EQ(not_ready.report.find('\n'), not_ready.report.size() - 1);
  ToolRun unmapped = Run({"E", "SFFILES.BBS"});
  EXPECT_EQ(unmapped.status, 3);
  EXPECT_EQ(unmapped.console, Crlf("E:\\: path not found\n"));
}

}  // namespace
}  // namespace dosrt
