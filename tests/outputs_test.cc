// The files the tools replace as processes: areajoin's board, discareas'
// -o FILE and areadrop's new FBOARDS.DAT. Only an ordinary file is
// replaced: a device, a FIFO or a directory there (or a link to one) ends
// the run with the report 5 naming it, and nothing is created.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <map>
#include <regex>
#include <set>
#include <string>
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

enum class Tool { kAreajoin, kDiscareas, kAreadrop };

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

}  // namespace
}  // namespace dosrt
