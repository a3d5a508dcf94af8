// What the tools leave when a run is cut off or shares its board. Runs of
// areajoin and discfeed are killed at random moments (SIGKILL, SIGHUP,
// SIGTERM); runs meet a file-size limit; two runs of any two tools start
// together on one board; and areajoin's replacement of the board keeps the
// board's mode, owner and links. Each test asserts what holds after any
// interleaving of the runs and the signals, never one timing, and prints its
// figures ("reliability: ...") for the test log. The random moments come
// from a seed each test prints; RELIABILITY_SEED gives a test that seed
// again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/text_file.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
// A file tree as bytes: each file's path under a root, '/'-separated.
using Files = std::map<std::string, std::string>;

constexpr int kBoardSize = 132;
constexpr int kListingSize = 147;
constexpr int kCountOffset = 95;  // the header's entry count, low byte first
constexpr char kDate[] = "2024-03-15";
constexpr char kDataDir[] = "C:\\BBS\\DFILES";
constexpr char kBoardPath[] = "c/BBS/DFILES/FBOARDS.DAT";
constexpr char kTempPath[] = "c/BBS/DFILES/FBOARDS.$$$";
constexpr char kBackupPath[] = "c/BBS/DFILES/FBOARDS.BAK";
const std::string kWaitingLine =
    "Waiting for another run to finish with C:\\BBS\\DFILES\\FBOARDS.DAT..."
    "\r\n";
// The colour codes areajoin puts in front of the areas it adds.
const std::string kPrefix = std::string("\x03") + "3CD " + "\x03" + "5";

// ---------------------------------------------------------------------------
// Files, trees and screens.

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The regular files below `root` (none when it is missing).
Files Snapshot(const fs::path& root) {
  Files files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), root).generic_string()] =
        ReadBytes(entry.path());
  }
  return files;
}

// Makes the files below `root` exactly `files`; directories stay.
void Restore(const fs::path& root, const Files& files) {
  for (const auto& [path, bytes] : Snapshot(root)) {
    if (files.count(path) == 0) fs::remove(root / path);
  }
  for (const auto& [path, bytes] : files) WriteBytes(root / path, bytes);
}

// What differs between two trees, for a failure message; empty when equal.
std::string Differences(const Files& want, const Files& got) {
  std::string out;
  for (const auto& [path, bytes] : want) {
    auto it = got.find(path);
    if (it == got.end()) {
      out += " " + path + " missing;";
    } else if (it->second != bytes) {
      out += " " + path + " differs (" + std::to_string(it->second.size()) +
             " bytes, want " + std::to_string(bytes.size()) + ");";
    }
  }
  for (const auto& [path, bytes] : got) {
    if (want.count(path) == 0) out += " " + path + " should not be there;";
  }
  return out;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsListing(const std::string& path) { return EndsWith(path, ".DIR"); }

int HeaderCount(const std::string& listing) {
  return static_cast<unsigned char>(listing[kCountOffset]) |
         static_cast<unsigned char>(listing[kCountOffset + 1]) << 8;
}

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case SIGKILL:
      return "SIGKILL";
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
  }
  return std::to_string(signal_number);
}

// The random moments of a test: from RELIABILITY_SEED when it is set, else
// new for each run. The seed is printed so that a failure can be looked at
// again with the same moments (as far as the machine's timing allows).
std::mt19937 SeededRandom(const char* test) {
  uint32_t seed = 0;
  if (const char* text = std::getenv("RELIABILITY_SEED")) {
    seed = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  } else {
    seed = std::random_device{}();
  }
  std::printf("reliability: %s: seed %u\n", test, seed);
  std::fflush(stdout);
  return std::mt19937(seed);
}

// ---------------------------------------------------------------------------
// The tools' runs.

std::map<std::string, std::string> DriveEnv(const Sandbox& box) {
  return {{"DOSDRIVE_C", box.Path("c").string()},
          {"DOSDRIVE_D", box.Path("d").string()},
          {"DOSTEST_DATE", kDate}};
}

ToolCall AreajoinCall(const Sandbox& box, const std::string& work) {
  return {AREAJOIN_PATH, {kDataDir}, box.Path(work), DriveEnv(box)};
}

ToolCall DiscfeedCall(const Sandbox& box, const std::string& list,
                      const std::string& work) {
  return {DISCFEED_PATH,
          {list, "Sam", "Sysop", "D", kDataDir, "0"},
          box.Path(work),
          DriveEnv(box)};
}

ToolCall AreadropCall(const Sandbox& box, const std::string& work) {
  return {AREADROP_PATH, {kDataDir, "D"}, box.Path(work), DriveEnv(box)};
}

// A tool running in the background. Should the test stop early, the run is
// killed and reaped, so that no run outlives its test.
class Background {
 public:
  explicit Background(const ToolCall& call) : running_(StartTool(call)) {}
  ~Background() {
    if (finished_) return;
    kill(running_.pid, SIGKILL);
    FinishTool(running_);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  int pid() const { return running_.pid; }
  // True once the process has ended (it is not reaped yet).
  bool Ended() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(running_.pid), &info,
                  WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == running_.pid;
  }
  ToolRun Finish() {
    finished_ = true;
    return FinishTool(running_);
  }

 private:
  RunningTool running_;
  bool finished_ = false;
};

// True once the process sleeps in nanosleep, as a run held by the seam
// does and a run that waits for the board's lock does between its tries;
// false when it ends first or `limit` passes.
bool WaitUntilSleeping(const Background& tool, milliseconds limit) {
  const std::string proc = "/proc/" + std::to_string(tool.pid());
  const auto give_up = Clock::now() + limit;
  while (Clock::now() < give_up) {
    if (tool.Ended()) return false;
    std::ifstream syscall_file(proc + "/syscall");
    long number = -1;
    if (syscall_file >> number) {
      if (number == SYS_clock_nanosleep || number == SYS_nanosleep) {
        return true;
      }
    } else {
      std::ifstream wchan_file(proc + "/wchan");
      std::string wchan;
      if (wchan_file >> wchan && wchan.find("nanosleep") != std::string::npos) {
        return true;
      }
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

// True once the process waits in ppoll, as a run does that waits for a
// pipe, a FIFO or a terminal; false when it ends first or `limit` passes.
bool WaitUntilPolling(const Background& tool, milliseconds limit) {
  const std::string proc = "/proc/" + std::to_string(tool.pid());
  const auto give_up = Clock::now() + limit;
  while (Clock::now() < give_up) {
    if (tool.Ended()) return false;
    std::ifstream syscall_file(proc + "/syscall");
    long number = -1;
    if (syscall_file >> number) {
      if (number == SYS_ppoll) return true;
    } else {
      std::ifstream wchan_file(proc + "/wchan");
      std::string wchan;
      if (wchan_file >> wchan && wchan.find("poll") != std::string::npos) {
        return true;
      }
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

// True while a run holds a lock on the board's data directory.
bool BoardLocked(const Sandbox& box) {
  int fd = open(box.Path("c/BBS/DFILES").c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // and with it the lock, when this probe got it
  return locked;
}

// The call, held by the seam at its first open, which comes right after it
// took the board's lock; the hold lasts a second.
ToolCall HeldAtFirstOpen(ToolCall call) {
  call.env["DOSTEST_HOLD_OP"] = "open";
  call.env["DOSTEST_HOLD_AT"] = "1";
  call.env["DOSTEST_HOLD_SECONDS"] = "1";
  return call;
}

// Starts `held` (from HeldAtFirstOpen) after `reset`, and once the seam
// holds it, stops it (SIGSTOP): it then keeps the board's lock however long
// the next run takes to start, until it is sent SIGCONT. Should the run get
// past its hold and end before it is stopped (a machine busier than the
// hold is long), it starts again, three times at most.
void StartHoldingTheLock(const Sandbox& box, const std::function<void()>& reset,
                         const ToolCall& held,
                         std::unique_ptr<Background>* out) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    reset();
    *out = std::make_unique<Background>(held);
    Background& first = **out;
    if (WaitUntilSleeping(first, milliseconds(10000)) &&
        kill(first.pid(), SIGSTOP) == 0 && BoardLocked(box)) {
      return;
    }
    kill(first.pid(), SIGCONT);
    first.Finish();
  }
  FAIL() << "the seam did not hold the run with the board's lock taken";
}

// The screen with the waiting line taken out. The line may come at most
// once, and only right after the tool's first line; `*waited` tells
// whether it was there, `*problem` what was wrong.
std::string WithoutWaitingLine(const std::string& screen, bool* waited,
                               std::string* problem) {
  *waited = false;
  const size_t at = screen.find(kWaitingLine);
  if (at == std::string::npos) return screen;
  *waited = true;
  std::string rest = screen;
  rest.erase(at, kWaitingLine.size());
  if (rest.find(kWaitingLine) != std::string::npos) {
    *problem += " the waiting line comes twice;";
  }
  const size_t first_line_end = screen.find("\r\n");
  if (first_line_end == std::string::npos || at != first_line_end + 2) {
    *problem += " the waiting line is not right after the first line;";
  }
  return rest;
}

// ---------------------------------------------------------------------------
// Fixtures.

// The listing name areajoin gives number n: "@FILES1", "@FILE100", ...
std::string DiscListName(int n) {
  const std::string digits = std::to_string(n);
  return "@" + std::string("FILES").substr(0, 7 - digits.size()) + digits;
}

// A board of `areas` areas as a sysop's board holds them: hard-disk areas
// and, every third, a disc area of an earlier disc, each with bytes past
// the fields the tools read.
std::string OldBoard(int areas) {
  std::vector<BoardRecord> records;
  for (int i = 0; i < areas; ++i) {
    const std::string n = std::to_string(i + 1);
    if (i % 3 == 0) {
      records.push_back(MakeBoard(kPrefix + "OLD A" + n,
                                  DiscListName(i / 3 + 1),
                                  "D:\\OLD\\A" + n + "\\", true));
    } else {
      records.push_back(
          MakeBoard("Area " + n, "AREA" + n, "C:\\BBS\\A" + n + "\\", true));
    }
  }
  return BoardBytes(records);
}

// AREAS.CD of `lines` lines naming disc directories under D:\<top>\, with
// now and then a path too long to add, and one empty line (an area with
// the path \).
std::string AreasCd(int lines, const std::string& top) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i % 997 == 500) {
      text += "   \r\n";
    } else if (i == lines / 2) {
      text += "\r\n";
    } else {
      text += "D:\\" + top + "\\D" + std::to_string(i) + "\r\n";
    }
  }
  return text;
}

// The number of areas areajoin adds for AreasCd(lines, ...): its blank
// lines add none.
int AreasAdded(int lines) {
  int added = 0;
  for (int i = 0; i < lines; ++i) {
    added += i % 997 == 500 || i == lines / 2 ? 0 : 1;
  }
  return added;
}

// A disc list of `lines` lines: mostly names that find a file (each
// "ABCDEFGH" and four digits is an entry of its own, found as ABCDEFGH by
// the 8.3 rules), with separators, notes and names not on the disc among
// them. `step` spaces the numbers, so that two lists share some names.
std::string DiscList(int lines, const std::string& word, int step = 1) {
  std::string text = "PACMAN.ZIP   Eat the dots\r\nREADME       Read me\r\n";
  char line[96];
  for (int i = 0; i < lines; ++i) {
    switch (i % 8) {
      case 0:
        text += " ----------------------------------------\r\n";
        break;
      case 3:
        std::snprintf(line, sizeof line, "NOTHERE%04d.ZIP  Not on the disc\r\n",
                      i % 10000);
        text += line;
        break;
      case 5:
        text += "--> more on the next disc\r\n";
        break;
      default:
        std::snprintf(line, sizeof line, "ABCDEFGH%04d  %s %d\r\n",
                      (i * step) % 10000, word.c_str(), i);
        text += line;
    }
  }
  return text;
}

// The disc: `dirs` directories D:\CD\DIR0 ... with the files the lists
// name, and each list that `lists` holds (name and text) in every one.
void PutDisc(const Sandbox& box, int dirs,
             const std::map<std::string, std::string>& lists) {
  for (int k = 0; k < dirs; ++k) {
    const std::string dir = "d/CD/DIR" + std::to_string(k) + "/";
    box.Put(dir + "ABCDEFGH", std::string(100 * k + 1, 'x'));
    box.Put(dir + "PACMAN.ZIP", std::string(1000, 'p'));
    box.Put(dir + "README", "");
    for (const auto& [name, text] : lists) box.Put(dir + name, text);
  }
}

// A board of `disc_areas` disc areas spread over the disc's `dirs`
// directories, with two hard-disk areas (whose listings are kept in their
// own directories) among them; `listings`, when given, gets each area's
// listing file under C:, in the board's order.
std::string DiscBoard(int disc_areas, int dirs,
                      std::vector<std::string>* listings = nullptr) {
  std::vector<BoardRecord> records;
  std::vector<std::string> files;
  for (int i = 0; i < disc_areas; ++i) {
    if (i == 1) {
      records.push_back(MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\", true));
      files.push_back("BBS/UP/UPLOADS.DIR");
    }
    if (i == disc_areas / 2) {
      records.push_back(MakeBoard("News", "NEWS", "C:\\BBS\\NEWS\\", true));
      files.push_back("BBS/NEWS/NEWS.DIR");
    }
    const std::string dir = std::to_string(i % dirs);
    records.push_back(MakeBoard(
        kPrefix + "CD DIR" + dir, DiscListName(i + 1),
        (i % 5 == 4 ? "d:\\cd\\dir" : "D:\\CD\\DIR") + dir + "\\", true));
    files.push_back("BBS/DFILES/" + DiscListName(i + 1).substr(1) + ".DIR");
  }
  if (listings != nullptr) *listings = files;
  return BoardBytes(records);
}

// How many areas' listing lines ("CDROM Dir ..." or "HD Dir ...") a
// discfeed screen shows.
int AreasReached(const std::string& screen) {
  int reached = 0;
  for (size_t at = 0; (at = screen.find(" Dir ", at)) != std::string::npos;
       ++at) {
    ++reached;
  }
  return reached;
}

// ---------------------------------------------------------------------------
// Runs killed at random moments.

constexpr int kSignals[] = {SIGKILL, SIGHUP, SIGTERM};

// What the kills of one tool came to.
struct KillFigures {
  std::map<int, int> sent;       // kills sent, by signal
  std::map<int, int> cut;        // runs the signal ended (the rest had ended)
  int torn = 0;                  // boards or listings left torn
  std::map<int, int> left_old;   // areajoin: the old board left, by signal
  std::map<int, int> stale;      // areajoin: FBOARDS.$$$ left, by signal
  std::map<int, int> backed_up;  // areajoin: the old board kept, by signal
  int pieces = 0;                // discfeed: a listing ending in a piece
  int counted = 0;               // discfeed: stopped, its count stored
  int reruns = 0;                // clean runs afterwards as a clean run
};

std::string BySignal(const std::map<int, int>& counts) {
  std::string out;
  for (int signal_number : kSignals) {
    auto it = counts.find(signal_number);
    out += (out.empty() ? "" : ", ") + SignalName(signal_number) + " " +
           std::to_string(it == counts.end() ? 0 : it->second);
  }
  return out;
}

// Kills a run of `call` with `signal_number` after `delay`.
ToolRun KillAfter(const ToolCall& call, int signal_number, microseconds delay) {
  Background tool(call);
  std::this_thread::sleep_for(delay);
  EXPECT_EQ(kill(tool.pid(), signal_number), 0);
  return tool.Finish();
}

// Kills per signal: areajoin's runs are short, discfeed's longer.
constexpr int kAreajoinKillsPerSignal = 10;
constexpr int kDiscfeedKillsPerSignal = 8;

// How big the killed areajoin runs are: a board of a few thousand areas,
// AREAS.CD of 5,000 lines.
constexpr int kOldAreas = 3000;
constexpr int kNewLines = 5000;

// areajoin killed at random moments. Whatever the moment and the signal,
// the board is byte for byte the old one or the finished one. After a
// hang-up or a termination the run is ended by that signal (or ends with 0
// when it had finished before the signal came), no FBOARDS.$$$ is left, and
// the board is the finished one exactly when the screen got to "Done.":
// the signal ends the run at its next record, line or console write, the
// rename comes right before "Done.", and a run cut off before it removes
// its new board. A SIGKILL may leave FBOARDS.$$$ behind; the next run
// removes it and makes its own. That next run adds each area once: all of
// them to the old board, none to the finished one.
TEST(KillTest, AreajoinLeavesTheOldBoardOrTheFinishedOne) {
  std::mt19937 random = SeededRandom("kills of areajoin");
  Sandbox box;
  const std::string old_board = OldBoard(kOldAreas);
  box.Put("work/AREAS.CD", AreasCd(kNewLines, "NEW"));
  const fs::path board = box.Path(kBoardPath);
  const fs::path temp = box.Path(kTempPath);
  const fs::path backup = box.Path(kBackupPath);
  // The backup an earlier run left: a smaller board.
  const std::string earlier = old_board.substr(0, 10 * kBoardSize);
  const ToolCall call = AreajoinCall(box, "work");

  // The two boards a killed run may leave; a clean run makes `finished` of
  // each. The shorter of two clean runs from the old board is the span the
  // kills are spread over.
  auto span = Clock::duration::max();
  ToolRun clean;
  for (int i = 0; i < 2; ++i) {
    WriteBytes(board, old_board);
    const auto started = Clock::now();
    clean = RunTool(call);
    span = std::min(span, Clock::now() - started);
    ASSERT_EQ(clean.status, 0) << clean.report;
  }
  const std::string finished = ReadBytes(board);
  const size_t added = static_cast<size_t>(AreasAdded(kNewLines));
  ASSERT_EQ(finished.size(), old_board.size() + added * kBoardSize);
  ASSERT_TRUE(StartsWith(finished, old_board));
  const ToolRun clean_again = RunTool(call);
  ASSERT_EQ(clean_again.status, 0) << clean_again.report;
  ASSERT_EQ(ReadBytes(board), finished);
  ASSERT_FALSE(fs::exists(temp));
  const auto span_us = std::chrono::duration_cast<microseconds>(span).count();
  // A tenth past the span: a kill after the end must hold too.
  std::uniform_int_distribution<long> delays(0, span_us * 11 / 10);

  KillFigures figures;
  for (int round = 0; round < kAreajoinKillsPerSignal; ++round) {
    for (int signal_number : kSignals) {
      WriteBytes(board, old_board);
      WriteBytes(backup, earlier);
      fs::remove(temp);
      const long delay = delays(random);
      const ToolRun run = KillAfter(call, signal_number, microseconds(delay));
      const std::string what = SignalName(signal_number) + " after " +
                               std::to_string(delay) + " us: ";
      ++figures.sent[signal_number];
      const std::string left = ReadBytes(board);
      const bool is_old = left == old_board;
      const bool is_finished = left == finished;
      if (!is_old && !is_finished) {
        ++figures.torn;
        ADD_FAILURE() << what << "the board is torn (" << left.size()
                      << " bytes)";
      }
      if (is_old) ++figures.left_old[signal_number];
      // The backup is whole at every moment: the earlier one, or the board
      // this run replaces, kept before the new board is put in place.
      const std::string kept = ReadBytes(backup);
      EXPECT_TRUE(kept == earlier || kept == old_board)
          << what << "the backup is torn (" << kept.size() << " bytes)";
      if (is_finished) {
        EXPECT_TRUE(kept == old_board) << what;
      }
      if (kept == old_board) ++figures.backed_up[signal_number];
      // What a kill leaves of the backup's making: a link to the old board.
      for (const auto& entry : fs::directory_iterator(backup.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("FBOARDS.BAK.") && name.ends_with(".tmp")) {
          EXPECT_EQ(signal_number, SIGKILL) << what << name << " is left";
          EXPECT_EQ(ReadBytes(entry.path()), old_board) << what;
          fs::remove(entry.path());
        }
      }
      EXPECT_EQ(run.report, "") << what;
      EXPECT_TRUE(StartsWith(clean.console, run.console))
          << what << "the screen is not the start of a clean run's";
      if (run.status == 0) {
        EXPECT_TRUE(is_finished) << what;
        EXPECT_EQ(run.console, clean.console) << what;
        EXPECT_FALSE(fs::exists(temp)) << what;
      } else {
        ++figures.cut[signal_number];
        EXPECT_EQ(run.status, 128 + signal_number) << what;
        EXPECT_EQ(run.signal, signal_number) << what;
        if (signal_number != SIGKILL) {
          const bool done = run.console.find("Done.\r\n") != std::string::npos;
          EXPECT_EQ(is_finished, done)
              << what
              << "the board must be the finished one exactly when "
                 "the run got to Done.";
          EXPECT_FALSE(fs::exists(temp)) << what << "FBOARDS.$$$ is left";
          // A run cut off before its board was replaced kept no backup.
          if (!is_finished) {
            EXPECT_TRUE(kept == earlier) << what;
          }
        }
      }
      if (fs::exists(temp)) ++figures.stale[signal_number];

      // A clean run afterwards: each area added once to the board left.
      const ToolRun rerun = RunTool(call);
      EXPECT_EQ(rerun.status, 0) << what << rerun.report;
      EXPECT_EQ(rerun.console,
                is_finished ? clean_again.console : clean.console)
          << what;
      const bool rerun_right = ReadBytes(board) == finished;
      EXPECT_TRUE(rerun_right) << what << "the run afterwards";
      EXPECT_FALSE(fs::exists(temp)) << what << "FBOARDS.$$$ after the rerun";
      if (rerun_right && rerun.status == 0) ++figures.reruns;
    }
  }
  int sent = 0;
  for (const auto& [signal_number, count] : figures.sent) sent += count;
  std::printf(
      "reliability: areajoin killed %d times in a run of %ld ms (%d old "
      "areas, %zu added): %s; ended by the signal: %s; boards torn: %d; "
      "the old board left: %s; stale FBOARDS.$$$ left: %s, none after the "
      "next run; the old board kept as FBOARDS.BAK: %s; next runs as a "
      "clean one: %d of %d\n",
      sent, static_cast<long>(span_us / 1000), kOldAreas, added,
      BySignal(figures.sent).c_str(), BySignal(figures.cut).c_str(),
      figures.torn, BySignal(figures.left_old).c_str(),
      BySignal(figures.stale).c_str(), BySignal(figures.backed_up).c_str(),
      figures.reruns, sent);
  std::fflush(stdout);
}

// areajoin killed (SIGKILL) while held at each step of keeping the board
// it replaces and of putting the new one in place: the board is the old
// one or the finished one, and FBOARDS.BAK the earlier backup or the old
// board, whole, at every step; a link left under its temporary name holds
// the old board. The next run finishes the work and keeps the board it
// replaced.
TEST(KillTest, AreajoinKilledAtEachStepOfItsBackup) {
  struct Step {
    const char* op;  // the operation held before it is carried out
    const char* at;
    bool finished;   // the new board is in place
    bool kept;       // the old board is the backup
    bool left_link;  // the link to it is left under its temporary name
  };
  const Step steps[] = {
      {"backup", "1", false, false, false},  // the link
      {"backup", "2", false, false, true},   // its rename over the backup
      {"rename", "1", false, true, false},   // the new board's rename
      {"syncdir", "1", true, true, false},   // its directory written out
      {"console", "1", true, true, false},   // the screen at the end
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.op) + " " + step.at);
    Sandbox box;
    const std::string old_board = OldBoard(40);
    const std::string earlier = old_board.substr(0, 5 * kBoardSize);
    box.Put(kBoardPath, old_board);
    box.Put(kBackupPath, earlier);
    box.Put("work/AREAS.CD", AreasCd(10, "BAK"));
    ToolCall call = AreajoinCall(box, "work");
    call.env["DOSTEST_HOLD_OP"] = step.op;
    call.env["DOSTEST_HOLD_AT"] = step.at;
    call.env["DOSTEST_HOLD_SECONDS"] = "30";
    Background tool(call);
    ASSERT_TRUE(WaitUntilSleeping(tool, milliseconds(20000)));
    ASSERT_EQ(kill(tool.pid(), SIGKILL), 0);
    const ToolRun run = tool.Finish();
    EXPECT_EQ(run.signal, SIGKILL);
    const std::string board = ReadBytes(box.Path(kBoardPath));
    EXPECT_EQ(board.size() > old_board.size(), step.finished);
    if (!step.finished) {
      EXPECT_TRUE(board == old_board);
    }
    EXPECT_TRUE(ReadBytes(box.Path(kBackupPath)) ==
                (step.kept ? old_board : earlier));
    int links = 0;
    for (const auto& entry :
         fs::directory_iterator(box.Path(kBackupPath).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("FBOARDS.BAK.") && name.ends_with(".tmp")) {
        EXPECT_TRUE(ReadBytes(entry.path()) == old_board) << name;
        ++links;
      }
    }
    EXPECT_EQ(links, step.left_link ? 1 : 0);

    const ToolRun rerun = RunTool(AreajoinCall(box, "work"));
    EXPECT_EQ(rerun.status, 0) << rerun.report;
    const std::string finished = ReadBytes(box.Path(kBoardPath));
    EXPECT_EQ(finished.size(), old_board.size() + AreasAdded(10) * kBoardSize);
    // A rerun after the board was in place adds nothing and leaves the
    // backup; one before it replaces the old board and keeps it: the old
    // board either way.
    EXPECT_TRUE(ReadBytes(box.Path(kBackupPath)) == old_board);
  }
}

// How big the killed discfeed runs are: dozens of disc areas over six disc
// directories, each list over a thousand lines long.
constexpr int kDiscDirs = 6;
constexpr int kDiscAreas = 24;
constexpr int kListLines = 1200;

// The line a discfeed stopped by a signal after its first line ends with.
const std::string kStoppedLine =
    "Stopped; run discfeed again to finish the listings.\r\n";

// True when a listing may be what a run cut off at some moment leaves:
// untouched (`before`, absent when `had_before` is false), or, once the
// run has reached it, its header as before (all zero for a new listing),
// as the clean run leaves it, or (a run that stored the count as it
// stopped) as before with the count of the entries it holds; and its
// entries the first ones of the clean run's (`clean`), possibly followed
// by a piece of the next.
bool ListingCouldBeLeft(const std::string& now, bool had_before,
                        const std::string& before, const std::string& clean) {
  if (had_before && now == before) return true;
  if (now.size() > clean.size()) return false;
  const std::string old_header = had_before ? before.substr(0, kListingSize)
                                            : std::string(kListingSize, '\0');
  const std::string header = now.substr(0, kListingSize);
  std::string counted = old_header;
  const int entries = static_cast<int>(now.size() / kListingSize) - 1;
  counted[kCountOffset] = static_cast<char>(entries & 0xFF);
  counted[kCountOffset + 1] = static_cast<char>((entries >> 8) & 0xFF);
  if (!StartsWith(old_header, header) && !StartsWith(clean, header) &&
      !(entries >= 0 && header == counted)) {
    return false;
  }
  return now.size() <= kListingSize ||
         clean.compare(kListingSize, now.size() - kListingSize, now,
                       kListingSize, std::string::npos) == 0;
}

// discfeed killed at random moments. The board is never changed; every
// listing is as before, or holds the entries of a clean run up to the
// moment, and the listing of every area before the last one the screen
// shows is complete. After a hang-up or a termination every listing holds
// whole records only, since the held records are written out whole before
// the run ends, and its count is that of its entries: the run stores the
// count of the listing it was filling, and its screen then ends with the
// line that says to run it again (unless the signal came before its first
// line). A SIGKILL leaves the count of the listing it was filling to the
// next run, and when it lands inside a write, maybe a piece of a record at
// the listing's end; that is counted.
// Then one clean run makes every listing byte for byte what a clean run
// without the kill makes: the killed run put its entries in the list's
// order, and the rerun adds the rest in the same order after them.
TEST(KillTest, DiscfeedLeavesWholeListingsAndARunAfterwardsCompletesThem) {
  std::mt19937 random = SeededRandom("kills of discfeed");
  Sandbox box;
  std::vector<std::string> area_listings;
  box.Put(kBoardPath, DiscBoard(kDiscAreas, kDiscDirs, &area_listings));
  box.MakeDir("c/BBS/UP");
  box.MakeDir("c/BBS/NEWS");
  box.MakeDir("work");
  const ToolCall call = DiscfeedCall(box, "SFFILES.BBS", "work");
  // The board as an earlier disc left it: every listing made from shorter
  // lists, those of the last areas not made yet.
  PutDisc(box, kDiscDirs, {{"SFFILES.BBS", DiscList(kListLines / 8, "Old")}});
  ASSERT_EQ(RunTool(call).status, 0);
  for (int n = kDiscAreas - 4; n <= kDiscAreas; ++n) {
    fs::remove(box.Path("c/BBS/DFILES/FILES" + std::to_string(n) + ".DIR"));
  }
  PutDisc(box, kDiscDirs, {{"SFFILES.BBS", DiscList(kListLines, "Entry")}});
  const Files before = Snapshot(box.Path("c"));

  auto started = Clock::now();
  const ToolRun clean = RunTool(call);
  const auto span = Clock::now() - started;
  ASSERT_EQ(clean.status, 0) << clean.report;
  const Files clean_files = Snapshot(box.Path("c"));
  int listings = 0;
  for (const auto& [path, bytes] : clean_files) {
    if (!IsListing(path)) continue;
    ++listings;
    ASSERT_EQ(bytes.size() % kListingSize, 0u) << path;
    ASSERT_EQ(HeaderCount(bytes),
              static_cast<int>(bytes.size() / kListingSize) - 1)
        << path;
  }
  ASSERT_EQ(listings, kDiscAreas + 2);
  ASSERT_EQ(AreasReached(clean.console), kDiscAreas + 2);
  const auto span_us = std::chrono::duration_cast<microseconds>(span).count();
  std::uniform_int_distribution<long> delays(0, span_us * 11 / 10);

  KillFigures figures;
  int listings_checked = 0;
  for (int round = 0; round < kDiscfeedKillsPerSignal; ++round) {
    for (int signal_number : kSignals) {
      Restore(box.Path("c"), before);
      const long delay = delays(random);
      const ToolRun run = KillAfter(call, signal_number, microseconds(delay));
      const std::string what = SignalName(signal_number) + " after " +
                               std::to_string(delay) + " us: ";
      ++figures.sent[signal_number];
      EXPECT_EQ(run.report, "") << what;
      std::string screen = run.console;
      const bool stopped = EndsWith(screen, kStoppedLine);
      if (stopped) screen.resize(screen.size() - kStoppedLine.size());
      EXPECT_TRUE(StartsWith(clean.console, screen))
          << what << "the screen is not the start of a clean run's";
      if (run.status == 0) {
        EXPECT_EQ(run.console, clean.console) << what;
      } else {
        ++figures.cut[signal_number];
        EXPECT_EQ(run.status, 128 + signal_number) << what;
        EXPECT_EQ(run.signal, signal_number) << what;
        if (signal_number == SIGKILL) {
          EXPECT_FALSE(stopped) << what;
        } else {
          const bool past_first_line =
              screen.find("\r\n") != std::string::npos &&
              screen.find("\r\n") + 2 < screen.size();
          if (past_first_line) {
            EXPECT_TRUE(stopped) << what << run.console;
          }
          if (stopped) ++figures.counted;
        }
      }
      const Files left = Snapshot(box.Path("c"));
      for (const auto& [path, bytes] : left) {
        auto clean_it = clean_files.find(path);
        if (clean_it == clean_files.end()) {
          ADD_FAILURE() << what << path << " should not be there";
          continue;
        }
        auto before_it = before.find(path);
        const bool had_before = before_it != before.end();
        if (!IsListing(path)) {
          EXPECT_TRUE(had_before && bytes == before_it->second)
              << what << path << " changed";
          continue;
        }
        ++listings_checked;
        EXPECT_TRUE(ListingCouldBeLeft(bytes, had_before,
                                       had_before ? before_it->second : "",
                                       clean_it->second))
            << what << path << " (" << bytes.size() << " bytes)";
        if (signal_number != SIGKILL && bytes.size() >= kListingSize) {
          EXPECT_EQ(HeaderCount(bytes),
                    static_cast<int>(bytes.size() / kListingSize) - 1)
              << what << path << ": its count is not that of its entries";
        }
        if (bytes.size() % kListingSize != 0) {
          if (signal_number == SIGKILL) {
            ++figures.pieces;
          } else {
            ++figures.torn;
            ADD_FAILURE() << what << path << " ends in a piece of a record";
          }
        }
      }
      if (run.status == 0) {
        EXPECT_EQ(Differences(clean_files, left), "") << what;
      }
      const int reached = AreasReached(run.console);
      for (int i = 0; i + 1 < reached; ++i) {
        auto it = left.find(area_listings[i]);
        EXPECT_TRUE(it != left.end() &&
                    it->second == clean_files.at(area_listings[i]))
            << what << area_listings[i] << " is not complete, though the "
            << "screen shows " << reached << " areas reached";
      }

      const ToolRun rerun = RunTool(call);
      EXPECT_EQ(rerun.status, 0) << what << rerun.report;
      const std::string differences =
          Differences(clean_files, Snapshot(box.Path("c")));
      EXPECT_EQ(differences, "") << what << "the run afterwards";
      if (differences.empty() && rerun.status == 0) ++figures.reruns;
    }
  }
  int sent = 0;
  for (const auto& [signal_number, count] : figures.sent) sent += count;
  std::printf(
      "reliability: discfeed killed %d times in a run of %ld ms (%d areas, "
      "lists of %d lines): %s; ended by the signal: %s; stopped with the "
      "count stored: %d; listings checked: %d, torn: %d; ending in a piece "
      "of a record after SIGKILL: %d; next runs as a clean one: %d of %d\n",
      sent, static_cast<long>(span_us / 1000), kDiscAreas + 2, kListLines,
      BySignal(figures.sent).c_str(), BySignal(figures.cut).c_str(),
      figures.counted, listings_checked, figures.torn, figures.pieces,
      figures.reruns, sent);
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// File-size limits. SIGXFSZ is ignored, so a write past RLIMIT_FSIZE fails
// (EFBIG) and the run ends with the report for error 101, the file cut back
// to its last whole record; the tool's console file stays below the limit.

const std::regex kAreajoinWriteReport(
    "Runtime error 101 at 0001:[0-9A-F]{4}\\.\r\n");
const std::regex kDiscfeedWriteReport(
    "Runtime error 101 at 0002:[0-9A-F]{4}\\.\r\n");

struct LimitCase {
  const char* what;
  int64_t limit;  // in bytes
};

// areajoin under a file-size limit: the new board (FBOARDS.$$$) meets it.
// Met while the old records are copied into it, the board stays as it was;
// met among the new records, the board is the old one and the new records
// that were written whole, and the screen shows those, no more. Never a
// piece of a record, never a FBOARDS.$$$ left, and a clean run afterwards
// adds the areas the board left lacks, making the finished board.
TEST(FileSizeLimitTest, AreajoinStopsWith101AndAWholeBoard) {
  constexpr int kOld = 1000;
  constexpr int kLines = 200;
  const LimitCase cases[] = {
      {"inside an old record", 100000},
      {"at the old records' end", kOld * kBoardSize},
      {"inside a new record", 145000},
      {"at a new record's end", 1140 * kBoardSize},
  };
  Sandbox box;
  const std::string old_board = OldBoard(kOld);
  box.Put("work/AREAS.CD", AreasCd(kLines, "LIM"));
  const fs::path board = box.Path(kBoardPath);
  WriteBytes(board, old_board);
  const ToolRun clean = RunTool(AreajoinCall(box, "work"));
  ASSERT_EQ(clean.status, 0);
  const std::string finished = ReadBytes(board);
  const std::string start_line =
      "Adding AREAS.CD to C:\\BBS\\DFILES\\FBOARDS.DAT.\r\n";
  const std::string name_line =
      "C:\\BBS\\DFILES\\FBOARDS.$$$: disk write error\r\n";
  ASSERT_LT(clean.console.size() + name_line.size(), 100000u);

  int stopped = 0;
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(board, old_board);
    ToolCall call = AreajoinCall(box, "work");
    call.limits = {{RLIMIT_FSIZE, static_cast<uint64_t>(c.limit)}};
    const ToolRun run = RunTool(call);
    EXPECT_EQ(run.status, 101);
    EXPECT_TRUE(std::regex_match(run.report, kAreajoinWriteReport))
        << run.report;
    EXPECT_TRUE(StartsWith(run.console, start_line));
    EXPECT_TRUE(EndsWith(run.console, name_line)) << run.console.substr(0, 200);
    EXPECT_TRUE(StartsWith(
        clean.console,
        run.console.substr(0, run.console.size() - name_line.size())));
    const int64_t whole = c.limit / kBoardSize;
    const std::string want =
        whole <= kOld ? old_board : finished.substr(0, whole * kBoardSize);
    const std::string left = ReadBytes(board);
    EXPECT_EQ(left.size(), want.size());
    EXPECT_TRUE(left == want);
    EXPECT_FALSE(fs::exists(box.Path(kTempPath)));
    if (run.status == 101 && left == want) ++stopped;

    // The run afterwards adds the areas that are not in the board yet.
    const ToolRun rerun = RunTool(AreajoinCall(box, "work"));
    EXPECT_EQ(rerun.status, 0);
    EXPECT_TRUE(ReadBytes(board) == finished);
  }
  std::printf(
      "reliability: file-size limit, areajoin: %zu limits, status 101 with "
      "the board whole: %d of %zu\n",
      std::size(cases), stopped, std::size(cases));
  std::fflush(stdout);
}

// discfeed under a file-size limit: the first disc area's listing meets it,
// new or holding entries already. The run ends with 101 naming the
// listing, which holds whole records only, its old bytes and the first
// entries of a clean run; the later listings are not made yet. A clean run
// afterwards completes every listing as a clean run does.
TEST(FileSizeLimitTest, DiscfeedStopsWith101AndWholeListings) {
  constexpr int kLines = 1500;
  struct Case {
    const char* what;
    int64_t limit;
    int old_lines;  // lines of an earlier list the listing was made from
  };
  const Case cases[] = {
      {"a new listing, inside a record", 100000, 0},
      {"a new listing, at a record's end", 500 * kListingSize, 0},
      {"a listing with entries, inside a record", 120000, 1000},
      {"a listing with entries past the limit already", 50000, 1000},
  };
  int stopped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Put(kBoardPath,
            BoardBytes(
                {MakeBoard(kPrefix + "CD DIR0", "@FILES1", "D:\\CD\\DIR0\\"),
                 MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
                 MakeBoard(kPrefix + "CD DIR1", "@FILES2", "D:\\CD\\DIR1\\")}));
    box.MakeDir("c/BBS/UP");
    box.MakeDir("c/BBS/NEWS");
    box.MakeDir("work");
    const ToolCall call = DiscfeedCall(box, "SFFILES.BBS", "work");
    if (c.old_lines > 0) {
      PutDisc(box, 2, {{"SFFILES.BBS", DiscList(c.old_lines, "Old")}});
      ASSERT_EQ(RunTool(call).status, 0);
      fs::remove(box.Path("c/BBS/DFILES/FILES2.DIR"));
      fs::remove(box.Path("c/BBS/UP/UPLOADS.DIR"));
    }
    PutDisc(box, 2, {{"SFFILES.BBS", DiscList(kLines, "Entry")}});
    const Files before = Snapshot(box.Path("c"));
    ASSERT_EQ(RunTool(call).status, 0);
    const Files clean = Snapshot(box.Path("c"));
    Restore(box.Path("c"), before);

    ToolCall limited = call;
    limited.limits = {{RLIMIT_FSIZE, static_cast<uint64_t>(c.limit)}};
    const ToolRun run = RunTool(limited);
    EXPECT_EQ(run.status, 101);
    EXPECT_TRUE(std::regex_match(run.report, kDiscfeedWriteReport))
        << run.report;
    EXPECT_TRUE(EndsWith(run.console,
                         "C:\\BBS\\DFILES\\FILES1.dir: disk write error\r\n"))
        << run.console.substr(0, 300);
    const Files left = Snapshot(box.Path("c"));
    const std::string listing = "BBS/DFILES/FILES1.DIR";
    ASSERT_EQ(left.count(listing), 1u);
    const std::string& now = left.at(listing);
    auto had = before.find(listing);
    const int64_t old_size =
        had == before.end() ? 0 : static_cast<int64_t>(had->second.size());
    const int64_t want_size =
        std::max(old_size, c.limit / kListingSize * kListingSize);
    EXPECT_EQ(static_cast<int64_t>(now.size()), want_size);
    EXPECT_EQ(now.size() % kListingSize, 0u);
    EXPECT_TRUE(ListingCouldBeLeft(now, had != before.end(),
                                   had != before.end() ? had->second : "",
                                   clean.at(listing)));
    EXPECT_EQ(left.count("BBS/DFILES/FILES2.DIR"), 0u);
    EXPECT_EQ(left.count("BBS/UP/UPLOADS.DIR"), 0u);
    EXPECT_EQ(left.at("BBS/DFILES/FBOARDS.DAT"),
              before.at("BBS/DFILES/FBOARDS.DAT"));
    if (run.status == 101 && static_cast<int64_t>(now.size()) == want_size) {
      ++stopped;
    }

    EXPECT_EQ(RunTool(call).status, 0);
    EXPECT_EQ(Differences(clean, Snapshot(box.Path("c"))), "");
  }
  std::printf(
      "reliability: file-size limit, discfeed: %zu limits, status 101 with "
      "whole listings: %d of %zu\n",
      std::size(cases), stopped, std::size(cases));
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Two runs at once on one board.

enum class Tool { kAreajoin, kDiscfeed, kAreadrop };

// One of the two runs: its tool and which of the two work directories
// (work1, work2) it runs in; discfeed's first reads SFFILES.BBS, its second
// FILES.BBS.
struct Side {
  Tool tool;
  int n;
};

ToolCall CallFor(const Sandbox& box, Side side) {
  const std::string work = "work" + std::to_string(side.n);
  switch (side.tool) {
    case Tool::kAreajoin:
      return AreajoinCall(box, work);
    case Tool::kDiscfeed:
      return DiscfeedCall(box, side.n == 1 ? "SFFILES.BBS" : "FILES.BBS", work);
    case Tool::kAreadrop:
      return AreadropCall(box, work);
  }
  return {};
}

struct PairCase {
  const char* name;
  Side a, b;
};

// Shown by name in the test's messages.
void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }

const PairCase kPairs[] = {
    {"AreajoinAndAreajoin", {Tool::kAreajoin, 1}, {Tool::kAreajoin, 2}},
    {"DiscfeedAndDiscfeed", {Tool::kDiscfeed, 1}, {Tool::kDiscfeed, 2}},
    {"AreajoinAndDiscfeed", {Tool::kAreajoin, 1}, {Tool::kDiscfeed, 1}},
    {"AreajoinAndAreadrop", {Tool::kAreajoin, 1}, {Tool::kAreadrop, 2}},
    {"DiscfeedAndAreadrop", {Tool::kDiscfeed, 1}, {Tool::kAreadrop, 2}},
    {"AreadropAndAreadrop", {Tool::kAreadrop, 1}, {Tool::kAreadrop, 2}},
};

// What two runs left: the board's tree and the work directories, and the
// two screens.
struct PairResult {
  Files files;
  std::string screen_a, screen_b;
};

class TwoAtOnceTest : public testing::TestWithParam<PairCase> {
 protected:
  static constexpr int kRounds = 10;

  void SetUp() override {
    // Disc areas over six directories, each holding two lists of thousands
    // of lines that share some names; a board of those areas and two
    // hard-disk ones; an AREAS.CD of thousands of lines in each work
    // directory, most of whose directories are on the disc without a list.
    PutDisc(box_, 6,
            {{"SFFILES.BBS", DiscList(1200, "First list")},
             {"FILES.BBS", DiscList(1200, "Second list", 3)}});
    for (const char* top : {"NEW1", "NEW2"}) {
      for (int i = 0; i < 1500; ++i) {
        box_.MakeDir("d/" + std::string(top) + "/D" + std::to_string(i));
      }
    }
    box_.Put(kBoardPath, DiscBoard(12, 6));
    box_.MakeDir("c/BBS/UP");
    box_.MakeDir("c/BBS/NEWS");
    box_.Put("work1/AREAS.CD", AreasCd(1500, "NEW1") + "D:\\CD\\DIR0\r\n");
    box_.Put("work2/AREAS.CD", AreasCd(1500, "NEW2") + "D:\\CD\\DIR1\r\n");
    start_ = State();
  }

  Files State() const {
    Files files;
    for (const char* top : {"c", "work1", "work2"}) {
      for (auto& [path, bytes] : Snapshot(box_.Path(top))) {
        files[std::string(top) + "/" + path] = std::move(bytes);
      }
    }
    return files;
  }
  void Reset() const {
    for (const auto& [path, bytes] : State()) {
      if (start_.count(path) == 0) fs::remove(box_.Path(path));
    }
    for (const auto& [path, bytes] : start_) WriteBytes(box_.Path(path), bytes);
  }
  // The two runs one after the other, `a` first when `a_first`.
  PairResult InOrder(bool a_first) const {
    Reset();
    const PairCase& c = GetParam();
    PairResult result;
    ToolRun first = RunTool(CallFor(box_, a_first ? c.a : c.b));
    ToolRun second = RunTool(CallFor(box_, a_first ? c.b : c.a));
    EXPECT_EQ(first.status, 0) << first.report;
    EXPECT_EQ(second.status, 0) << second.report;
    result.files = State();
    result.screen_a = a_first ? first.console : second.console;
    result.screen_b = a_first ? second.console : first.console;
    return result;
  }

  // Holds `a` (or `b`) at its first open, once it has the board's lock,
  // and starts the other. The other waits and then runs, so that the
  // result is `want`, the held run's first; two areadrop runs share the
  // lock, and the other ends while the held one still holds it. Gives
  // whether the other waited.
  bool HeldRound(bool a_held, const PairResult& want) {
    const PairCase& c = GetParam();
    const bool both_read =
        c.a.tool == Tool::kAreadrop && c.b.tool == Tool::kAreadrop;
    std::unique_ptr<Background> held;
    StartHoldingTheLock(
        box_, [this] { Reset(); },
        HeldAtFirstOpen(CallFor(box_, a_held ? c.a : c.b)), &held);
    if (HasFatalFailure()) return false;
    Background other(CallFor(box_, a_held ? c.b : c.a));
    if (both_read) {
      const auto give_up = Clock::now() + std::chrono::seconds(20);
      while (!other.Ended() && Clock::now() < give_up) {
        std::this_thread::sleep_for(milliseconds(1));
      }
      EXPECT_TRUE(other.Ended()) << "the other areadrop waits";
    } else {
      EXPECT_TRUE(WaitUntilSleeping(other, milliseconds(10000)))
          << "the other run does not wait";
    }
    EXPECT_EQ(kill(held->pid(), SIGCONT), 0);
    const ToolRun held_run = held->Finish();
    const ToolRun other_run = other.Finish();
    EXPECT_EQ(held_run.status, 0) << held_run.report;
    EXPECT_EQ(other_run.status, 0) << other_run.report;
    std::string problem;
    bool held_waited = false, other_waited = false;
    const std::string held_screen =
        WithoutWaitingLine(held_run.console, &held_waited, &problem);
    const std::string other_screen =
        WithoutWaitingLine(other_run.console, &other_waited, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(held_waited);
    EXPECT_EQ(other_waited, !both_read);
    EXPECT_EQ(Differences(want.files, State()), "");
    EXPECT_EQ(held_screen, a_held ? want.screen_a : want.screen_b);
    EXPECT_EQ(other_screen, a_held ? want.screen_b : want.screen_a);
    return other_waited;
  }

  Sandbox box_;
  Files start_;
};

// Two runs started together, the one or the other first and a few
// milliseconds apart, end both with status 0 and leave what the same two
// runs leave one after the other, in one of the two orders: the board,
// the listings, areadrop's new board, and both screens once the waiting
// line is taken out. That line comes at most once, right after the tool's
// first line; two areadrop runs, which only read the board, never wait for
// each other. Then one run is held by the seam, after it took its lock,
// while the other starts: the other waits (two areadrop runs: it does not
// wait, and ends while the held one is held) and the result is that of the
// held run and then the other.
TEST_P(TwoAtOnceTest, EndsAsOneAfterTheOther) {
  const PairCase& c = GetParam();
  const bool both_read =
      c.a.tool == Tool::kAreadrop && c.b.tool == Tool::kAreadrop;
  std::mt19937 random = SeededRandom(c.name);
  const PairResult a_first = InOrder(true);
  const PairResult b_first = InOrder(false);
  std::uniform_int_distribution<int> offsets(0, 8000);
  std::bernoulli_distribution coin(0.5);

  int waited = 0, as_a_first = 0, as_b_first = 0, both_zero = 0;
  for (int round = 0; round < kRounds; ++round) {
    Reset();
    const bool a_starts = coin(random);
    const int offset_us = offsets(random);
    const std::string what = std::string(a_starts ? "a" : "b") +
                             " started first, the other " +
                             std::to_string(offset_us) + " us later: ";
    ToolRun run_a, run_b;
    {
      Background first(CallFor(box_, a_starts ? c.a : c.b));
      std::this_thread::sleep_for(microseconds(offset_us));
      Background second(CallFor(box_, a_starts ? c.b : c.a));
      ToolRun first_run = first.Finish();
      ToolRun second_run = second.Finish();
      run_a = a_starts ? first_run : second_run;
      run_b = a_starts ? second_run : first_run;
    }
    EXPECT_EQ(run_a.status, 0) << what << run_a.report;
    EXPECT_EQ(run_b.status, 0) << what << run_b.report;
    if (run_a.status == 0 && run_b.status == 0) ++both_zero;
    std::string problem;
    bool a_waited = false, b_waited = false;
    const std::string screen_a =
        WithoutWaitingLine(run_a.console, &a_waited, &problem);
    const std::string screen_b =
        WithoutWaitingLine(run_b.console, &b_waited, &problem);
    EXPECT_EQ(problem, "") << what;
    EXPECT_FALSE(a_waited && b_waited) << what << "both waited";
    if (both_read) {
      EXPECT_FALSE(a_waited || b_waited) << what;
    }
    if (a_waited || b_waited) ++waited;
    const Files files = State();
    auto same = [&](const PairResult& r) {
      return files == r.files && screen_a == r.screen_a &&
             screen_b == r.screen_b;
    };
    const bool is_a_first = same(a_first);
    const bool is_b_first = same(b_first);
    EXPECT_TRUE(is_a_first || is_b_first)
        << what
        << "neither order: a first:" << Differences(a_first.files, files)
        << (screen_a == a_first.screen_a ? "" : " a's screen differs;")
        << (screen_b == a_first.screen_b ? "" : " b's screen differs;")
        << " b first:" << Differences(b_first.files, files)
        << (screen_a == b_first.screen_a ? "" : " a's screen differs;")
        << (screen_b == b_first.screen_b ? "" : " b's screen differs;");
    // A run that waited ran second.
    if (a_waited) {
      EXPECT_TRUE(is_b_first) << what;
    }
    if (b_waited) {
      EXPECT_TRUE(is_a_first) << what;
    }
    if (is_a_first) ++as_a_first;
    if (is_b_first) ++as_b_first;
  }

  // One run held at its first open, with the lock taken, while the other
  // starts: `a` held first, and `b` held first too when the tools differ
  // (a run that only reads holds off one that writes, and the other way).
  std::string held_figures;
  for (bool a_held : {true, false}) {
    if (!a_held && c.a.tool == c.b.tool) break;
    SCOPED_TRACE(a_held ? "a held" : "b held");
    const bool waited_while_held =
        HeldRound(a_held, a_held ? a_first : b_first);
    if (HasFatalFailure()) return;
    held_figures += std::string(held_figures.empty() ? "" : ", ") +
                    (a_held ? "a" : "b") + " held, the other " +
                    (waited_while_held ? "waited" : "did not wait");
  }

  std::printf(
      "reliability: two at once, %s: %d rounds, both ended with 0 in %d, "
      "one waited in %d, as if a ran first in %d and b first in %d%s; %s\n",
      c.name, kRounds, both_zero, waited, as_a_first, as_b_first,
      a_first.files == b_first.files && a_first.screen_a == b_first.screen_a &&
              a_first.screen_b == b_first.screen_b
          ? " (both orders give the same)"
          : "",
      held_figures.c_str());
  std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Pairs, TwoAtOnceTest, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<PairCase>& info) {
                           return std::string(info.param.name);
                         });

// A run that waits for the board ends at a Ctrl-Break or a hang-up while it
// waits, as at a console write: "^C" and 255, or 129, after its start line
// and the waiting line; it has changed nothing, and the run it waited for
// ends as if alone. The lock is the directory's, however it is spelt: the
// waiting run names it in lower case.
TEST(WaitTest, ASignalEndsTheWait) {
  for (int signal_number : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(SignalName(signal_number));
    Sandbox box;
    const std::string old_board = OldBoard(30);
    box.Put(kBoardPath, old_board);
    box.Put("work1/AREAS.CD", AreasCd(20, "ONE"));
    box.Put("work2/AREAS.CD", AreasCd(20, "TWO"));
    const ToolRun alone = RunTool(AreajoinCall(box, "work1"));
    ASSERT_EQ(alone.status, 0);
    const std::string finished = ReadBytes(box.Path(kBoardPath));
    std::unique_ptr<Background> first;
    StartHoldingTheLock(
        box, [&] { WriteBytes(box.Path(kBoardPath), old_board); },
        HeldAtFirstOpen(AreajoinCall(box, "work1")), &first);
    if (HasFatalFailure()) return;
    ToolRun waiting;
    {
      ToolCall call = AreajoinCall(box, "work2");
      call.args = {"c:\\bbs\\dfiles"};
      Background second(call);
      ASSERT_TRUE(WaitUntilSleeping(second, milliseconds(10000)));
      ASSERT_EQ(kill(second.pid(), signal_number), 0);
      waiting = second.Finish();
    }
    EXPECT_EQ(waiting.status, signal_number == SIGINT ? 255 : 128 + SIGHUP);
    EXPECT_EQ(waiting.console,
              std::string("Adding AREAS.CD to c:\\bbs\\dfiles\\FBOARDS.DAT.\r\n"
                          "Waiting for another run to finish with "
                          "c:\\bbs\\dfiles\\FBOARDS.DAT...\r\n") +
                  (signal_number == SIGINT ? "^C\r\n" : ""));
    EXPECT_EQ(waiting.report, "");
    EXPECT_EQ(ReadBytes(box.Path(kBoardPath)), old_board);
    ASSERT_EQ(kill(first->pid(), SIGCONT), 0);
    const ToolRun held = first->Finish();
    EXPECT_EQ(held.status, 0);
    EXPECT_EQ(held.console, alone.console);
    EXPECT_EQ(ReadBytes(box.Path(kBoardPath)), finished);
    EXPECT_FALSE(fs::exists(box.Path(kTempPath)));
  }
}

// areajoin whose AREAS.CD is a FIFO that no writer opens waits for one, as
// `cat` does; a Ctrl-C or a termination ends the wait and the run: "^C" and
// 255, or killed by the signal; the board as it was, no FBOARDS.$$$ left.
TEST(WaitTest, ASignalEndsTheWaitForAFifosWriter) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(SignalName(signal_number));
    Sandbox box;
    const std::string old_board = OldBoard(30);
    box.Put(kBoardPath, old_board);
    box.MakeDir("work");
    ASSERT_EQ(mkfifo(box.Path("work/AREAS.CD").c_str(), 0644), 0);
    ToolRun run;
    {
      Background tool(AreajoinCall(box, "work"));
      ASSERT_TRUE(WaitUntilPolling(tool, milliseconds(10000)));
      ASSERT_EQ(kill(tool.pid(), signal_number), 0);
      run = tool.Finish();
    }
    const bool is_break = signal_number == SIGINT;
    EXPECT_EQ(run.status, is_break ? 255 : 128 + signal_number);
    EXPECT_EQ(run.console,
              std::string("Adding AREAS.CD to C:\\BBS\\DFILES\\FBOARDS.DAT."
                          "\r\n") +
                  (is_break ? "^C\r\n" : ""));
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(ReadBytes(box.Path(kBoardPath)), old_board);
    EXPECT_FALSE(fs::exists(box.Path(kTempPath)));
  }
}

// discfeed stopped while it waits for the board: after its start line and
// the waiting line, "^C" for a Ctrl-C, then the line that says to run it
// again; 255, or killed by the signal; no listing made or changed, and the
// run it waited for ends as if alone.
TEST(WaitTest, DiscfeedStoppedInItsWaitSaysToRunItAgain) {
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(SignalName(signal_number));
    Sandbox box;
    const std::string old_board = OldBoard(30);
    box.Put(kBoardPath, old_board);
    box.Put("work1/AREAS.CD", AreasCd(20, "ONE"));
    box.MakeDir("work2");
    box.MakeDir("d");
    const ToolRun alone = RunTool(AreajoinCall(box, "work1"));
    ASSERT_EQ(alone.status, 0);
    const Files finished = Snapshot(box.Path("c"));
    std::unique_ptr<Background> first;
    StartHoldingTheLock(
        box,
        [&] {
          Restore(box.Path("c"), {{kBoardPath + 2, old_board}});
        },
        HeldAtFirstOpen(AreajoinCall(box, "work1")), &first);
    if (HasFatalFailure()) return;
    const Files held_files = Snapshot(box.Path("c"));
    ToolRun waiting;
    {
      Background second(DiscfeedCall(box, "SFFILES.BBS", "work2"));
      ASSERT_TRUE(WaitUntilSleeping(second, milliseconds(10000)));
      ASSERT_EQ(kill(second.pid(), signal_number), 0);
      waiting = second.Finish();
    }
    const bool is_break = signal_number == SIGINT;
    EXPECT_EQ(waiting.status, is_break ? 255 : 128 + signal_number);
    EXPECT_EQ(waiting.console, "Adding FILES to FILES.DIR.\r\n" + kWaitingLine +
                                   (is_break ? "^C\r\n" : "") + kStoppedLine);
    EXPECT_EQ(waiting.report, "");
    EXPECT_EQ(Differences(held_files, Snapshot(box.Path("c"))), "");
    ASSERT_EQ(kill(first->pid(), SIGCONT), 0);
    const ToolRun held = first->Finish();
    EXPECT_EQ(held.status, 0);
    EXPECT_EQ(held.console, alone.console);
    EXPECT_EQ(Differences(finished, Snapshot(box.Path("c"))), "");
  }
}

// A data directory replaced (moved away, a restored one put in its place)
// while a run waits for its lock: the run finds the new directory once it
// gets the lock, reads its board and writes into it alone; the old one,
// whose lock another run still holds, is left as it was. Here the test
// holds that lock itself, and the run is stopped while the directories
// change places, so that it never tries between the two renames.
TEST(WaitTest, ADataDirectoryReplacedWhileARunWaits) {
  struct Case {
    const char* tool;
    std::function<ToolCall(const Sandbox&)> call;
    // The files the run makes in the new data directory, beside its board.
    std::vector<std::string> made;
  };
  const std::vector<Case> cases = {
      {"areajoin",
       [](const Sandbox& box) { return AreajoinCall(box, "work"); },
       {"FBOARDS.BAK"}},
      {"discfeed",
       [](const Sandbox& box) {
         return DiscfeedCall(box, "SFFILES.BBS", "work");
       },
       {"FILES1.DIR", "FILES2.DIR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Sandbox box;
    const std::string old_board = DiscBoard(2, 1);
    std::string new_board = DiscBoard(2, 1);
    new_board[3] ^= 0x20;  // another area name: the restored board
    box.Put(kBoardPath, old_board);
    box.Put("c/BBS/NEW/FBOARDS.DAT", new_board);
    box.Put("work/AREAS.CD", AreasCd(10, "NEW"));
    PutDisc(box, 1, {{"SFFILES.BBS", DiscList(20, "replaced")}});
    box.MakeDir("c/BBS/UP");
    box.MakeDir("c/BBS/NEWS");
    const fs::path data_dir = box.Path("c/BBS/DFILES");
    const int held = open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    Background run(c.call(box));
    const bool waits = WaitUntilSleeping(run, milliseconds(10000));
    ASSERT_TRUE(waits) << "the run does not wait for the lock";
    ASSERT_EQ(kill(run.pid(), SIGSTOP), 0);
    fs::rename(data_dir, box.Path("c/BBS/OLD"));
    fs::rename(box.Path("c/BBS/NEW"), data_dir);
    ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
    const auto give_up = Clock::now() + milliseconds(20000);
    while (!run.Ended() && Clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    const bool ended = run.Ended();
    if (!ended) kill(run.pid(), SIGKILL);
    const ToolRun done = run.Finish();
    close(held);
    ASSERT_TRUE(ended) << "the run still waits: " << done.console;
    EXPECT_EQ(done.status, 0) << done.console;
    EXPECT_NE(done.console.find(kWaitingLine), std::string::npos)
        << done.console;
    // The old directory holds what it held.
    EXPECT_TRUE(Snapshot(box.Path("c/BBS/OLD")) ==
                (Files{{"FBOARDS.DAT", old_board}}))
        << Differences({{"FBOARDS.DAT", old_board}},
                       Snapshot(box.Path("c/BBS/OLD")));
    // The new one holds the run's work on its own board.
    const Files now = Snapshot(data_dir);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : now) names.push_back(name);
    std::vector<std::string> want = {"FBOARDS.DAT"};
    want.insert(want.end(), c.made.begin(), c.made.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
    const std::string board =
        now.count("FBOARDS.DAT") != 0 ? now.at("FBOARDS.DAT") : std::string();
    if (std::string_view(c.tool) == "areajoin") {
      ASSERT_EQ(board.size(),
                new_board.size() + AreasAdded(10) * size_t{kBoardSize});
      EXPECT_TRUE(board.substr(0, new_board.size()) == new_board);
      // The board it replaced is the new directory's.
      EXPECT_TRUE(now.count("FBOARDS.BAK") != 0 &&
                  now.at("FBOARDS.BAK") == new_board);
    } else {
      EXPECT_TRUE(board == new_board);
      for (const std::string& listing : c.made) {
        EXPECT_GT(HeaderCount(now.count(listing) ? now.at(listing)
                                                 : std::string(200, '\0')),
                  0)
            << listing;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// areajoin's replacement of the board.

class ReplacementTest : public testing::Test {
 protected:
  void SetUp() override {
    old_board_ = OldBoard(40);
    box_.Put("work/AREAS.CD", AreasCd(30, "REP"));
  }
  ToolRun Run(std::map<std::string, std::string> env = {}) {
    ToolCall call = AreajoinCall(box_, "work");
    for (auto& [key, value] : env) call.env[key] = value;
    return RunTool(call);
  }
  // The board and the screen of a run on a plain board, in another sandbox
  // of the same layout.
  void Expected(std::string* board, std::string* screen) const {
    Sandbox plain;
    plain.Put(kBoardPath, old_board_);
    plain.Put("work/AREAS.CD", box_.Get("work/AREAS.CD"));
    ToolRun run = RunTool(AreajoinCall(plain, "work"));
    ASSERT_EQ(run.status, 0);
    *board = plain.Get(kBoardPath);
    *screen = run.console;
  }

  Sandbox box_;
  std::string old_board_;
};

// The new board has the old one's permission bits, and its owner and group
// (when the test runs as root, which may give a file to another user).
TEST_F(ReplacementTest, KeepsTheModeAndTheOwner) {
  for (mode_t mode : {0640, 0604, 0660}) {
    SCOPED_TRACE(mode);
    const fs::path board = box_.Path(kBoardPath);
    WriteBytes(board, old_board_);
    ASSERT_EQ(chmod(board.c_str(), mode), 0);
    const bool root = geteuid() == 0;
    const uid_t uid = root ? 4321 : geteuid();
    const gid_t gid = root ? 8765 : getegid();
    if (root) {
      ASSERT_EQ(chown(board.c_str(), uid, gid), 0);
    }
    struct stat old_stat {};
    ASSERT_EQ(stat(board.c_str(), &old_stat), 0);

    const ToolRun run = Run();
    EXPECT_EQ(run.status, 0) << run.report;
    struct stat new_stat {};
    ASSERT_EQ(stat(board.c_str(), &new_stat), 0);
    EXPECT_NE(new_stat.st_ino, old_stat.st_ino) << "not replaced";
    EXPECT_EQ(new_stat.st_mode & 07777, mode);
    EXPECT_EQ(new_stat.st_uid, uid);
    EXPECT_EQ(new_stat.st_gid, gid);
    EXPECT_GT(ReadBytes(board).size(), old_board_.size());
    EXPECT_FALSE(fs::exists(box_.Path(kTempPath)));
  }
  if (geteuid() != 0) {
    std::printf("reliability: not root, the owner was not changed\n");
  }
}

// A board reached through a symbolic link is replaced where the link
// points; the link stays a link, and the new board is made beside its
// target.
TEST_F(ReplacementTest, ABoardBehindASymbolicLink) {
  std::string want_board, want_screen;
  Expected(&want_board, &want_screen);
  box_.Put("c/BBS/REAL/FBOARDS.DAT", old_board_);
  box_.MakeDir("c/BBS/DFILES");
  const fs::path link = box_.Path(kBoardPath);
  fs::create_symlink("../REAL/FBOARDS.DAT", link);

  const ToolRun run = Run({{"DOSTEST_TRACE", box_.Path("trace").string()}});
  EXPECT_EQ(run.status, 0) << run.report;
  // The board it replaced is kept beside the target too, named there by
  // its host path.
  const std::string in_data_dir = "C:\\BBS\\DFILES\\FBOARDS.BAK.";
  const size_t kept_at = want_screen.find(in_data_dir);
  ASSERT_NE(kept_at, std::string::npos);
  want_screen.replace(
      kept_at, in_data_dir.size(),
      (fs::canonical(box_.Path("c/BBS/REAL")) / "FBOARDS.BAK").string() + ".");
  EXPECT_EQ(run.console, want_screen);
  EXPECT_EQ(box_.Get("c/BBS/REAL/FBOARDS.BAK"), old_board_);
  EXPECT_FALSE(fs::exists(box_.Path("c/BBS/DFILES/FBOARDS.BAK")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path("../REAL/FBOARDS.DAT"));
  EXPECT_TRUE(box_.Get("c/BBS/REAL/FBOARDS.DAT") == want_board);
  EXPECT_FALSE(fs::exists(box_.Path("c/BBS/REAL/FBOARDS.$$$")));
  EXPECT_FALSE(fs::exists(box_.Path(kTempPath)));
  // The seam names the new board beside the link, as the tool spells it.
  EXPECT_NE(box_.Get("trace").find(" create C:\\BBS\\DFILES\\FBOARDS.$$$\n"),
            std::string::npos);
}

// A hard link to the board keeps the old records: the new board is another
// file. When no file can be made beside the board, the records go onto the
// end of the board itself, and the hard link sees them too.
TEST_F(ReplacementTest, AHardLinkToTheBoard) {
  std::string want_board, want_screen;
  Expected(&want_board, &want_screen);
  const fs::path board = box_.Path(kBoardPath);
  const fs::path link = box_.Path("c/BACKUP/FBOARDS.LNK");
  fs::create_directories(link.parent_path());

  WriteBytes(board, old_board_);
  fs::create_hard_link(board, link);
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_EQ(run.console, want_screen);
  EXPECT_TRUE(ReadBytes(board) == want_board);
  EXPECT_TRUE(ReadBytes(link) == old_board_) << "the link sees the new board";
  EXPECT_EQ(fs::hard_link_count(board), 1u);

  fs::remove(link);
  WriteBytes(board, old_board_);
  fs::create_hard_link(board, link);
  fs::remove(box_.Path("c/BBS/DFILES/FBOARDS.BAK"));
  run = Run({{"DOSTEST_FAIL_AT", "1"},
             {"DOSTEST_FAIL_OP", "create"},
             {"DOSTEST_FAIL_NAME", "FBOARDS.$$$"}});
  EXPECT_EQ(run.status, 0) << run.report;
  // Appended in place: no board was replaced, and none is kept.
  const std::string kept =
      "The board before this run is kept as C:\\BBS\\DFILES\\FBOARDS.BAK."
      "\r\n";
  const size_t kept_at = want_screen.find(kept);
  ASSERT_NE(kept_at, std::string::npos);
  EXPECT_EQ(run.console, want_screen.erase(kept_at, kept.size()));
  EXPECT_FALSE(fs::exists(box_.Path("c/BBS/DFILES/FBOARDS.BAK")));
  EXPECT_TRUE(ReadBytes(board) == want_board);
  EXPECT_TRUE(ReadBytes(link) == want_board) << "not appended in place";
  EXPECT_EQ(fs::hard_link_count(board), 2u);
  EXPECT_FALSE(fs::exists(box_.Path(kTempPath)));
}

// A FBOARDS.$$$ left by an earlier run, longer than the new board, is
// emptied and becomes the new board. One that is a symbolic link is not
// written through: the records go onto the end of the board instead.
// A FBOARDS.$$$ left beside the board, whatever it is, is removed before
// the new board is made: never emptied, never written through. A file, a
// link to another file, and a hard link of the board itself (which an
// emptied FBOARDS.$$$ would empty with it) all leave the board whole.
TEST_F(ReplacementTest, AStaleNewBoardIsRemovedFirst) {
  std::string want_board, want_screen;
  Expected(&want_board, &want_screen);
  const fs::path board = box_.Path(kBoardPath);
  const fs::path temp = box_.Path(kTempPath);
  WriteBytes(board, old_board_);
  WriteBytes(temp, std::string(want_board.size() + 1000, '\xEE'));
  ToolRun run = Run();
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_EQ(run.console, want_screen);
  EXPECT_TRUE(ReadBytes(board) == want_board);
  EXPECT_FALSE(fs::exists(temp));

  const std::string other = "not a board, and to stay so";
  box_.Put("c/OTHER.TXT", other);
  WriteBytes(board, old_board_);
  fs::create_symlink("../../OTHER.TXT", temp);
  run = Run();
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_EQ(run.console, want_screen);
  EXPECT_TRUE(ReadBytes(board) == want_board);
  EXPECT_EQ(box_.Get("c/OTHER.TXT"), other);

  fs::remove(temp);
  WriteBytes(board, old_board_);
  fs::create_hard_link(board, temp);
  run = Run();
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_EQ(run.console, want_screen);
  EXPECT_TRUE(ReadBytes(board) == want_board);
  EXPECT_FALSE(fs::exists(temp));
}

// Two data directories whose FBOARDS.DAT are symbolic links to one board
// share its lock: two runs at once through them run one after the other,
// and the board holds the areas of both.
TEST_F(ReplacementTest, DataDirectoriesThatShareABoardShareItsLock) {
  const fs::path board = box_.Path(kBoardPath);
  WriteBytes(board, old_board_);
  box_.MakeDir("c/BBS/OTHER");
  fs::create_symlink("../DFILES/FBOARDS.DAT",
                     box_.Path("c/BBS/OTHER/FBOARDS.DAT"));
  box_.Put("work2/AREAS.CD", AreasCd(30, "TWO"));
  std::unique_ptr<Background> first;
  StartHoldingTheLock(
      box_, [&] { WriteBytes(board, old_board_); },
      HeldAtFirstOpen(AreajoinCall(box_, "work")), &first);
  if (HasFatalFailure()) return;
  ToolCall call = AreajoinCall(box_, "work2");
  call.args = {"C:\\BBS\\OTHER"};
  Background second(call);
  EXPECT_TRUE(WaitUntilSleeping(second, milliseconds(10000)))
      << "the run through the other directory does not wait";
  ASSERT_EQ(kill(first->pid(), SIGCONT), 0);
  const ToolRun held = first->Finish();
  const ToolRun other = second.Finish();
  EXPECT_EQ(held.status, 0) << held.console;
  EXPECT_EQ(other.status, 0) << other.console;
  EXPECT_NE(other.console.find("Waiting for another run to finish with "
                               "C:\\BBS\\OTHER\\FBOARDS.DAT...\r\n"),
            std::string::npos)
      << other.console;
  const size_t both = static_cast<size_t>(AreasAdded(30)) * 2;
  EXPECT_EQ(ReadBytes(board).size(), old_board_.size() + both * kBoardSize);
  EXPECT_TRUE(fs::is_symlink(box_.Path("c/BBS/OTHER/FBOARDS.DAT")));
}

// ---------------------------------------------------------------------------
// Signals in the loops that write nothing to the screen: each tool is held
// by the seam at an operation inside such a loop while a signal comes, and
// ends at the loop's next step. A hang-up, a termination or a quit end the
// process by that signal itself (a quit without a core file); Ctrl-C ends
// it with "^C" and 255. Nothing the run had not finished is left behind.

struct LoopCase {
  const char* what;
  int signal_number;
  std::function<ToolCall(const Sandbox&)> call;  // on the sandbox made
  const char* hold_op;
  const char* hold_at;
};

// A disc of many directories, each with a list of many names that are not
// on it, and one disc area of the board for each directory.
void BigQuietDisc(const Sandbox& box) {
  std::string list;
  for (int i = 0; i < 400; ++i)
    list += "NONE" + std::to_string(i) + ".ZIP  Not there\r\n";
  std::vector<BoardRecord> areas;
  for (int d = 0; d < 40; ++d) {
    const std::string dir = "DIR" + std::to_string(d);
    box.Put("d/" + dir + "/SFFILES.BBS", list);
    areas.push_back(
        MakeBoard(dir, "@FILES" + std::to_string(d + 1), "D:\\" + dir + "\\"));
  }
  box.Put(kBoardPath, BoardBytes(areas));
  box.MakeDir("work");
}

TEST(LoopSignalTest, EndsTheRunAtTheNextStep) {
  const auto discareas = [](const Sandbox& box) {
    return ToolCall{
        DISCAREAS_PATH, {"D", "SFFILES.BBS"}, box.Path("work"), DriveEnv(box)};
  };
  const LoopCase cases[] = {
      {"discareas walking the disc", SIGTERM, discareas, "find", "20"},
      {"discareas walking the disc", SIGQUIT, discareas, "find", "20"},
      {"discfeed looking up listed names", SIGHUP,
       [](const Sandbox& box) {
         return DiscfeedCall(box, "SFFILES.BBS", "work");
       },
       "find", "100"},
      {"areajoin copying the board", SIGINT,
       [](const Sandbox& box) {
         box.Put(kBoardPath, OldBoard(3000));
         box.Put("work/AREAS.CD", AreasCd(10, "NEW"));
         return AreajoinCall(box, "work");
       },
       "read", "3"},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + SignalName(c.signal_number));
    Sandbox box;
    BigQuietDisc(box);
    ToolCall call = c.call(box);
    const Files before = Snapshot(box.Path("c"));
    call.env["DOSTEST_HOLD_OP"] = c.hold_op;
    call.env["DOSTEST_HOLD_AT"] = c.hold_at;
    call.env["DOSTEST_HOLD_SECONDS"] = "30";
    Background tool(call);
    ASSERT_TRUE(WaitUntilSleeping(tool, milliseconds(20000)));
    ASSERT_EQ(kill(tool.pid(), c.signal_number), 0);
    const ToolRun run = tool.Finish();
    if (c.signal_number == SIGINT) {
      EXPECT_EQ(run.status, 255);
      EXPECT_EQ(run.signal, 0);
      EXPECT_TRUE(EndsWith(run.console, "^C\r\n")) << run.console;
    } else {
      EXPECT_EQ(run.signal, c.signal_number) << run.status;
      EXPECT_EQ(run.status, 128 + c.signal_number);
      EXPECT_FALSE(run.core_dumped);
      EXPECT_EQ(run.console.find("^C"), std::string::npos);
    }
    // discareas writes its lines only once the walk is whole; areajoin's
    // board is as it was; discfeed's listings hold whole records.
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.console.find("Done."), std::string::npos) << run.console;
    const Files after = Snapshot(box.Path("c"));
    EXPECT_EQ(after.at("BBS/DFILES/FBOARDS.DAT"),
              before.at("BBS/DFILES/FBOARDS.DAT"));
    EXPECT_EQ(after.count("BBS/DFILES/FBOARDS.$$$"), 0u);
    for (const auto& [path, bytes] : after) {
      if (EndsWith(path, ".DIR")) {
        EXPECT_EQ(bytes.size() % kListingSize, 0u) << path;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// A screen that takes nothing: a run whose standard error is a pipe that
// nobody reads, its buffer made as small as the host allows, waits in its
// write; a signal ends the wait and the run, and the end's own bytes are
// written only as far as the pipe takes them at once.

// A tool started with standard error (and, with `output_too`, standard
// output) on a pipe that this test never reads until the run has ended.
// Should the test stop early, the run is killed and reaped.
class UnreadPipeRun {
 public:
  UnreadPipeRun(const ToolCall& call, bool output_too, const fs::path& out) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    read_end_ = ends[0];
    std::vector<std::string> env_strings = {"HOME=/nonexistent"};
    if (const char* path = std::getenv("PATH")) {
      env_strings.push_back(std::string("PATH=") + path);
    }
    for (const auto& [key, value] : call.env) {
      env_strings.push_back(key + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings = {call.program};
    argv_strings.insert(argv_strings.end(), call.args.begin(), call.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(output_too ? ends[1] : file, 1);
      dup2(ends[1], 2);
      if (chdir(call.cwd.c_str()) != 0) _exit(126);
      execve(call.program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(ends[1]);
  }
  ~UnreadPipeRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_end_ >= 0) close(read_end_);
  }
  UnreadPipeRun(const UnreadPipeRun&) = delete;
  UnreadPipeRun& operator=(const UnreadPipeRun&) = delete;

  int pid() const { return pid_; }
  // True once the pipe holds as much as it takes, while the run goes on;
  // false when the run ends first or `limit` passes.
  bool WaitUntilFull(milliseconds limit) const {
    const int capacity = fcntl(read_end_, F_GETPIPE_SZ);
    const auto give_up = Clock::now() + limit;
    while (Clock::now() < give_up) {
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid_), &info,
                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid_) {
        return false;
      }
      int held = 0;
      if (ioctl(read_end_, FIONREAD, &held) == 0 && held >= capacity) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  }
  // Waits up to `limit` for the run to end: its status as RunTool gives it
  // (-1 when it did not end, and is then killed), and every byte the pipe
  // holds in `*piped`.
  int Finish(milliseconds limit, std::string* piped) {
    const auto give_up = Clock::now() + limit;
    int wstatus = 0;
    int status = -1;
    while (Clock::now() < give_up) {
      if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
        reaped_ = true;
        status =
            WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        break;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
    }
    piped->clear();
    fcntl(read_end_, F_SETFL, O_NONBLOCK);
    char buffer[65536];
    for (ssize_t n; (n = read(read_end_, buffer, sizeof buffer)) > 0;) {
      piped->append(buffer, static_cast<size_t>(n));
    }
    return status;
  }

 private:
  int pid_ = -1;
  int read_end_ = -1;
  bool reaped_ = false;
};

// True when `screen` is a start of `clean` followed by a start (maybe
// empty) of `tail`.
bool CleanStartThenTail(const std::string& screen, const std::string& clean,
                        const std::string& tail) {
  for (size_t cut = screen.size() + 1;
       cut-- > 0 && screen.size() - cut <= tail.size();) {
    if (StartsWith(clean, screen.substr(0, cut)) &&
        StartsWith(tail, screen.substr(cut))) {
      return true;
    }
  }
  return false;
}

// discfeed writing to a pipe that nobody reads gets a termination or a
// Ctrl-C while it waits: it ends, by that signal or with 255, whatever the
// moment. The pipe holds a start of a clean run's screen and then, as far
// as it took them without a wait, the end's own bytes ("^C", the line that
// says to run it again); no report; the board is as it was, every listing
// holds whole records, what a cut-off run may leave, and the count of its
// entries; a run afterwards finishes the listings as a clean run does.
TEST(UnreadScreenTest, ASignalEndsARunThatWaitsForTheScreen) {
  struct PipeCase {
    const char* what;
    int signal_number;
    bool output_too;  // standard output on the same pipe
  };
  const PipeCase cases[] = {
      {"standard error on the pipe", SIGTERM, false},
      {"standard error on the pipe", SIGINT, false},
      {"both on one pipe", SIGTERM, true},
      {"both on one pipe", SIGINT, true},
  };
  Sandbox box;
  box.Put(kBoardPath, DiscBoard(kDiscAreas, kDiscDirs));
  box.MakeDir("c/BBS/UP");
  box.MakeDir("c/BBS/NEWS");
  box.MakeDir("work");
  PutDisc(box, kDiscDirs, {{"SFFILES.BBS", DiscList(kListLines, "Entry")}});
  const ToolCall call = DiscfeedCall(box, "SFFILES.BBS", "work");
  const Files before = Snapshot(box.Path("c"));
  const ToolRun clean = RunTool(call);
  ASSERT_EQ(clean.status, 0) << clean.report;
  const Files clean_files = Snapshot(box.Path("c"));
  int ended = 0, tails = 0;
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + SignalName(c.signal_number));
    Restore(box.Path("c"), before);
    const fs::path out = box.Path("out.txt");
    std::string piped;
    int status = -1;
    {
      UnreadPipeRun run(call, c.output_too, out);
      ASSERT_GT(run.pid(), 0);
      ASSERT_TRUE(run.WaitUntilFull(milliseconds(30000)))
          << "the run ended before the pipe was full";
      ASSERT_EQ(kill(run.pid(), c.signal_number), 0);
      status = run.Finish(milliseconds(60000), &piped);
    }
    ASSERT_NE(status, -1) << "the run did not end after the signal";
    ++ended;
    if (!StartsWith(clean.console, piped)) ++tails;
    const bool is_break = c.signal_number == SIGINT;
    EXPECT_EQ(status, is_break ? 255 : 128 + c.signal_number);
    EXPECT_TRUE(CleanStartThenTail(
        piped, clean.console,
        (is_break ? std::string("^C\r\n") : std::string()) + kStoppedLine))
        << piped.size() << " bytes piped";
    if (!c.output_too) {
      EXPECT_EQ(ReadBytes(out), "");
    }
    const Files left = Snapshot(box.Path("c"));
    EXPECT_EQ(left.at("BBS/DFILES/FBOARDS.DAT"),
              before.at("BBS/DFILES/FBOARDS.DAT"));
    for (const auto& [path, bytes] : left) {
      if (!IsListing(path)) continue;
      auto before_it = before.find(path);
      const bool had_before = before_it != before.end();
      EXPECT_EQ(bytes.size() % kListingSize, 0u) << path;
      EXPECT_EQ(HeaderCount(bytes),
                static_cast<int>(bytes.size() / kListingSize) - 1)
          << path;
      EXPECT_TRUE(ListingCouldBeLeft(bytes, had_before,
                                     had_before ? before_it->second : "",
                                     clean_files.at(path)))
          << path << " (" << bytes.size() << " bytes)";
    }
    const ToolRun rerun = RunTool(call);
    EXPECT_EQ(rerun.status, 0) << rerun.report;
    EXPECT_EQ(Differences(clean_files, Snapshot(box.Path("c"))), "");
  }
  std::printf(
      "reliability: discfeed on a full pipe nobody reads: %zu signals "
      "(SIGTERM, SIGINT; standard error alone, then with standard output), "
      "%d runs ended by them; the end's own bytes taken by the pipe: %d\n",
      std::size(cases), ended, tails);
  std::fflush(stdout);
}

// A list line of megabytes without a line end is skipped piece by piece,
// and a signal that comes meanwhile ends the run at the next piece: the
// seam holds the run at a read inside the line while a termination comes,
// and the list is read no further than one piece after it.
TEST(UnreadScreenTest, ASignalEndsTheSkipOfALongLine) {
  Sandbox box;
  box.Put(kBoardPath, BoardBytes({MakeBoard("Long", "@FILES1", "D:\\LONG\\")}));
  const size_t piece = TextFile::kPieceBytes;
  box.Put("d/LONG/SFFILES.BBS", "A.ZIP  First\r\nB.ZIP  " +
                                    std::string(200 * piece, 'x') +
                                    "\r\nC.ZIP  Last\r\n");
  box.Put("d/LONG/A.ZIP", "a");
  box.MakeDir("work");
  ToolCall call = DiscfeedCall(box, "SFFILES.BBS", "work");
  call.env["DOSTEST_HOLD_OP"] = "read";
  call.env["DOSTEST_HOLD_AT"] = "20";
  call.env["DOSTEST_HOLD_SECONDS"] = "30";
  call.env["DOSTEST_TRACE"] = box.Path("trace.txt").string();
  Background tool(call);
  ASSERT_TRUE(WaitUntilSleeping(tool, milliseconds(20000)));
  ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);
  const ToolRun run = tool.Finish();
  EXPECT_EQ(run.signal, SIGTERM) << run.status;
  EXPECT_EQ(run.console.find("Done."), std::string::npos);
  int list_reads = 0;
  std::istringstream trace(ReadBytes(box.Path("trace.txt")));
  for (std::string line; std::getline(trace, line);) {
    if (line.find(" read ") != std::string::npos &&
        line.find("SFFILES.BBS") != std::string::npos) {
      ++list_reads;
    }
  }
  EXPECT_GT(list_reads, 0);
  EXPECT_LE(list_reads, 21);
}

}  // namespace

}  // namespace dosrt
