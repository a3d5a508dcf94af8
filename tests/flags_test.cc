// The flags every tool takes as its one argument: --help and -h show the
// usage screen, --version writes the tool's name and version to standard
// output; neither touches a file. Any other command line, two arguments
// with a flag among them too, is the tool's own.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tool_runner.h"
#include "text/version.h"

namespace dosrt {

namespace {

const char kAreajoinUsage[] =
    "AREAJOIN.EXE - Make a file of directory names to add and name it "
    "AREAS.CD\r\n\r\nUsage\r\n\r\n    AREAJOIN <path to Mboards.dat>\r\n\r\n";
const char kDiscfeedUsage[] =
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
const char kAreadropUsage[] =
    "AREADROP.EXE - Removes All files on a specified drive on your "
    "FBOARDS.DAT\r\n\r\n"
    "NOTE: YOU MUST RUN THIS PROGRAM FROM A DIRECTORY OTHER THAN THE ONE "
    "THAT\r\n"
    "      YOUR FBOARDS.DAT IS IN!\r\n\r\n"
    "Usage\r\n\r\n"
    "    Areadrop <path to Mboards.dat> <Drive letter of delete areas of>"
    "\r\n\r\n";
// --help: the usage screen, then a line for each option.
const std::string kAreadropHelp =
    std::string(kAreadropUsage) +
    "    --area PATH  drop only the areas whose path is PATH, with no drive "
    "argument\r\n"
    "    --help       show this screen\r\n\r\n";

// The lines --help and -h add after discfeed's usage screen, one per
// option.
const char kDiscfeedOptions[] =
    "    --join-lines  add a description's continued lines, led by blanks\r\n"
    "    --file-dates  date each entry with its file's own date\r\n"
    "    --unlisted    add the files of an area that its list leaves out\r\n"
    "    --prune       take out the entries whose file is not on the disc\r\n"
    "    --diz         take empty descriptions from archives (FILE_ID.DIZ, "
    "DESC.SDI)\r\n"
    "    --help        show this screen\r\n";

struct Tool {
  const char* name;
  const char* program;
  std::string usage;
  std::string help;  // what --help and -h show
};

const Tool kTools[] = {
    {"areajoin", AREAJOIN_PATH, kAreajoinUsage, kAreajoinUsage},
    {"discfeed", DISCFEED_PATH, kDiscfeedUsage,
     std::string(kDiscfeedUsage) + kDiscfeedOptions},
    {"areadrop", AREADROP_PATH, kAreadropUsage, kAreadropHelp},
};

// The names and bytes of every file in the sandbox.
std::map<std::string, std::string> Files(const Sandbox& box) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(box.root())) {
    if (!item.is_regular_file()) continue;
    const std::string path =
        fs::relative(item.path(), box.root()).generic_string();
    files[path] = box.Get(path);
  }
  return files;
}

class FlagsTest : public testing::Test {
 protected:
  void SetUp() override {
    box_.Put("c/BBS/FBOARDS.DAT",
             BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")}));
    box_.Put("d/GAMES/SFFILES.BBS", "FOO.ZIP Foo\r\n");
    box_.Put("d/GAMES/FOO.ZIP", "foo");
    box_.Put("work/AREAS.CD", "D:\\UTIL\r\n");
  }
  ToolCall Call(const Tool& tool, std::vector<std::string> args) {
    return {tool.program,
            std::move(args),
            box_.Path("work"),
            {{"DOSDRIVE_C", box_.Path("c").string()},
             {"DOSDRIVE_D", box_.Path("d").string()},
             {"DOSTEST_COUNT", counts_.Path("counts").string()}}};
  }
  // The operations of the last run, by kind, and "total".
  std::map<std::string, long> Counts() {
    std::map<std::string, long> counts;
    std::istringstream lines(counts_.Get("counts"));
    std::string kind;
    long count = 0;
    while (lines >> kind >> count) counts[kind] = count;
    return counts;
  }

  Sandbox box_;
  Sandbox counts_;  // apart, so that the tools' files are all in box_
};

TEST_F(FlagsTest, HelpShowsTheUsageScreenAndTouchesNoFile) {
  const auto before = Files(box_);
  for (const Tool& tool : kTools) {
    for (const char* flag : {"--help", "-h"}) {
      const std::string what = std::string(tool.name) + " " + flag;
      ToolRun run = RunTool(Call(tool, {flag}));
      EXPECT_EQ(run.status, 0) << what;
      EXPECT_EQ(run.console, tool.help) << what;
      // Each line fits the 80 columns of a DOS screen without wrapping.
      std::istringstream lines(run.console);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_LT(line.size(), 81u) << what << ": " << line;
      }
      EXPECT_EQ(run.report, "") << what;
      std::map<std::string, long> counts = Counts();
      // The screen's one write, and no file operation.
      EXPECT_EQ(counts["total"], 1) << what;
      EXPECT_EQ(counts["console"], 1) << what;
      EXPECT_EQ(Files(box_), before) << what;
    }
  }
}

TEST_F(FlagsTest, VersionWritesTheToolsVersionToStandardOutput) {
  EXPECT_STREQ(ToolsVersion(), DOSTOOLS_PROJECT_VERSION);
  const auto before = Files(box_);
  for (const Tool& tool : kTools) {
    ToolRun run = RunTool(Call(tool, {"--version"}));
    EXPECT_EQ(run.status, 0) << tool.name;
    EXPECT_EQ(run.report,
              std::string(tool.name) + " " + DOSTOOLS_PROJECT_VERSION + "\n")
        << tool.name;
    EXPECT_EQ(run.console, "") << tool.name;
    EXPECT_EQ(Counts()["total"], 0) << tool.name;
    EXPECT_EQ(Files(box_), before) << tool.name;
  }
}

// On a terminal the usage screen starts on a cleared screen, as every run
// does; the version line comes alone, the screen as it was.
TEST_F(FlagsTest, OnATerminalOnlyTheUsageScreenClearsTheScreen) {
  for (const Tool& tool : kTools) {
    ToolRun help = RunOnTerminal(Call(tool, {"-h"}));
    EXPECT_EQ(help.status, 0) << tool.name;
    EXPECT_EQ(help.console, std::string("\x1b[H\x1b[2J") + tool.help)
        << tool.name;
    ToolRun version = RunOnTerminal(Call(tool, {"--version"}));
    EXPECT_EQ(version.status, 0) << tool.name;
    EXPECT_EQ(version.console,
              std::string(tool.name) + " " + DOSTOOLS_PROJECT_VERSION + "\n")
        << tool.name;
  }
}

// A flag is a flag only as the one argument, spelt exactly so.
TEST_F(FlagsTest, AFlagAmongOtherArgumentsIsNoFlag) {
  const std::string kExiting = "\r\n\r\nExiting\r\n\r\n";
  struct Case {
    const Tool& tool;
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {kTools[0],
       {"--help", "x"},
       "Adding AREAS.CD to --help\\FBOARDS.DAT.\r\n"
       "--help\\FBOARDS.DAT not found...." +
           kExiting},
      {kTools[0],
       {"x", "--version"},
       "Adding AREAS.CD to x\\FBOARDS.DAT.\r\n"
       "x\\FBOARDS.DAT not found...." +
           kExiting},
      {kTools[0],
       {"--HELP"},
       "Adding AREAS.CD to --HELP\\FBOARDS.DAT.\r\n"
       "--HELP\\FBOARDS.DAT not found...." +
           kExiting},
      {kTools[2],
       {"-h", "D"},
       "Updating -h\\FBOARDS.DAT.\r\n-h\\FBOARDS.DAT not found...." + kExiting},
      // areadrop takes options: one it does not know is said.
      {kTools[2],
       {"--version", "D"},
       "Unknown option: --version\r\n" + std::string(kAreadropUsage)},
      // discfeed takes options before its arguments: --version among
      // others is one it does not know; six arguments with -h first are a
      // run whose list is named so.
      {kTools[1],
       {"--version", "x"},
       std::string("Unknown option: --version\r\n") + kDiscfeedUsage},
      {kTools[1],
       {"-h", "Sam", "Sysop", "D", "C:\\BBS", "0"},
       "Adding FILES to FILES.DIR.\r\n"
       "@FILES1.dir     \r\n"
       "CDROM Dir C:\\BBS\\FILES1.dir   \r\n"
       "Opening D:\\GAMES\\-h\r\n"
       "Added 0 entries to the 1 area on drive D:; 0 listed files were not "
       "found.\r\n"
       "No -H was found in the 1 area on drive D:.\r\n"
       "\r\nDone.\r\n\r\n"},
  };
  // Each is a run that did not do what was asked (a board not found, the
  // usage screen for too few arguments, no list found): status 1.
  for (const Case& c : cases) {
    std::string what = c.tool.name;
    for (const std::string& arg : c.args) what += " " + arg;
    ToolRun run = RunTool(Call(c.tool, c.args));
    EXPECT_EQ(run.status, 1) << what;
    EXPECT_EQ(run.report, "") << what;
    EXPECT_EQ(run.console, c.console) << what;
  }
}

}  // namespace

}  // namespace dosrt
