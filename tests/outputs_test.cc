// The files the tools replace as processes: areajoin's board, discareas'
// -o FILE and areadrop's new FBOARDS.DAT. Only an ordinary file is
// replaced: a device, a FIFO or a directory there (or a link to one) ends
// the run with the report 5 naming it, and nothing is created. Two
// areadrop runs in one directory, killed or not, leave one run's whole
// output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {
namespace {

const char kToday[] = "2024-03-15";

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What stands where a tool's output goes.
enum class Node { kDevice, kFifo, kLinkToFifo, kLinkToDevice, kDirectory };

const char* NodeName(Node node) {
  switch (node) {
    case Node::kDevice:
      return "device";
    case Node::kFifo:
      return "FIFO";
    case Node::kLinkToFifo:
      return "link to a FIFO";
    case Node::kLinkToDevice:
      return "link to a device";
    case Node::kDirectory:
      return "directory";
  }
  return "";
}

// Makes `node` at `path`, what a link leads to beside it as "<path>.node";
// false when this host lets no device node be made (no CAP_MKNOD).
bool MakeNode(Node node, const fs::path& path) {
  const bool linked = node == Node::kLinkToFifo || node == Node::kLinkToDevice;
  const fs::path real = linked ? fs::path(path.string() + ".node") : path;
  int made = 0;
  switch (node) {
    case Node::kDevice:
    case Node::kLinkToDevice:
      // The null device's numbers: reading gives nothing, writing is lost.
      made = mknod(real.c_str(), S_IFCHR | 0666, makedev(1, 3));
      break;
    case Node::kFifo:
    case Node::kLinkToFifo:
      made = mkfifo(real.c_str(), 0666);
      break;
    case Node::kDirectory:
      fs::create_directory(real);
      break;
  }
  if (made != 0) return false;
  if (linked) fs::create_symlink(real.filename(), path);
  return true;
}

// The kind of what `path` leads to, links followed.
mode_t KindOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

enum class Tool { kAreajoin, kDiscareas, kAreadrop, kDiscfeed };

TEST(OutputsTest, OnlyAnOrdinaryFileIsReplaced) {
  struct Case {
    Tool tool;
    const char* what;
    const char* output;  // under the sandbox
    std::vector<std::string> args;
    const char* named;  // on the report's screen line
  };
  const std::vector<Case> cases = {
      {Tool::kAreajoin,
       "areajoin's board",
       "c/BBS/DFILES/FBOARDS.DAT",
       {"C:\\BBS\\DFILES"},
       "C:\\BBS\\DFILES\\fboards.dat"},
      {Tool::kDiscareas,
       "discareas -o",
       "work/mynull",
       {"-o", "mynull", "D", "SFFILES.BBS"},
       "mynull"},
      {Tool::kAreadrop,
       "areadrop's output",
       "work/FBOARDS.DAT",
       {"C:\\BBS\\DFILES", "D"},
       "fboards.dat"},
      // A listing is written where it is: one that is no ordinary file is
      // not written into.
      {Tool::kDiscfeed,
       "discfeed's listing",
       "c/BBS/DFILES/FILES1.DIR",
       {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
       "C:\\BBS\\DFILES\\FILES1.dir"},
  };
  const std::string board =
      BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")});
  int devices_made = 0;
  for (const Case& c : cases) {
    for (Node node : {Node::kDevice, Node::kFifo, Node::kLinkToFifo,
                      Node::kLinkToDevice, Node::kDirectory}) {
      // A directory as the board is refused when it is opened.
      if (c.tool == Tool::kAreajoin && node == Node::kDirectory) continue;
      const std::string what = std::string(c.what) + ", " + NodeName(node);
      Sandbox box;
      box.MakeDir("work");
      box.Put("work/AREAS.CD", Crlf("D:\\UTIL\n"));
      box.Put("d/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP  Eat the dots\n"));
      box.Put("d/UTIL/SFFILES.BBS", Crlf("PKZIP.EXE  Zip\n"));
      if (c.tool != Tool::kAreajoin) {
        box.Put("c/BBS/DFILES/FBOARDS.DAT", board);
      } else {
        box.MakeDir("c/BBS/DFILES");
      }
      const fs::path output = box.Path(c.output);
      if (!MakeNode(node, output)) {
        ASSERT_TRUE(errno == EPERM || errno == EACCES) << what;
        continue;  // no device node can be made here
      }
      if (node == Node::kDevice) ++devices_made;
      const mode_t kind = KindOf(output);
      const std::set<std::string> work_before = Names(box.Path("work"));
      const std::set<std::string> dir_before = Names(output.parent_path());
      const std::string program = c.tool == Tool::kAreajoin    ? AREAJOIN_PATH
                                  : c.tool == Tool::kDiscareas ? DISCAREAS_PATH
                                  : c.tool == Tool::kDiscfeed  ? DISCFEED_PATH
                                                               : AREADROP_PATH;
      ToolRun run = RunTool({program,
                             c.args,
                             box.Path("work"),
                             {{"DOSDRIVE_C", box.Path("c").string()},
                              {"DOSDRIVE_D", box.Path("d").string()},
                              {"DOSTEST_DATE", kToday}}});
      EXPECT_EQ(run.status, 5) << what;
      // discareas' standard output is its data: its report is on the
      // screen.
      const std::string report =
          c.tool == Tool::kDiscareas ? run.console : run.report;
      EXPECT_TRUE(std::regex_search(
          report, std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}"
                             "\\.\r\n$")))
          << what << ": " << report;
      const std::string line = std::string(c.named) + ": access denied\r\n";
      EXPECT_NE(run.console.find(line), std::string::npos)
          << what << ": " << run.console;
      EXPECT_EQ(KindOf(output), kind) << what;
      EXPECT_EQ(Names(box.Path("work")), work_before) << what;
      EXPECT_EQ(Names(output.parent_path()), dir_before) << what;
      if (c.tool != Tool::kAreajoin) {
        EXPECT_EQ(box.Get("c/BBS/DFILES/FBOARDS.DAT"), board) << what;
      }
    }
  }
  if (devices_made == 0) {
    std::printf("no device node could be made here: FIFOs only\n");
  }
}

// A board of `areas` areas on C:, D: and E: in turn, and what areadrop
// keeps of it when it drops D: and when it drops E:.
struct ThreeDrives {
  std::string board, without_d, without_e;
};
ThreeDrives MakeThreeDrives(int areas) {
  std::vector<BoardRecord> all, without_d, without_e;
  for (int i = 0; i < areas; ++i) {
    const char drive = "CDE"[i % 3];
    const std::string n = std::to_string(i);
    all.push_back(MakeBoard("Area " + n, "L" + n,
                            std::string(1, drive) + ":\\A" + n + "\\", true));
    if (drive != 'D') without_d.push_back(all.back());
    if (drive != 'E') without_e.push_back(all.back());
  }
  return {BoardBytes(all), BoardBytes(without_d), BoardBytes(without_e)};
}

class TwoAreadropTest : public testing::Test {
 protected:
  ToolCall Drop(const std::string& drive,
                std::map<std::string, std::string> env = {}) const {
    env["DOSDRIVE_C"] = box_.Path("c").string();
    return {AREADROP_PATH, {"C:\\BBS\\DFILES", drive}, box_.Path("work"), env};
  }
  std::set<std::string> Work() const { return Names(box_.Path("work")); }
  Sandbox box_;
};

// The list is read from the run's own new file before its rename: a run
// held once its file is in place (the seam holds it there for two seconds,
// and it is stopped meanwhile), while another run puts its own there,
// lists what it wrote itself. Should the held run end before it is
// stopped, the two have run one after the other, which must end the same.
TEST_F(TwoAreadropTest, EachListsWhatItWrote) {
  const ThreeDrives drives = MakeThreeDrives(6);
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", drives.board);
  box_.MakeDir("work");
  RunningTool held = StartTool(Drop("D", {{"DOSTEST_HOLD_OP", "syncdir"},
                                          {"DOSTEST_HOLD_AT", "1"},
                                          {"DOSTEST_HOLD_SECONDS", "2"}}));
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(box_.Exists("work/FBOARDS.DAT") &&
           box_.Get("work/FBOARDS.DAT") == drives.without_d) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(box_.Get("work/FBOARDS.DAT"), drives.without_d);
  kill(held.pid, SIGSTOP);
  const ToolRun other = RunTool(Drop("E"));
  EXPECT_EQ(other.status, 0) << other.console;
  EXPECT_EQ(box_.Get("work/FBOARDS.DAT"), drives.without_e);
  ASSERT_EQ(kill(held.pid, SIGCONT), 0);
  const ToolRun first = FinishTool(held);
  EXPECT_EQ(first.status, 0) << first.console;
  auto list = [](const std::string& board) {
    std::string lines;
    for (const BoardRecord& area : ParseBoard(board)) {
      lines += AreaName(area).str() + " in " + AreaPath(area).str() + "\r\n";
    }
    return "New FBOARDS.DAT contains : \r\n" + lines + "\r\nDone.";
  };
  EXPECT_NE(first.console.find(list(drives.without_d)), std::string::npos)
      << first.console;
  EXPECT_NE(other.console.find(list(drives.without_e)), std::string::npos)
      << other.console;
  EXPECT_EQ(box_.Get("work/FBOARDS.DAT"), drives.without_e);
  EXPECT_EQ(Work(), std::set<std::string>{"FBOARDS.DAT"});
}

// A new file left by another run (a run killed before its rename) is that
// run's: a later run leaves it as it is.
TEST_F(TwoAreadropTest, AnotherRunsNewFileStays) {
  const ThreeDrives drives = MakeThreeDrives(6);
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", drives.board);
  box_.Put("work/FBOARDS.DAT.1.tmp", "another run's");
  const ToolRun run = RunTool(Drop("D"));
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(box_.Get("work/FBOARDS.DAT"), drives.without_d);
  EXPECT_EQ(box_.Get("work/FBOARDS.DAT.1.tmp"), "another run's");
  EXPECT_EQ(Work(),
            (std::set<std::string>{"FBOARDS.DAT", "FBOARDS.DAT.1.tmp"}));
}

// Two runs in one directory, one dropping D: and one E:, and one of them
// killed a little later each round (SIGKILL, or SIGTERM every third
// round): whatever the moment, FBOARDS.DAT is the older file or one run's
// whole output, never a mix; a run that ended by itself left no file of
// its own, a terminated one neither, and a killed one at most its own
// FBOARDS.DAT.<pid>.tmp. Nothing here depends on how fast a run is.
TEST_F(TwoAreadropTest, AKilledRunNeverMixesTheOutputs) {
  constexpr int kRounds = 24;
  const ThreeDrives drives = MakeThreeDrives(30000);
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", drives.board);
  const std::string older = BoardBytes({MakeBoard("Old", "OLD", "C:\\")});
  std::map<std::string, int> outputs;
  int left = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string what = "round " + std::to_string(round);
    fs::remove_all(box_.Path("work"));
    box_.Put("work/FBOARDS.DAT", older);
    RunningTool d = StartTool(Drop("D"));
    RunningTool e = StartTool(Drop("E"));
    const RunningTool& victim = round % 2 == 0 ? d : e;
    const int signal = round % 3 == 2 ? SIGTERM : SIGKILL;
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
    kill(victim.pid, signal);
    const ToolRun run_d = FinishTool(d);
    const ToolRun run_e = FinishTool(e);
    const ToolRun& killed = round % 2 == 0 ? run_d : run_e;
    const ToolRun& other = round % 2 == 0 ? run_e : run_d;
    EXPECT_EQ(other.status, 0) << what << ": " << other.console;
    EXPECT_TRUE(killed.status == 0 || killed.signal == signal)
        << what << ": " << killed.status;
    const std::string output = box_.Get("work/FBOARDS.DAT");
    const std::string which = output == older              ? "older"
                              : output == drives.without_d ? "D: dropped"
                              : output == drives.without_e ? "E: dropped"
                                                           : "a mix";
    EXPECT_NE(which, "a mix") << what << ": " << output.size() << " bytes";
    EXPECT_NE(which, "older") << what << ": the run that ended put nothing";
    ++outputs[which];
    std::set<std::string> want = {"FBOARDS.DAT"};
    const std::string own =
        "FBOARDS.DAT." + std::to_string(victim.pid) + ".tmp";
    if (killed.signal == SIGKILL && Work().count(own) > 0) {
      want.insert(own);
      ++left;
    }
    EXPECT_EQ(Work(), want) << what;
  }
  std::printf(
      "reliability: two areadrop in one directory, one killed in each of %d "
      "rounds: the output whole every time (D: dropped %d, E: dropped %d), "
      "never a mix; a killed run's own file left %d times\n",
      kRounds, outputs["D: dropped"], outputs["E: dropped"], left);
}

}  // namespace
}  // namespace dosrt
