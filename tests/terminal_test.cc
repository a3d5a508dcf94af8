// The tools on a real terminal: each runs in a pane of a tmux server of the
// test's own, and the test reads the screen as tmux shows it, the screen
// cleared at start, the glyphs and the whole account; a Ctrl-C typed while
// discfeed is held at an operation ends it with "^C" and status 255. The
// pane's terminal does not echo control keys (stty -echoctl), so a "^C" on
// the screen is the tool's own. Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const char kBefore[] = "This line is on the screen before the tool.";

// The tmux program on PATH; empty when there is none.
std::string FindTmux() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / "tmux";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// A text as one word of a shell command.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The pane's lines, without their trailing blanks and without the empty
// lines at the bottom of the pane.
std::vector<std::string> Lines(const std::string& capture) {
  std::vector<std::string> lines;
  std::stringstream in(capture);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A tmux server of its own, with one pane that runs one tool.
class Pane {
 public:
  Pane(const std::string& tmux, const Sandbox& box)
      : tmux_(tmux), box_(box), socket_(box.Path("tmux.socket")) {}
  ~Pane() { Tmux({"kill-server"}); }

  // Starts the tool in a pane of 100 by 40 in `cwd` with `env`: the pane's
  // shell turns off the echo of control keys, leaves Ctrl-C to the tool,
  // writes a line, runs the tool and shows its exit status.
  void Run(const std::string& program, const std::vector<std::string>& args,
           const std::string& cwd,
           const std::map<std::string, std::string>& env) {
    std::string script = "stty -echoctl\ntrap '' INT\nprintf '%s\\n' " +
                         Quote(kBefore) + "\ncd " + Quote(box_.Path(cwd)) +
                         "\n";
    for (const auto& [key, value] : env) {
      script += "export " + key + "=" + Quote(value) + "\n";
    }
    script += Quote(program);
    for (const std::string& arg : args) script += " " + Quote(arg);
    script += "\necho \"[exit $?]\"\nexec sleep 60\n";
    box_.Put("pane.sh", script);
    ToolRun started = Tmux({"new-session", "-d", "-x", "100", "-y", "40",
                            "sh " + Quote(box_.Path("pane.sh"))});
    ASSERT_EQ(started.status, 0) << started.console;
  }

  std::string Capture() { return Tmux({"capture-pane", "-p"}).report; }

  // Waits until the pane shows `text`; returns the pane's lines then (or at
  // the end of the wait).
  std::vector<std::string> WaitFor(const std::string& text, int seconds = 40) {
    auto end = steady_clock::now() + std::chrono::seconds(seconds);
    std::string screen = Capture();
    while (screen.find(text) == std::string::npos &&
           steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(50));
      screen = Capture();
    }
    return Lines(screen);
  }

  void SendKeys(const std::string& keys) {
    ASSERT_EQ(Tmux({"send-keys", keys}).status, 0);
  }

 private:
  ToolRun Tmux(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"-u", "-f", "/dev/null", "-S", socket_.string()});
    return RunTool({tmux_, args, box_.root(), {{"TERM", "xterm-256color"}}});
  }

  std::string tmux_;
  const Sandbox& box_;
  fs::path socket_;
};

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    tmux_ = FindTmux();
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed";
    box_.MakeDir("work");
    box_.MakeDir("drop");
    box_.MakeDir("c/BBS/UP");
    box_.Put("c/BBS/DFILES/FBOARDS.DAT",
             BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")}));
    box_.Put("work/AREAS.CD", Crlf("D:\\GAMES\\ARCADE\nD:\\TEXT\n"));
    box_.Put("d/GAMES/ARCADE/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"
                                                "TETRIS.ZIP   Falling blocks\n"
                                                "README       Read me\n"));
    box_.Put("d/GAMES/ARCADE/PACMAN.ZIP", std::string(200, 'p'));
    box_.MakeDir("d/TEXT");  // on the disc, without a list
    box_.Put("d/GAMES/ARCADE/TETRIS.ZIP", "t");
    box_.Put("d/GAMES/ARCADE/README", "");
    env_ = {{"DOSDRIVE_C", box_.Path("c").string()},
            {"DOSDRIVE_D", box_.Path("d").string()},
            {"DOSTEST_DATE", "2024-03-15"}};
  }

  // Runs the tool in a pane until it ends; the pane's lines.
  std::vector<std::string> RunToEnd(const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::string& cwd = "work") {
    Pane pane(tmux_, box_);
    pane.Run(program, args, cwd, env_);
    return pane.WaitFor("[exit ");
  }

  // The board after areajoin has added the two areas of AREAS.CD.
  void JoinAreas() {
    ASSERT_EQ(
        RunTool({AREAJOIN_PATH, {"C:\\BBS\\DFILES"}, box_.Path("work"), env_})
            .status,
        0);
  }

  std::string tmux_;
  Sandbox box_;
  std::map<std::string, std::string> env_;
  const std::vector<std::string> discfeed_args_ = {
      "SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"};
};

TEST_F(TerminalTest, AreajoinClearsTheScreenAndShowsTheColourCodesAsGlyphs) {
  std::vector<std::string> lines = RunToEnd(AREAJOIN_PATH, {"C:\\BBS\\DFILES"});
  // The line written before the tool is gone: the screen was cleared, and
  // the account starts at the top.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Adding AREAS.CD to C:\\BBS\\DFILES\\FBOARDS.DAT.",
                       "Area name: ♥3CD ♥5GAMES ARCADEFilename : @FILES1",
                       " Path     : D:\\GAMES\\ARCADE\\",
                       "",
                       "Area name: ♥3CD ♥5TEXTFilename : @FILES2",
                       " Path     : D:\\TEXT\\",
                       "",
                       "The board before this run is kept as "
                       "C:\\BBS\\DFILES\\FBOARDS.BAK.",
                       "Done.",
                       "",
                       "[exit 0]",
                   }));
}

TEST_F(TerminalTest, DiscfeedShowsItsWholeAccount) {
  JoinAreas();
  std::vector<std::string> lines = RunToEnd(DISCFEED_PATH, discfeed_args_);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Adding FILES to FILES.DIR.",
                       "UPLOADS.dir",
                       "HD Dir C:\\BBS\\UP\\UPLOADS.dir",
                       "@FILES1.dir",
                       "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir",
                       "Opening D:\\GAMES\\ARCADE\\SFFILES.BBS",
                       "    Added PACMAN.ZIP",
                       "    Added TETRIS.ZIP",
                       "    Added README.",
                       "@FILES2.dir",
                       "CDROM Dir C:\\BBS\\DFILES\\FILES2.dir",
                       "Opening D:\\TEXT\\SFFILES.BBS",
                       "Added 3 entries to the 2 areas on drive D:; 0 listed "
                       "files were not found.",
                       "",
                       "Done.",
                       "",
                       "[exit 0]",
                   }));
}

TEST_F(TerminalTest, AreadropShowsItsWholeAccountWithGlyphs) {
  JoinAreas();
  std::vector<std::string> lines =
      RunToEnd(AREADROP_PATH, {"C:\\BBS\\DFILES", "e"}, "drop");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Updating C:\\BBS\\DFILES\\FBOARDS.DAT.",
                       "Checking C:\\BBS\\UP\\ for drive E:",
                       "Checking D:\\GAMES\\ARCADE\\ for drive E:",
                       "Checking D:\\TEXT\\ for drive E:",
                       "No area of the board is on drive E:.",
                       "",
                       "New FBOARDS.DAT contains :",
                       "Uploads in C:\\BBS\\UP\\",
                       "♥3CD ♥5GAMES ARCADE in D:\\GAMES\\ARCADE\\",
                       "♥3CD ♥5TEXT in D:\\TEXT\\",
                       "",
                       "Done. Now you must copy FBOARDS.DAT to "
                       "C:\\BBS\\DFILES\\",
                       "",
                       "[exit 1]",
                   }));
}

TEST_F(TerminalTest, CtrlCStopsAHeldDiscfeedWithStatus255) {
  JoinAreas();
  Pane pane(tmux_, box_);
  // On a terminal each line goes out as it ends, one console write each;
  // the 1st clears the screen. The lines of the entries added go out in
  // one write with the entries, when the area's listing is written: that
  // 8th console write waits for the key.
  env_["DOSTEST_HOLD_OP"] = "console";
  env_["DOSTEST_HOLD_AT"] = "8";
  env_["DOSTEST_HOLD_SECONDS"] = "30";
  pane.Run(DISCFEED_PATH, discfeed_args_, "work", env_);
  std::vector<std::string> held =
      pane.WaitFor("Opening D:\\GAMES\\ARCADE\\SFFILES.BBS");
  ASSERT_FALSE(held.empty());
  ASSERT_EQ(held.back(), "Opening D:\\GAMES\\ARCADE\\SFFILES.BBS");
  std::this_thread::sleep_for(milliseconds(200));
  pane.SendKeys("C-c");
  // The held lines go out; the run ends at the next line, after its text,
  // with "^C" and the line that says to run it again, and nothing after
  // them.
  EXPECT_EQ(pane.WaitFor("[exit "),
            (std::vector<std::string>{
                "Adding FILES to FILES.DIR.",
                "UPLOADS.dir",
                "HD Dir C:\\BBS\\UP\\UPLOADS.dir",
                "@FILES1.dir",
                "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir",
                "Opening D:\\GAMES\\ARCADE\\SFFILES.BBS",
                "    Added PACMAN.ZIP",
                "    Added TETRIS.ZIP",
                "    Added README.",
                "@FILES2.dir",
                "^C",
                "Stopped; run discfeed again to finish the listings.",
                "[exit 255]",
            }));
  // The first area is complete, its count set; the second's listing was
  // not reached.
  const std::string listing = box_.Get("c/BBS/DFILES/FILES1.DIR");
  ASSERT_EQ(listing.size(), 4u * 147);
  EXPECT_EQ(listing.substr(95, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(listing.substr(147, 13), "\x0cPACMAN  .ZIP");
  EXPECT_EQ(listing.substr(2 * 147, 13), "\x0cTETRIS  .ZIP");
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES2.DIR"));
}

}  // namespace

}  // namespace dosrt
