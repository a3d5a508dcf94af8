// The fault matrix. Each tool runs on fixtures that together reach every
// kind of operation of the host layer it makes; a clean run's trace lists
// those operations. Then each operation in turn fails through the seam, once
// for every kind of failure that fits it, and a Ctrl-C comes at each in
// turn. Every run must end as the tool's rules say for that operation (its
// own message, a listing created, an area or a list line skipped, a text
// that ends early, the board appended in place, or else the runtime error
// report after the line that names the file), show that end's screen byte
// for byte, leave every file exactly as that end leaves it (no torn record,
// nothing changed that must not change), and a clean run afterwards must
// finish the work as if nothing had failed. Each test prints its totals,
// which show in the test log.
//
// What a run has done when it ends is worked out from the clean run: its
// trace gives the order of the file operations, of the pieces of text the
// tool puts for the screen and of the points where it looks at the signals
// it noted. The records each tool writes are placed on that timeline by its
// rules (a board area before its lines, a listing entry before its "Added"
// line, ...); the trace's writes show when the held records go out, and
// with them the text held with them (a new area's lines, an entry's "Added"
// line), which the screen never shows before its records are in the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "tests/tool_runner.h"
#include "text/dos_names.h"

namespace dosrt {

namespace {

constexpr int kBoardSize = 132;
constexpr int kListingSize = 147;
constexpr char kDate[] = "2024-03-15";
// A record file reads and holds writes in this many bytes of whole records;
// a text file is read in pieces of this size.
constexpr size_t kRecordBufferBytes = RecordFile::kBufferBytes;
constexpr size_t kTextPieceBytes = TextFile::kPieceBytes;
// The end of a run whose records' text comes last: areajoin's, once the new
// board is in place.
constexpr char kDoneLine[] = "Done.\r\n";
// areajoin's line before "Done." once it has put a new board in place.
constexpr char kKeptLine[] = "The board before this run is kept as ";

// A file tree as bytes: the path under the sandbox's root, '/'-separated,
// and the file's bytes.
using Files = std::map<std::string, std::string>;

// A file a run makes under its own name, "<name>.<process id>.tmp", as
// any run would make it: "<name>.<pid>.tmp".
constexpr char kOwnTemp[] = ".<pid>.tmp";

// The seam's files live under "seam/" in a sandbox, outside the fixture.
Files Snapshot(const Sandbox& box) {
  static const std::regex kPid("\\.[0-9]+\\.tmp$");
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(box.root())) {
    if (!entry.is_regular_file()) continue;
    std::string path = fs::relative(entry.path(), box.root()).generic_string();
    if (path.rfind("seam/", 0) == 0) continue;
    files[std::regex_replace(path, kPid, kOwnTemp)] = box.Get(path);
  }
  return files;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(c));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         Lower(text.substr(text.size() - end.size())) == Lower(end);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The record size of a record file of the fixtures (a board, areajoin's new
// board beside it, a listing), 0 for other files.
int RecordSize(const std::string& path) {
  if (EndsWith(path, ".dat") || EndsWith(path, ".$$$") ||
      EndsWith(path, kOwnTemp)) {
    return kBoardSize;
  }
  if (EndsWith(path, ".dir")) return kListingSize;
  return 0;
}

std::string Printable(const std::string& bytes, size_t limit = 400) {
  std::string out;
  for (unsigned char c : bytes.substr(0, limit)) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

// What differs between two trees, or "" when they are the same.
std::string Diff(const Files& want, const Files& got) {
  std::string diff;
  for (const auto& [path, bytes] : want) {
    auto it = got.find(path);
    if (it == got.end()) {
      diff += " missing " + path + ";";
    } else if (it->second != bytes) {
      diff += " " + path + " differs (" + std::to_string(it->second.size()) +
              " bytes, want " + std::to_string(bytes.size()) + ");";
    }
  }
  for (const auto& [path, bytes] : got) {
    if (want.count(path) == 0) diff += " unexpected " + path + ";";
  }
  return diff;
}

// The names of a listing's entries (each record after the header), with as
// many of each as it holds.
std::multiset<std::string> EntryNames(const std::string& listing) {
  std::multiset<std::string> names;
  for (size_t at = kListingSize; at + kListingSize <= listing.size();
       at += kListingSize) {
    names.insert(listing.substr(at, 13));
  }
  return names;
}

// The file's identity on its file system: a board put in place of another
// is a new file, one appended to in place is not.
ino_t Inode(const Sandbox& box, const std::string& path) {
  struct stat st {};
  return stat(box.Path(path).c_str(), &st) == 0 ? st.st_ino : 0;
}

// The fixtures' inputs and how each tool is run on them.
enum class ToolKind { kAreajoin, kDiscfeed, kAreadrop };

// One fixture of a tool: what it is there for, how it is made, and the
// status its clean run ends with.
struct Fixture {
  const char* what;
  std::function<void(const Sandbox&)> build;
  int status = 0;
};

struct ToolSetup {
  ToolKind kind;
  const char* name;
  const char* program;
  int module;  // the module number its reports name
  std::string cwd;
  std::vector<std::string> args;
  std::vector<Fixture> fixtures;
  // The kinds of operation the tool makes, all of which its fixtures'
  // traces reach together. None reaches "truncate": a record file is cut
  // back only after a write that failed, never in a clean run.
  std::set<std::string> kinds;
};

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ListingBytes(int count, std::vector<std::string> names) {
  std::string header(kListingSize, '\0');
  header[0] = 'H';  // bytes of the header other than the count are kept
  header[95] = static_cast<char>(count);
  std::string bytes = header;
  for (const std::string& name : names) {
    std::string entry(kListingSize, '\0');
    entry[0] = static_cast<char>(name.size());
    entry.replace(1, name.size(), name);
    bytes += entry;
  }
  return bytes;
}

// areajoin: a board with a disc area (@FILES1) and a listing FILES2.dir in
// the data directory, so that numbering skips both; six lines, one of them
// an area of the board already. The board holds more records than a record file
// reads or holds at once (496 of 132 bytes), so that it is read in two pieces
// and its copy goes out in two writes, the second holding its last two records
// and the five new ones: half of those seven records is one new one and a
// piece of the next.
void BuildAreajoin(const Sandbox& box) {
  std::vector<BoardRecord> areas = {
      MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\", true),
      MakeBoard("Games", "@FILES1", "D:\\GAMES\\", true)};
  for (int i = 1; i <= 496; ++i) {
    const std::string n = std::to_string(i);
    areas.push_back(
        MakeBoard("Area " + n, "AREA" + n, "C:\\AREAS\\" + n + "\\", true));
  }
  box.Put("c/BBS/FBOARDS.DAT", BoardBytes(areas));
  box.Put("c/BBS/FILES2.dir", ListingBytes(0, {}));
  box.Put("work/AREAS.CD",
          Text({"D:\\GAMES\\ARCADE", "D:\\UTIL\\ARCHIVE\\", "d:\\games",
                "D:\\PICS", "D:\\DEMOS\\NEW", "D:\\MUSIC"}));
}

// areajoin without AREAS.CD: the tool's own end, which removes the new
// board it began.
void BuildAreajoinWithoutList(const Sandbox& box) {
  BuildAreajoin(box);
  fs::remove(box.Path("work/AREAS.CD"));
}

// areajoin where no new board can be made beside the old one (a directory
// holds its name): the new areas go onto the end of the old board.
void BuildAreajoinInPlace(const Sandbox& box) {
  BuildAreajoin(box);
  box.MakeDir("c/BBS/FBOARDS.$$$");
}

// discfeed: disc and hard-disk areas, created and existing listings, present
// and missing lists, a list line named twice, a wildcard, a missing file.
void BuildDiscfeed(const Sandbox& box) {
  box.Put("c/BBS/DFILES/FBOARDS.DAT",
          BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
                      MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP"),
                      MakeBoard("Util", "`FILES2", "d:\\UTIL\\"),
                      MakeBoard("No list", "@FILES3", "D:\\NOLIST\\"),
                      MakeBoard("Archive", "ARCHIVE", "C:\\ARC\\")}));
  box.Put("d/GAMES/SFFILES.BBS",
          Text({"PKZ204G.EXE   PKZIP version 2.04g", " Games of the disc",
                ">> new this month", "", "FOO.ZIP Some text",
                "MISSING.ZIP  Not on the disc", "GAME*.ZIP    Every game",
                "FOO.ZIP Some text"}));
  box.Put("d/GAMES/PKZ204G.EXE", std::string(200, 'p'));
  box.Put("d/GAMES/FOO.ZIP", std::string(128, 'f'));
  box.Put("d/GAMES/GAMEA.ZIP", std::string(300, 'a'));
  box.Put("d/GAMES/GAMEB.ZIP", std::string(10, 'b'));
  box.Put("c/BBS/UP/UPLOADS.dir",
          ListingBytes(2, {"UP1     .ZIP", "UP2     .ZIP"}));
  box.Put("c/BBS/DFILES/FILES2.dir", ListingBytes(1, {"ARC     .EXE"}));
  box.Put("d/UTIL/SFFILES.BBS",
          Text({"ARC.EXE      Archiver", "ZIP.EXE      Zipper"}));
  box.Put("d/UTIL/ARC.EXE", std::string(1000, 'r'));
  box.Put("d/UTIL/ZIP.EXE", std::string(2000, 'z'));
  box.MakeDir("d/NOLIST");
  box.MakeDir("c/ARC");
  box.MakeDir("work");
}

// areadrop: areas on D: in both cases, on C:, one with an empty path; an
// older FBOARDS.DAT in the current directory, which the run replaces.
void BuildAreadrop(const Sandbox& box) {
  box.Put("c/BBS/DFILES/FBOARDS.DAT",
          BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\", true),
                      MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\", true),
                      MakeBoard("Util", "`FILES2", "d:\\UTIL\\", true),
                      MakeBoard("Nowhere", "NOWHERE", "", true),
                      MakeBoard("Doors", "DOORS", "C:\\DOORS\\", true)}));
  box.Put("work/FBOARDS.DAT", BoardBytes({MakeBoard("Old", "OLD", "C:\\")}));
}

const ToolSetup& SetupOf(ToolKind kind) {
  static const ToolSetup kSetups[] = {
      {ToolKind::kAreajoin,
       "areajoin",
       AREAJOIN_PATH,
       1,
       "work",
       {"C:\\BBS"},
       {{"a new board put in place", BuildAreajoin},
        {"no AREAS.CD", BuildAreajoinWithoutList, 1},
        {"no room for a new board", BuildAreajoinInPlace}},
       {"lock", "open", "create", "read", "write", "rename", "syncdir",
        "remove", "close", "find", "console", "backup"}},
      {ToolKind::kDiscfeed,
       "discfeed",
       DISCFEED_PATH,
       2,
       "work",
       {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
       {{"disc and hard-disk areas", BuildDiscfeed}},
       {"lock", "open", "create", "read", "write", "size", "close", "find",
        "console"}},
      {ToolKind::kAreadrop,
       "areadrop",
       AREADROP_PATH,
       3,
       "work",
       {"C:\\BBS\\DFILES", "D"},
       {{"areas on D: and elsewhere", BuildAreadrop}},
       {"lock", "open", "find", "create", "read", "write", "rename", "syncdir",
        "close", "console"}},
  };
  return kSetups[static_cast<int>(kind)];
}

std::map<std::string, std::string> FixtureEnv(
    const Sandbox& box, std::map<std::string, std::string> env) {
  env["DOSDRIVE_C"] = box.Path("c").string();
  env["DOSDRIVE_D"] = box.Path("d").string();
  env["DOSTEST_DATE"] = kDate;
  return env;
}

ToolRun RunIn(const ToolSetup& tool, const Sandbox& box,
              std::map<std::string, std::string> env = {}) {
  return RunTool(
      {tool.program, tool.args, box.Path(tool.cwd), FixtureEnv(box, env)});
}

struct Op {
  std::string kind;  // open, create, read, write, size, ...
  std::string name;  // the file's name as the tool spelt it
  long number = 0;   // its number among the run's operations, from 1
};

// A point of the run's trace: an operation, a piece of text put for the
// screen (`say`, of `bytes` bytes), or a look at the noted signals.
struct Event {
  enum class Type { kOp, kSay, kPoll } type;
  size_t op = 0;     // kOp: its index among the operations
  size_t bytes = 0;  // kSay
};

// The events of a trace, and its operations apart.
void ReadTrace(const std::string& text, std::vector<Event>* events,
               std::vector<Op>* ops) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    const std::string kind = line.substr(first + 1, second - first - 1);
    const std::string rest =
        second == std::string::npos ? "" : line.substr(second + 1);
    if (kind == "say") {
      events->push_back({Event::Type::kSay, 0, std::stoul(rest)});
    } else if (kind == "poll") {
      events->push_back({Event::Type::kPoll});
    } else {
      events->push_back({Event::Type::kOp, ops->size()});
      ops->push_back({kind, rest, std::stol(line.substr(0, first))});
    }
  }
}

// What discfeed looks up for a list line: its first 12 characters without
// their blanks.
std::string LookupName(const std::string& line) {
  std::string name = line.substr(0, 12);
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

enum class FaultKind {
  kNotFound,
  kDenied,
  kIo,
  kShortRead,
  kShortWrite,
  kSigint
};

const char* SeamKind(FaultKind fault) {
  switch (fault) {
    case FaultKind::kNotFound:
      return "notfound";
    case FaultKind::kDenied:
      return "denied";
    case FaultKind::kIo:
      return "io";
    case FaultKind::kShortRead:
      return "shortread";
    case FaultKind::kShortWrite:
      return "shortwrite";
    case FaultKind::kSigint:
      return "sigint";
  }
  return "";
}

int FaultError(FaultKind fault) {
  switch (fault) {
    case FaultKind::kNotFound:
      return 2;
    case FaultKind::kDenied:
      return 5;
    case FaultKind::kIo:
      return 154;
    case FaultKind::kShortRead:
      return 100;
    case FaultKind::kShortWrite:
      return 101;
    case FaultKind::kSigint:
      break;
  }
  return 0;
}

// The meaning the screen gives an error number.
std::string Meaning(int error) {
  static const std::map<int, std::string> kMeanings = {
      {2, "file not found"},    {5, "access denied"},
      {100, "disk read error"}, {101, "disk write error"},
      {154, "data error"},      {162, "general failure"}};
  return kMeanings.at(error);
}

// The kinds of failure that fit each kind of operation: a name that is not
// there for what looks a name up, a refusal for what opens, reads, writes,
// renames or removes, an I/O error for everything, a short read for reads
// and a short write (a full disk) for writes. A Ctrl-C may come at any
// operation.
bool Fits(FaultKind fault, const std::string& op) {
  using F = FaultKind;
  static const std::map<std::string, std::set<FaultKind>> kFits = {
      {"open", {F::kNotFound, F::kDenied, F::kIo}},
      {"create", {F::kNotFound, F::kDenied, F::kIo}},
      {"find", {F::kNotFound, F::kDenied, F::kIo}},
      {"read", {F::kDenied, F::kIo, F::kShortRead}},
      {"write", {F::kDenied, F::kIo, F::kShortWrite}},
      {"truncate", {F::kIo}},
      {"size", {F::kIo}},
      {"close", {F::kIo}},
      {"console", {F::kIo}},
      {"lock", {F::kIo}},
      {"rename", {F::kDenied, F::kIo}},
      {"syncdir", {F::kIo}},
      {"backup", {F::kDenied, F::kIo}},
      {"remove", {F::kDenied, F::kIo}},
  };
  if (fault == FaultKind::kSigint) return true;
  auto it = kFits.find(op);
  return it != kFits.end() && it->second.count(fault) > 0;
}

// How a run with a fault must end.
struct Expected {
  int status = 0;
  bool report = false;  // the runtime error report of `status`
  std::string console;  // the screen, byte for byte
  Files files;          // every file of the tree, byte for byte
  // areajoin: whether the board is a new file put in place of the old one.
  bool replaced = false;
  // What a clean run afterwards must leave (discfeed, areadrop; areajoin's
  // next run adds its areas again and is checked on its own).
  Files after;
  // Set when the next run must list every file the clean run lists.
  bool same_entries_after = false;
};

// The fixture with one input changed, and what a clean run makes of it.
struct Variant {
  ToolRun run;
  Files after;
  bool replaced = false;
};

// A run's totals, summed over a tool's fixtures.
struct Figures {
  int injected = 0;
  int survived = 0;
  int runs = 0;
  size_t ops = 0;
  std::set<std::string> kinds;
};

class Matrix {
 public:
  Matrix(const ToolSetup& tool, const Fixture& fixture)
      : tool_(tool), fixture_(fixture) {
    Sandbox box;
    fixture_.build(box);
    before_ = Snapshot(box);
    box.MakeDir("seam");
    const ino_t board_before = Inode(box, BoardPath());
    clean_ = RunIn(tool_, box,
                   {{"DOSTEST_TRACE", box.Path("seam/trace").string()},
                    {"DOSTEST_COUNT", box.Path("seam/count").string()}});
    after_ = Snapshot(box);
    clean_replaced_ = Inode(box, BoardPath()) != board_before;
    ReadTrace(box.Get("seam/trace"), &events_, &ops_);
    // The pieces of the screen, as the tool put them.
    size_t at = 0;
    for (const Event& event : events_) {
      if (event.type != Event::Type::kSay) continue;
      pieces_.push_back(clean_.console.substr(at, event.bytes));
      at += event.bytes;
    }
    said_ = at;
    std::istringstream counts(box.Get("seam/count"));
    std::string word;
    counts >> word >> counted_;
  }

  // Checks the clean run and the fixture's reach, adding the kinds of
  // operation its trace holds to `kinds`; then places the tool's records
  // among the operations and the screen, and checks that played through
  // they leave what the clean run left.
  void CheckCleanRun(std::set<std::string>* kinds) {
    ASSERT_EQ(clean_.status, fixture_.status)
        << clean_.console << clean_.report;
    ASSERT_EQ(clean_.report, "");
    ASSERT_EQ(counted_, static_cast<long>(ops_.size()));
    for (size_t i = 0; i < ops_.size(); ++i) {
      ASSERT_EQ(ops_[i].number, static_cast<long>(i + 1));
    }
    // Written to a file, the screen goes out once, at the end, each piece
    // in the order the tool put it.
    ASSERT_FALSE(ops_.empty());
    ASSERT_EQ(ops_.back().kind, "console");
    ASSERT_EQ(Count("console", 0, ops_.size()), 1u);
    ASSERT_EQ(said_, clean_.console.size());
    for (const Op& op : ops_) kinds->insert(op.kind);

    PlaceOnTimeline();
    PlaceSteps();
    State played = Play(INT_MAX);
    End(&played, RunEnd::kDone, std::nullopt, FaultKind::kIo);
    ASSERT_EQ(Diff(after_, played.files), "");
    ASSERT_EQ(played.replaced, clean_replaced_);
    ASSERT_EQ(Printable(played.screen, 5000), Printable(clean_.console, 5000));
  }

  // Runs every operation with `fault` where it fits.
  Figures RunAll(FaultKind fault) {
    Figures figures;
    figures.ops = ops_.size();
    for (size_t k = 0; k < ops_.size(); ++k) {
      if (!Fits(fault, ops_[k].kind)) continue;
      ++figures.injected;
      figures.kinds.insert(ops_[k].kind);
      std::string problems = RunOne(k, fault, &figures.runs);
      if (problems.empty()) {
        ++figures.survived;
      } else {
        ADD_FAILURE() << tool_.name << " (" << fixture_.what
                      << "): " << SeamKind(fault) << " at " << k + 1 << " ("
                      << ops_[k].kind << " " << ops_[k].name
                      << "):" << problems;
      }
    }
    return figures;
  }

 private:
  // How a run ends, for what becomes of the records it holds.
  enum class RunEnd { kDone, kReport, kBreak };

  // Something a run does to its files and screen, at a place on the
  // timeline: makes (or empties) a file, writes a record (held until a
  // write operation takes it out), writes out what a file holds, puts
  // areajoin's new board in place of the old, removes it, or puts a piece
  // of text for the screen: at once, or, when `path` holds records, held
  // with them.
  struct Step {
    enum class Kind {
      kMake,
      kPut,
      kFlush,
      kCommit,
      kDiscard,
      kKeep,
      kSay
    } kind;
    int at = 0;
    std::string path;
    size_t offset = 0;  // kPut
    std::string bytes;  // kPut; kSay: the text
  };

  static Step NewStep(Step::Kind kind, int at, const std::string& path) {
    Step step;
    step.kind = kind;
    step.at = at;
    step.path = path;
    return step;
  }

  // The files and the screen as a run has left them so far, and what each
  // file still holds: records, and the text put after them.
  struct State {
    Files files;
    std::map<std::string, std::vector<const Step*>> held;
    std::string screen;
    bool replaced = false;
  };

  // The operations of `kind` from `from` to before `to`, on the file `name`
  // when one is given.
  size_t Count(const std::string& kind, size_t from, size_t to,
               const std::string& name = "") const {
    size_t n = 0;
    for (size_t i = from; i < to && i < ops_.size(); ++i) {
      if (ops_[i].kind == kind && (name.empty() || ops_[i].name == name)) ++n;
    }
    return n;
  }
  // The last operation of `kind` on the file `name` before `to`, if any.
  std::optional<size_t> LastBefore(size_t to, const std::string& kind,
                                   const std::string& name) const {
    for (size_t i = std::min(to, ops_.size()); i-- > 0;) {
      if (ops_[i].kind == kind && ops_[i].name == name) return i;
    }
    return std::nullopt;
  }
  std::optional<size_t> LastOn(const std::string& kind,
                               const std::string& name) const {
    return LastBefore(ops_.size(), kind, name);
  }

  // The fixture's file that a DOS name of the trace stands for: drive C is
  // "c", D is "d", a name without a drive lies in the tool's directory, and
  // each part is matched without regard to case, as the host layer finds
  // it, among the files the clean run left or the fixture holds ("areas.cd"
  // is work/AREAS.CD); a name of no file there is kept as spelled.
  std::string PathOf(const std::string& dos_name) const {
    // areadrop's new board is made under the run's own name and named as
    // the output it is to replace.
    if (tool_.kind == ToolKind::kAreadrop && dos_name == "fboards.dat") {
      return NewBoardPath();
    }
    std::string path;
    std::string rest = dos_name;
    if (rest.size() >= 2 && rest[1] == ':') {
      path = std::string(1, static_cast<char>(std::tolower(rest[0])));
      rest = rest.substr(2);
    } else {
      path = tool_.cwd;
    }
    std::stringstream stream(rest);
    std::string part;
    while (std::getline(stream, part, '\\')) {
      if (!part.empty()) path += "/" + part;
    }
    for (const Files* files : {&after_, &before_}) {
      for (const auto& [name, bytes] : *files) {
        if (Lower(name) == Lower(path)) return name;
      }
    }
    return path;
  }
  std::string BoardPath() const {
    return tool_.kind == ToolKind::kAreajoin ? "c/BBS/FBOARDS.DAT" : "";
  }
  // The file a replacement takes the place of: areajoin's board,
  // areadrop's output.
  std::string ReplacedPath() const {
    return tool_.kind == ToolKind::kAreadrop ? "work/FBOARDS.DAT" : BoardPath();
  }
  std::string NewBoardPath() const {
    return std::string("work/FBOARDS.DAT") + kOwnTemp;
  }
  // Where areajoin keeps the board it replaces.
  std::string BackupPath() const {
    return tool_.kind == ToolKind::kAreajoin ? "c/BBS/FBOARDS.BAK" : "";
  }

  // The timeline: each event of the trace has its place, at even numbers;
  // a step just before or after one of them sits on the odd number beside
  // it.
  void PlaceOnTimeline() {
    op_at_.assign(ops_.size(), 0);
    piece_at_.clear();
    polls_.clear();
    for (size_t i = 0; i < events_.size(); ++i) {
      const int at = 2 * static_cast<int>(i);
      switch (events_[i].type) {
        case Event::Type::kOp:
          op_at_[events_[i].op] = at;
          break;
        case Event::Type::kSay:
          piece_at_.push_back(at);
          break;
        case Event::Type::kPoll:
          polls_.push_back(at);
          break;
      }
    }
  }

  std::string Record(const std::string& bytes, size_t k, int size) const {
    return bytes.substr(k * size, size);
  }
  void AddPut(const std::string& path, size_t record, std::string bytes,
              int at) {
    const int size = RecordSize(path);
    Step step = NewStep(Step::Kind::kPut, at, path);
    step.offset = record * size;
    step.bytes = std::move(bytes);
    steps_.push_back(std::move(step));
  }

  // The steps of the clean run, each where the tool's rules place it.
  void PlaceSteps() {
    steps_.clear();
    for (size_t i = 0; i < ops_.size(); ++i) {
      const Op& op = ops_[i];
      if (op.kind == "write") {
        steps_.push_back(
            NewStep(Step::Kind::kFlush, op_at_[i], PathOf(op.name)));
      } else if (op.kind == "rename") {
        steps_.push_back(
            NewStep(Step::Kind::kCommit, op_at_[i], PathOf(op.name)));
      } else if (op.kind == "remove") {
        steps_.push_back(
            NewStep(Step::Kind::kDiscard, op_at_[i], PathOf(op.name)));
      } else if (op.kind == "backup" && !EndsWith(op.name, ".tmp")) {
        // The board is kept under the backup's name as the link or copy of
        // it is renamed there.
        steps_.push_back(
            NewStep(Step::Kind::kKeep, op_at_[i], PathOf(op.name)));
      }
    }
    switch (tool_.kind) {
      case ToolKind::kAreajoin:
        PlaceAreajoinSteps();
        break;
      case ToolKind::kDiscfeed:
        PlaceDiscfeedSteps();
        break;
      case ToolKind::kAreadrop:
        PlaceAreadropSteps();
        break;
    }
    for (size_t p = 0; p < pieces_.size(); ++p) {
      Step say = NewStep(Step::Kind::kSay, piece_at_[p], HeldWith(p));
      say.bytes = pieces_[p];
      steps_.push_back(std::move(say));
    }
    std::stable_sort(steps_.begin(), steps_.end(),
                     [](const Step& a, const Step& b) { return a.at < b.at; });
  }

  // The file whose records a piece of text is held with while that file
  // holds any: areajoin tells of each line of AREAS.CD with the board it
  // writes, discfeed of each entry with the area's listing. "" for text
  // that goes to the screen at once.
  std::string HeldWith(size_t p) const {
    const std::string& piece = pieces_[p];
    if (tool_.kind == ToolKind::kAreajoin &&
        (StartsWith(piece, "Area name: ") || StartsWith(piece, "Not added: ") ||
         StartsWith(piece, "Already an area"))) {
      return temp_.empty() ? BoardPath() : temp_;
    }
    if (tool_.kind == ToolKind::kDiscfeed && StartsWith(piece, "    Added ")) {
      return ListingBefore(piece_at_[p]);
    }
    return "";
  }
  // discfeed's listing of the area at `at`: the last one opened before.
  std::string ListingBefore(int at) const {
    std::string listing;
    for (size_t i = 0; i < ops_.size() && op_at_[i] < at; ++i) {
      if (ops_[i].kind == "open" &&
          RecordSize(PathOf(ops_[i].name)) == kListingSize) {
        listing = PathOf(ops_[i].name);
      }
    }
    return listing;
  }

  // areajoin makes its new board beside the old one when it can (the trace
  // then names the new board after its create), copies each old record into
  // it after the read that brought it (and, past the first 496, after the
  // write that took the held ones out), and writes each new area just
  // before the screen's "Area name: " piece of it, into the new board or
  // else onto the end of the old one.
  void PlaceAreajoinSteps() {
    const std::string board = BoardPath();
    const size_t create =
        Next(0, [](const Op& op) { return op.kind == "create"; });
    const std::string& temp_name = ops_.at(create).name;
    temp_ = PathOf(temp_name);
    const bool made = Next(create + 1, [&](const Op& op) {
                        return op.name == temp_name;
                      }) < ops_.size();
    if (!made) temp_.clear();
    const std::string target = made ? temp_ : board;
    const std::string& old = before_.at(board);
    const size_t old_records = old.size() / kBoardSize;
    if (made) {
      steps_.push_back(NewStep(Step::Kind::kMake, op_at_[create] + 1, temp_));
      std::vector<size_t> reads, writes;
      for (size_t i = 0; i < ops_.size(); ++i) {
        if (ops_[i].kind == "read" && PathOf(ops_[i].name) == board) {
          reads.push_back(i);
        }
        if (ops_[i].kind == "write" && ops_[i].name == temp_name) {
          writes.push_back(i);
        }
      }
      const size_t held = kRecordBufferBytes / kBoardSize;
      for (size_t r = 0; r < old_records; ++r) {
        size_t after = reads.at(r / held);
        if (r >= held) after = std::max(after, writes.at(r / held - 1));
        AddPut(temp_, r, Record(old, r, kBoardSize), op_at_[after] + 1);
      }
    }
    size_t added = 0;
    for (size_t p = 0; p < pieces_.size(); ++p) {
      if (!StartsWith(pieces_[p], "Area name: ")) continue;
      const size_t r = old_records + added++;
      AddPut(target, r, Record(after_.at(board), r, kBoardSize),
             piece_at_[p] - 1);
    }
  }

  // discfeed makes a listing that is not there and writes its empty header
  // at once; writes each entry just before its "Added" line, after the
  // records the listing held (after the header of a new one); and writes
  // the header with its count, when it changes, as the listing's last
  // write.
  void PlaceDiscfeedSteps() {
    std::map<std::string, size_t> base, added;
    for (size_t i = 0; i < ops_.size(); ++i) {
      const Op& op = ops_[i];
      const std::string path = PathOf(op.name);
      if (op.kind != "open" || RecordSize(path) != kListingSize) continue;
      std::optional<size_t> create = LastOn("create", op.name);
      if (create) {
        steps_.push_back(NewStep(Step::Kind::kMake, op_at_[*create] + 1, path));
        AddPut(path, 0, std::string(kListingSize, '\0'), op_at_[*create] + 1);
        base[path] = 1;
      } else {
        base[path] = before_.at(path).size() / kListingSize;
      }
      // A listing whose header holds its count already is not written
      // at the end: a new one's only write is its empty header, one that
      // was there and is never written is as it was.
      std::optional<size_t> last = LastOn("write", op.name);
      const bool header_only =
          create && Count("write", *create, ops_.size(), op.name) == 1;
      if (last && !header_only) {
        AddPut(path, 0, Record(after_.at(path), 0, kListingSize),
               op_at_[*last] - 1);
      }
    }
    for (size_t p = 0; p < pieces_.size(); ++p) {
      if (!StartsWith(pieces_[p], "    Added ")) continue;
      const std::string listing = ListingBefore(piece_at_[p]);
      const size_t r = base.at(listing) + added[listing]++;
      AddPut(listing, r, Record(after_.at(listing), r, kListingSize),
             piece_at_[p] - 1);
    }
  }

  // areadrop makes the new board beside the output at its create and
  // writes each area it keeps between the two pieces of that area's
  // "Checking" line; it takes the output's place at its rename.
  void PlaceAreadropSteps() {
    const size_t create =
        Next(0, [](const Op& op) { return op.kind == "create"; });
    const std::string made = PathOf(ops_.at(create).name);
    temp_ = made;
    steps_.push_back(NewStep(Step::Kind::kMake, op_at_[create] + 1, made));
    size_t kept = 0;
    for (size_t p = 0; p + 1 < pieces_.size(); ++p) {
      if (!StartsWith(pieces_[p], "Checking ") || pieces_[p + 1] != "\r\n") {
        continue;
      }
      AddPut(made, kept, Record(after_.at(ReplacedPath()), kept, kBoardSize),
             piece_at_[p] + 1);
      ++kept;
    }
  }

  size_t Next(size_t from, const std::function<bool(const Op&)>& is) const {
    for (size_t i = from; i < ops_.size(); ++i) {
      if (is(ops_[i])) return i;
    }
    return ops_.size();
  }

  static void WriteAt(std::string* file, size_t offset,
                      const std::string& bytes) {
    if (file->size() < offset + bytes.size()) {
      file->resize(offset + bytes.size(), '\0');
    }
    file->replace(offset, bytes.size(), bytes);
  }
  // Writes out the records `path` holds, and shows the text held with them.
  static void Flush(State* state, const std::string& path) {
    std::string& file = state->files[path];
    for (const Step* held : state->held[path]) {
      if (held->kind == Step::Kind::kPut) {
        WriteAt(&file, held->offset, held->bytes);
      } else {
        state->screen += held->bytes;
      }
    }
    state->held[path].clear();
  }
  static bool HoldsRecords(const State& state, const std::string& path) {
    auto it = state.held.find(path);
    return it != state.held.end() &&
           std::any_of(
               it->second.begin(), it->second.end(),
               [](const Step* held) { return held->kind == Step::Kind::kPut; });
  }
  // Does `step` to `state`.
  void Do(const Step& step, State* state) const {
    switch (step.kind) {
      case Step::Kind::kMake:
        state->files[step.path].clear();
        state->held[step.path].clear();
        break;
      case Step::Kind::kPut:
        state->held[step.path].push_back(&step);
        break;
      case Step::Kind::kFlush:
        Flush(state, step.path);
        break;
      case Step::Kind::kCommit:
        state->files[ReplacedPath()] = state->files[step.path];
        state->files.erase(step.path);
        // Only areajoin's board is watched for being a new file.
        state->replaced = tool_.kind == ToolKind::kAreajoin;
        break;
      case Step::Kind::kDiscard:
        state->files.erase(step.path);
        break;
      case Step::Kind::kKeep:
        state->files[step.path] = state->files[BoardPath()];
        break;
      case Step::Kind::kSay:
        if (!step.path.empty() && HoldsRecords(*state, step.path)) {
          state->held[step.path].push_back(&step);
        } else {
          state->screen += step.bytes;
        }
        break;
    }
  }

  // The files and screen as a run leaves them once it has done every step
  // before `stop`.
  State Play(int stop) const {
    State state;
    state.files = before_;
    for (const Step& step : steps_) {
      if (step.at >= stop) break;
      Do(step, &state);
    }
    return state;
  }

  // What the end of a run does to its files and screen. A write that fails
  // drops the records it was taking out, and the text held with them; a
  // short one puts half their bytes, and a file that then ends in a piece
  // of a record is cut back to its last whole one, never below what it
  // held before; the text of the records written whole shows. Every other
  // held record goes out with its text, but for areajoin's new board at the
  // tool's own end, where it is only to be removed (and so when that
  // removing fails). The new board then takes the old one's place at a
  // report or a Ctrl-C when it holds more than the old one did (a new
  // area); else it is removed (it stays when removing it is what failed).
  // A rename that failed is not tried again: the old board stays, and the
  // new one beside it, which the next run removes. areadrop's new board
  // never takes the output's place but at its rename: at any other end it
  // is dropped and removed, also when the rename failed (it stays only
  // when removing it is what failed, and no later run removes it).
  void End(State* state, RunEnd end, std::optional<size_t> failed,
           FaultKind fault) const {
    if (failed && ops_[*failed].kind == "write") {
      const std::string path = PathOf(ops_[*failed].name);
      std::vector<const Step*>& held = state->held[path];
      if (fault == FaultKind::kShortWrite && HoldsRecords(*state, path)) {
        std::string bytes;
        size_t start = 0;
        bool first = true;
        for (const Step* put : held) {
          if (put->kind != Step::Kind::kPut) continue;
          if (first) start = put->offset;
          first = false;
          bytes += put->bytes;
        }
        const size_t half = bytes.size() / 2;
        std::string& file = state->files[path];
        const size_t old_size = file.size();
        WriteAt(&file, start, bytes.substr(0, half));
        const size_t size = RecordSize(path);
        const size_t keep = std::max(old_size, start + half / size * size);
        if (file.size() > keep) file.resize(keep);
        // The text of the whole records written shows.
        size_t whole = half / size, puts = 0;
        for (const Step* item : held) {
          if (item->kind == Step::Kind::kPut) {
            if (++puts > whole) break;
          } else {
            state->screen += item->bytes;
          }
        }
      }
      held.clear();
    }
    // A remove that fails has dropped the new board's held records first.
    const bool removing = end == RunEnd::kDone ||
                          tool_.kind == ToolKind::kAreadrop ||
                          (failed && ops_[*failed].kind == "remove");
    for (auto& [path, held] : state->held) {
      if (path == temp_ && removing) {
        held.clear();
      } else {
        Flush(state, path);
      }
    }
    if (temp_.empty() || state->files.count(temp_) == 0) return;
    if (failed && ops_[*failed].kind == "remove") return;
    if (tool_.kind == ToolKind::kAreadrop) {
      state->files.erase(temp_);
      return;
    }
    if (failed && ops_[*failed].kind == "rename") return;
    if (end != RunEnd::kDone &&
        state->files[temp_].size() > before_.at(BoardPath()).size()) {
      // The board it replaces is kept first.
      state->files[BackupPath()] = state->files[BoardPath()];
      state->files[BoardPath()] = state->files[temp_];
      state->replaced = true;
    }
    state->files.erase(temp_);
  }

  // How a variant of the fixture changes one of its input files.
  enum class Change { kRemove, kCut, kDropLine };
  // A clean run of the fixture with one input file removed, cut after its
  // first `n` bytes, or without its line `n` (from 0); cached. A file the
  // run makes in place of a removed one is known by the removed one's
  // spelling, as a run that found the old one not there would have emptied
  // it under its own name.
  const Variant& Changed(const std::string& path, Change change, size_t n = 0) {
    std::string key = path + "#" + std::to_string(static_cast<int>(change)) +
                      "#" + std::to_string(n);
    auto it = variants_.find(key);
    if (it != variants_.end()) return it->second;
    Sandbox box;
    fixture_.build(box);
    if (change == Change::kRemove) {
      fs::remove(box.Path(path));
    } else {
      std::string text = box.Get(path);
      if (change == Change::kCut) {
        box.Put(path, text.substr(0, n));
      } else {
        size_t at = 0;
        for (size_t i = 0; i < n; ++i) at = text.find("\r\n", at) + 2;
        size_t next = text.find("\r\n", at) + 2;
        box.Put(path, text.substr(0, at) + text.substr(next));
      }
    }
    const ino_t board_before = Inode(box, BoardPath());
    Variant variant;
    variant.run = RunIn(tool_, box);
    variant.replaced = Inode(box, BoardPath()) != board_before;
    for (auto& [name, bytes] : Snapshot(box)) {
      variant.after[Lower(name) == Lower(path) ? path : name] = bytes;
    }
    return variants_[key] = std::move(variant);
  }
  // What the variant's run leaves, with the changed input put back as the
  // fixture has it.
  Files Restored(const Variant& variant, const std::string& path) const {
    Files files = variant.after;
    auto it = before_.find(path);
    if (it != before_.end()) files[path] = it->second;
    return files;
  }
  // What a clean run leaves when it starts from `files`; cached.
  const Files& CleanRunFrom(const Files& files) {
    auto it = clean_from_.find(files);
    if (it != clean_from_.end()) return it->second;
    Sandbox box;
    fixture_.build(box);
    for (const auto& [path, bytes] : Snapshot(box)) {
      if (files.count(path) == 0) fs::remove(box.Path(path));
    }
    for (const auto& [path, bytes] : files) box.Put(path, bytes);
    RunIn(tool_, box);
    return clean_from_[files] = Snapshot(box);
  }

  // The run goes on and ends as the clean run does.
  Expected Clean() const {
    Expected e;
    e.status = clean_.status;
    e.console = clean_.console;
    e.files = after_;
    e.replaced = clean_replaced_;
    e.after = after_;
    return e;
  }
  // The clean run's end, with `line` put in after its piece of text `after`
  // (the first that is so) or, with `after` empty, before its last "Done.".
  Expected CleanWithLine(const std::string& after, const std::string& line) {
    Expected e = Clean();
    const std::string done = tool_.kind == ToolKind::kAreadrop
                                 ? "\r\nDone. Now you must copy"
                                 : kDoneLine;
    size_t at = e.console.rfind(kKeptLine);
    if (at == std::string::npos) at = e.console.rfind(done);
    if (!after.empty()) at = e.console.find(after) + after.size();
    e.console.insert(at, line + "\r\n");
    return e;
  }
  // The run ends with the report for `error` at operation k: the screen so
  // far with the text of the records written out at the end, then the line
  // that names the file the operation was on.
  Expected Stopped(size_t k, FaultKind fault, int error) const {
    State state = Play(op_at_[k]);
    End(&state, RunEnd::kReport, k, fault);
    Expected e;
    e.status = error;
    e.report = true;
    e.console = state.screen + ops_[k].name + ": " + Meaning(error) + "\r\n";
    e.files = state.files;
    e.replaced = state.replaced;
    e.after = after_;
    return e;
  }
  // The tool's own end at operation k, with `message`: the run did not do
  // what was asked.
  Expected Message(size_t k, const std::string& message) const {
    State state = Play(op_at_[k]);
    state.screen += message + "\r\n\r\nExiting\r\n\r\n";
    End(&state, RunEnd::kDone, k, FaultKind::kIo);
    Expected e;
    e.status = 1;
    e.console = state.screen;
    e.files = state.files;
    e.replaced = state.replaced;
    e.after = after_;
    return e;
  }
  // A Ctrl-C at operation k: the run ends at the first look at the signals
  // after it, or at the first console write after it, with that write's
  // text; then what the files hold goes out, with its text, and "^C"
  // follows. discfeed, stopped after its first line, then stores the count
  // of the listing it was filling and ends with the line that says to run
  // it again. With neither after it, the run ends as the clean run does.
  Expected Break(size_t k) const {
    const int from = op_at_[k];
    int stop = INT_MAX;
    for (int poll : polls_) {
      if (poll > from) {
        stop = poll;
        break;
      }
    }
    for (size_t p = 0; p < pieces_.size(); ++p) {
      const int at = piece_at_[p];
      if (at <= from || at >= stop) continue;
      // Text held with records is no console write.
      const State before = Play(at);
      const std::string held_with = HeldWith(p);
      if (held_with.empty() || !HoldsRecords(before, held_with)) {
        stop = at + 1;
        break;
      }
    }
    if (stop == INT_MAX) return Clean();
    State state = Play(stop);
    End(&state, RunEnd::kBreak, std::nullopt, FaultKind::kSigint);
    std::string end = "^C\r\n";
    if (tool_.kind == ToolKind::kDiscfeed && !piece_at_.empty() &&
        stop > piece_at_[0] + 1) {
      StoreFilledCount(stop, &state);
      end += "Stopped; run discfeed again to finish the listings.\r\n";
    }
    Expected e;
    e.status = 255;
    e.console = state.screen + end;
    e.files = state.files;
    e.replaced = state.replaced;
    e.after = after_;
    return e;
  }
  // discfeed stopped at `stop`: the listing it was filling (opened last
  // before, and not closed since) gets the count of its entries in its
  // header, the other bytes kept; a listing without a whole record, an
  // all-zero header.
  void StoreFilledCount(int stop, State* state) const {
    std::string listing, listing_op;
    for (size_t i = 0; i < ops_.size() && op_at_[i] < stop; ++i) {
      if (RecordSize(PathOf(ops_[i].name)) != kListingSize) continue;
      if (ops_[i].kind == "open") {
        listing = PathOf(ops_[i].name);
        listing_op = ops_[i].name;
      } else if (ops_[i].kind == "close" && ops_[i].name == listing_op) {
        listing.clear();
      }
    }
    if (listing.empty()) return;
    std::string& file = state->files[listing];
    const size_t records = file.size() / kListingSize;
    if (records == 0) {
      WriteAt(&file, 0, std::string(kListingSize, '\0'));
      return;
    }
    const size_t count = (records - 1) & 0xFFFF;
    file[95] = static_cast<char>(count & 0xFF);
    file[96] = static_cast<char>(count >> 8);
  }

  // A run whose fault made it see the input as the variant has it: it ends
  // as the variant's run does. Unless the fault `lasts` (a listing made
  // anew), the changed input is as it was, and the next run lists every
  // file a clean run lists.
  Expected Like(const Variant& variant, const std::string& path,
                bool lasts = false) {
    Expected e;
    e.status = variant.run.status;
    e.console = variant.run.console;
    e.files = lasts ? variant.after : Restored(variant, path);
    e.replaced = variant.replaced;
    if (tool_.kind != ToolKind::kAreajoin) e.after = CleanRunFrom(e.files);
    e.same_entries_after = !lasts;
    return e;
  }

  // The bytes the record read at operation k asks for: the rest of the
  // file from where the reads stand, at most a buffer's worth. Reads go on
  // from where the file's last other operation left them: its start, or
  // record 1 where discfeed notes a listing's entries (the reads after a
  // count that is not the listing's last).
  size_t RecordReadAsks(size_t k) const {
    const Op& op = ops_[k];
    const std::string path = PathOf(op.name);
    const int size = RecordSize(path);
    size_t last = k;
    while (last > 0 &&
           !(ops_[last - 1].name == op.name && ops_[last - 1].kind != "read")) {
      --last;
    }
    const size_t previous = last - 1;
    size_t start = 0;
    if (tool_.kind == ToolKind::kDiscfeed && size == kListingSize &&
        ops_[previous].kind == "size" && LastOn("size", op.name) != previous) {
      start = kListingSize;
    }
    const size_t buffer = kRecordBufferBytes / size * size;
    const size_t at = start + Count("read", last, k, op.name) * buffer;
    const size_t file_size = Play(op_at_[k]).files[path].size();
    return file_size > at ? std::min(buffer, file_size - at) : 0;
  }
  // Where a text ends when its read at operation k comes back short: half
  // the bytes that read asks for come.
  size_t ShortTextEnd(size_t k) const {
    const std::string path = PathOf(ops_[k].name);
    const size_t opened = LastBefore(k, "open", ops_[k].name).value();
    const size_t at = Count("read", opened, k, ops_[k].name) * kTextPieceBytes;
    const size_t size = before_.at(path).size();
    return at + std::min(kTextPieceBytes, size - at) / 2;
  }
  // The list and the line (from 0) that discfeed's look-up at operation k
  // was made for: each look-up of a list is for the next line whose name is
  // the one looked up.
  std::pair<std::string, size_t> LookedUpLine(size_t k) const {
    size_t open = k;
    while (!(ops_[open].kind == "open" &&
             RecordSize(PathOf(ops_[open].name)) == 0)) {
      --open;
    }
    const std::string& list = ops_[open].name;
    const std::string dir = list.substr(0, list.rfind('\\') + 1);
    const std::vector<std::string> lines = TextLines(before_.at(PathOf(list)));
    size_t line = 0;
    bool first = true;
    for (size_t i = open + 1; i <= k; ++i) {
      if (ops_[i].kind != "find") continue;
      const std::string name = ops_[i].name.substr(dir.size());
      if (!first) ++line;
      first = false;
      while (line < lines.size() && LookupName(lines[line]) != name) ++line;
    }
    return {PathOf(list), line};
  }

  // The data directory as the tool names it on its command line.
  std::string DataDir() const {
    return tool_.kind == ToolKind::kAreajoin ? "C:\\BBS\\"
                                             : "C:\\BBS\\DFILES\\";
  }

  // `console` with the totals line's count of listed files not found moved
  // by `delta`.
  static std::string NotFoundMoved(std::string console, int delta) {
    static const std::regex kTotals(
        "; ([0-9]+) listed files? (was|were) not found\\.\r\n");
    std::smatch match;
    if (!std::regex_search(console, match, kTotals)) return console;
    const int n = std::stoi(match[1]) + delta;
    const std::string line =
        "; " + std::to_string(n) +
        (n == 1 ? " listed file was" : " listed files were") +
        " not found.\r\n";
    return console.replace(match.position(0), match.length(0), line);
  }

  // The "Added" lines of the clean run's area whose list line is looked up
  // at operation k, before that look-up.
  size_t AddedBefore(size_t k) const {
    size_t added = 0;
    for (size_t p = 0; p < pieces_.size() && piece_at_[p] < op_at_[k]; ++p) {
      if (StartsWith(pieces_[p], "Opening ")) {
        added = 0;
      } else if (StartsWith(pieces_[p], "    Added ")) {
        ++added;
      }
    }
    return added;
  }

  // The end that the tool's rules give to `fault` at operation k.
  Expected Decide(size_t k, FaultKind fault) {
    const Op& op = ops_[k];
    if (fault == FaultKind::kSigint) return Break(k);
    if (op.kind == "console") {
      // The screen's one write fails at the end: its held text is dropped.
      Expected e = Stopped(k, fault, 162);
      e.console = "";
      return e;
    }
    const int error = FaultError(fault);
    // A lock that cannot be taken for another reason than another run is
    // said, and the run goes on without it.
    if (op.kind == "lock") {
      return CleanWithLine(pieces_.at(0), "Cannot lock " + DataDir() + ": " +
                                              Meaning(error) +
                                              "; going on without.");
    }
    // The board a run replaces is kept by a link, else a copy, renamed
    // into place: a link that fails leaves it to the copy; a rename that
    // fails keeps none, and says so in place of the line that names it.
    if (op.kind == "backup" && EndsWith(op.name, ".tmp")) return Clean();
    if (op.kind == "backup") {
      Expected e = Clean();
      const size_t at = e.console.rfind(kKeptLine);
      e.console.replace(
          at, e.console.find("\r\n", at) - at,
          "Cannot keep the board before this run: " + Meaning(error) + ".");
      e.files.erase(BackupPath());
      return e;
    }
    // Once the new board is in place, a failure to write its directory out
    // is said before the end, and the run is done.
    if (op.kind == "syncdir") {
      return CleanWithLine("", op.name.substr(0, op.name.rfind('\\') + 1) +
                                   "fboards.dat is in place, but writing its "
                                   "directory out failed: " +
                                   Meaning(error) + ".");
    }
    const std::string path = PathOf(op.name);
    if (op.kind == "read" && fault == FaultKind::kShortRead) {
      // A text ends where its read came back short; a record file reads on
      // for the rest, and fails with 100 when less than a record came.
      if (RecordSize(path) == 0) {
        return Like(Changed(path, Change::kCut, ShortTextEnd(k)), path);
      }
      if (RecordReadAsks(k) / 2 >= static_cast<size_t>(RecordSize(path))) {
        return Clean();
      }
      return Stopped(k, fault, error);
    }
    // The files a tool only opens to read, or must find: not there, the
    // tool's own message; there but unreadable, the report.
    switch (tool_.kind) {
      case ToolKind::kAreajoin:
        if (op.kind == "open" && EndsWith(op.name, "fboards.dat") &&
            fault == FaultKind::kNotFound) {
          return Message(k, "C:\\BBS\\FBOARDS.DAT not found....");
        }
        if (op.kind == "create") {
          // No new board can be made: the new areas go onto the end of the
          // old board, which stays the same file, and no backup is kept.
          Expected e = Clean();
          e.replaced = false;
          const size_t kept = e.console.rfind(kKeptLine);
          if (kept != std::string::npos) {
            e.console.erase(kept, e.console.find("\r\n", kept) + 2 - kept);
          }
          e.files.erase(BackupPath());
          return e;
        }
        if (op.kind == "open" && EndsWith(op.name, "areas.cd") &&
            fault == FaultKind::kNotFound) {
          return Message(
              k,
              "AREAS.CD not found.... please make one if you plan to use "
              "this program.");
        }
        // The new board, written out to the disk and in place, is closed:
        // a failure to close it loses nothing.
        if (op.kind == "close" && LastBefore(k, "rename", op.name)) {
          return Clean();
        }
        // A listing number is looked for in the data directory before it
        // is given: a listing not found leaves its number free, so only a
        // miss of the listing that is there changes the run.
        if (op.kind == "find" && fault == FaultKind::kNotFound) {
          if (UpperName(op.name) != "C:\\BBS\\FILES2.DIR") return Clean();
          return Like(Changed("c/BBS/FILES2.dir", Change::kRemove),
                      "c/BBS/FILES2.dir");
        }
        // The end's own write of the new board's held records and its
        // removal of the new board (the message end of "no AREAS.CD") are
        // failures of file operations like any other: the report, after
        // the line that names the file.
        return Stopped(k, fault, error);
      case ToolKind::kDiscfeed:
        if (op.kind == "open" && RecordSize(path) == kListingSize &&
            fault == FaultKind::kNotFound) {
          // A listing that is not there is made anew.
          return Like(Changed(path, Change::kRemove), path, true);
        }
        if (op.kind == "open" && RecordSize(path) == 0) {
          // A list that cannot be opened gives the area no entries; one
          // that is there but cannot be read is said so after its
          // "Opening" line, and the run did not do all it was asked.
          Expected e = Like(Changed(path, Change::kRemove), path);
          if (fault != FaultKind::kNotFound) {
            const std::string opening = "Opening " + op.name + "\r\n";
            char number[8];
            std::snprintf(number, sizeof number, "%03d", error);
            e.console.insert(e.console.find(opening) + opening.size(),
                             "Cannot read " + op.name + ": " + Meaning(error) +
                                 " (error " + number + ").\r\n");
            e.status = 1;
          }
          return e;
        }
        if (op.kind == "find") {
          // A look-up that fails: its list line adds nothing, as if the
          // list did not hold it. "Not found" counts it among the listed
          // files not found; any other failure is said where the line's
          // entry would have been, and the run did not do all it was
          // asked.
          auto [list, line] = LookedUpLine(k);
          Expected e = Like(Changed(list, Change::kDropLine, line), list);
          if (fault == FaultKind::kNotFound) {
            e.console = NotFoundMoved(e.console, 1);
            return e;
          }
          const std::string list_name = [&] {
            size_t open = k;
            while (!(ops_[open].kind == "open" &&
                     RecordSize(PathOf(ops_[open].name)) == 0)) {
              --open;
            }
            return ops_[open].name;
          }();
          const std::string opening = "Opening " + list_name + "\r\n";
          size_t at = e.console.find(opening) + opening.size();
          for (size_t n = AddedBefore(k); n > 0; --n) {
            at = e.console.find("\r\n", at) + 2;
          }
          char number[8];
          std::snprintf(number, sizeof number, "%03d", error);
          e.console.insert(at, "Cannot read " + op.name + ": " +
                                   Meaning(error) + " (error " + number +
                                   ").\r\n");
          e.status = 1;
          return e;
        }
        return Stopped(k, fault, error);
      case ToolKind::kAreadrop:
        if (op.kind == "open" && op.name == "C:\\BBS\\DFILES\\fboards.dat" &&
            fault == FaultKind::kNotFound) {
          return Message(k, "C:\\BBS\\DFILES\\FBOARDS.DAT not found....");
        }
        // The new board, written out to the disk and in place, is closed:
        // a failure to close it loses nothing.
        if (op.kind == "close" && LastBefore(k, "rename", op.name)) {
          return Clean();
        }
        // The guard looks up the board and the current directory's
        // FBOARDS.DAT: one not there is not the board; any other failure
        // ends the run before anything is made.
        if (op.kind == "find") {
          if (fault == FaultKind::kNotFound) return Clean();
          return Message(k,
                         "Cannot tell whether FBOARDS.DAT here is the "
                         "board: " +
                             Meaning(error) + ".");
        }
        return Stopped(k, fault, error);
    }
    return Stopped(k, fault, error);
  }

  std::string CheckTorn(const Files& files) const {
    std::string problems;
    for (const auto& [path, bytes] : files) {
      int size = RecordSize(path);
      if (size != 0 && bytes.size() % size != 0) {
        problems +=
            " torn " + path + " (" + std::to_string(bytes.size()) + " bytes);";
      }
    }
    return problems;
  }

  // After a whole run, each listing's count is the number of its entries,
  // and no file is listed twice.
  std::string CheckListings(const Files& files) const {
    std::string problems;
    for (const auto& [path, bytes] : files) {
      if (RecordSize(path) != kListingSize || bytes.size() < kListingSize) {
        continue;
      }
      const size_t count = static_cast<uint8_t>(bytes[95]) |
                           static_cast<uint8_t>(bytes[96]) << 8;
      if (count != bytes.size() / kListingSize - 1) {
        problems += " " + path + " counts " + std::to_string(count) + ";";
      }
      const std::multiset<std::string> names = EntryNames(bytes);
      if (std::set<std::string>(names.begin(), names.end()).size() !=
          names.size()) {
        problems += " " + path + " lists a file twice;";
      }
    }
    return problems;
  }

  // The upper-case paths, with their trailing backslash, of the board's
  // areas.
  static std::set<std::string> AreaPaths(const std::string& board) {
    std::set<std::string> paths;
    for (const BoardRecord& area : ParseBoard(board)) {
      std::string path = AreaPath(area).str();
      if (path.empty() || path.back() != '\\') path += '\\';
      for (char& c : path) c = static_cast<char>(std::toupper(c));
      paths.insert(path);
    }
    return paths;
  }

  // areajoin's next run: it leaves the board's records as they were and adds
  // the areas of AREAS.CD that the board does not hold yet, as the clean
  // run adds them (numbered on from what is in use); no listing name is
  // used twice on the board, and every other file is as the fixture has it
  // (no new board left beside the old).
  std::string CheckAreajoinNextRun(const Files& got, const Files& then) const {
    const std::string board = BoardPath();
    std::string problems;
    auto it = then.find(board);
    auto was = got.find(board);
    if (it == then.end() || was == got.end()) return " the board is missing;";
    const std::string& earlier = was->second;
    if (it->second.compare(0, earlier.size(), earlier) != 0) {
      problems += " the next run changed the board's earlier records;";
    }
    auto masked = [](std::string records) {
      for (size_t at = 0; at + kBoardSize <= records.size(); at += kBoardSize) {
        std::fill(records.begin() + at + 40, records.begin() + at + 49, 0);
      }
      return records;
    };
    const std::string added =
        it->second.substr(std::min(earlier.size(), it->second.size()));
    const std::set<std::string> there = AreaPaths(earlier);
    std::string want_added;
    const std::string clean_added =
        after_.at(board).substr(before_.at(board).size());
    for (size_t at = 0; at + kBoardSize <= clean_added.size();
         at += kBoardSize) {
      const std::string record = clean_added.substr(at, kBoardSize);
      if (there.count(*AreaPaths(record).begin()) == 0) want_added += record;
    }
    if (masked(added) != masked(want_added)) {
      problems += " the next run added other records;";
    }
    std::set<std::string> names;
    for (size_t at = 0; at + kBoardSize <= it->second.size();
         at += kBoardSize) {
      const std::string name =
          it->second.substr(at + 41, static_cast<uint8_t>(it->second[at + 40]));
      if (name.empty() || (name[0] != '@' && name[0] != '`')) continue;
      if (!names.insert(Lower(name.substr(1))).second) {
        problems += " listing name " + name + " used twice;";
      }
    }
    // The backup is the board that the last run to replace it replaced.
    const std::string backup = BackupPath();
    auto kept = then.find(backup);
    // A run that can make no new board appends in place, and keeps none.
    const bool replaced_again = added.size() > 0 && !temp_.empty();
    if (replaced_again && (kept == then.end() || kept->second != earlier)) {
      problems += " the next run kept no backup of the board it replaced;";
    }
    if (!replaced_again && got.contains(backup) != then.contains(backup)) {
      problems += " the next run changed the backup;";
    }
    if (!replaced_again && got.contains(backup) &&
        got.at(backup) != then.at(backup)) {
      problems += " the next run changed the backup;";
    }
    Files others = then, want = before_;
    others.erase(board);
    want.erase(board);
    others.erase(backup);
    want.erase(backup);
    std::string diff = Diff(want, others);
    if (!diff.empty()) problems += " after the next run:" + diff;
    return problems;
  }

  std::string RunOne(size_t k, FaultKind fault, int* runs) {
    Expected e = Decide(k, fault);
    // areadrop's new board left beside the output stays there: no later
    // run takes another run's for its own.
    if (tool_.kind == ToolKind::kAreadrop && e.files.count(temp_) > 0) {
      e.after[temp_] = e.files.at(temp_);
    }
    Sandbox box;
    fixture_.build(box);
    const ino_t board_before = Inode(box, BoardPath());
    std::map<std::string, std::string> env;
    if (fault == FaultKind::kSigint) {
      env["DOSTEST_SIGINT_AT"] = std::to_string(k + 1);
    } else {
      env["DOSTEST_FAIL_AT"] = std::to_string(k + 1);
      env["DOSTEST_FAIL_KIND"] = SeamKind(fault);
    }
    ToolRun run = RunIn(tool_, box, env);
    ++*runs;
    std::string problems;
    if (run.status != e.status) {
      problems += " status " + std::to_string(run.status) + ", want " +
                  std::to_string(e.status) + ";";
    }
    if (e.report) {
      char want[80];
      std::snprintf(want, sizeof want,
                    "^Runtime error %03d at %04X:[0-9A-F]{4}\\.\r\n$", e.status,
                    tool_.module);
      if (!std::regex_search(run.report, std::regex(want))) {
        problems += " report '" + Printable(run.report) + "';";
      }
    } else if (!run.report.empty()) {
      problems += " report '" + Printable(run.report) + "';";
    }
    if (run.console != e.console) {
      problems += " screen '" + Printable(run.console, 2000) + "', want '" +
                  Printable(e.console, 2000) + "';";
    }
    Files got = Snapshot(box);
    problems += CheckTorn(got);
    std::string diff = Diff(e.files, got);
    if (!diff.empty()) problems += " files:" + diff;
    if (tool_.kind == ToolKind::kAreajoin &&
        (Inode(box, BoardPath()) != board_before) != e.replaced) {
      problems += e.replaced ? " the board was not put in place;"
                             : " the board was replaced;";
    }

    // A clean run afterwards.
    ToolRun again = RunIn(tool_, box);
    ++*runs;
    if (again.status != clean_.status || !again.report.empty()) {
      problems += " the next run ended with " + std::to_string(again.status) +
                  " '" + Printable(again.report) + "';";
    }
    Files then = Snapshot(box);
    problems += CheckTorn(then);
    if (tool_.kind == ToolKind::kAreajoin) {
      problems += CheckAreajoinNextRun(got, then);
      return problems;
    }
    diff = Diff(e.after, then);
    if (!diff.empty()) problems += " after the next run:" + diff;
    problems += CheckListings(then);
    if (e.same_entries_after) {
      for (const auto& [path, bytes] : after_) {
        if (RecordSize(path) != kListingSize) continue;
        auto it = then.find(path);
        if (it == then.end() || EntryNames(it->second) != EntryNames(bytes)) {
          problems += " after the next run " + path +
                      " lists other files than a clean run;";
        }
      }
    }
    return problems;
  }

  const ToolSetup& tool_;
  const Fixture& fixture_;
  Files before_, after_;
  ToolRun clean_;
  bool clean_replaced_ = false;
  std::vector<Op> ops_;
  std::vector<Event> events_;
  std::vector<std::string> pieces_;
  long counted_ = -1;
  size_t said_ = 0;  // the bytes of the pieces
  std::vector<int> op_at_, piece_at_;
  std::vector<int> polls_;  // where the run looks at the noted signals
  std::vector<Step> steps_;
  // areajoin's new board beside the old one, when the run makes one.
  std::string temp_;
  std::map<std::string, Variant> variants_;
  std::map<Files, Files> clean_from_;
};

struct MatrixCase {
  ToolKind tool;
  FaultKind fault;
};

class FaultMatrixTest : public testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrixTest, EveryOperation) {
  const MatrixCase c = GetParam();
  const ToolSetup& tool = SetupOf(c.tool);
  std::vector<std::unique_ptr<Matrix>> matrices;
  std::set<std::string> reached;
  for (const Fixture& fixture : tool.fixtures) {
    matrices.push_back(std::make_unique<Matrix>(tool, fixture));
    matrices.back()->CheckCleanRun(&reached);
    if (testing::Test::HasFatalFailure()) return;
  }
  ASSERT_EQ(reached, tool.kinds);
  Figures total;
  for (auto& matrix : matrices) {
    Figures figures = matrix->RunAll(c.fault);
    total.injected += figures.injected;
    total.survived += figures.survived;
    total.runs += figures.runs;
    total.ops += figures.ops;
    total.kinds.insert(figures.kinds.begin(), figures.kinds.end());
  }
  std::string kind_list;
  for (const std::string& kind : total.kinds) kind_list += " " + kind;
  std::printf(
      "fault matrix: %s, %s: %d faults injected at %zu operations "
      "(%s), %d survived, %d runs\n",
      tool.name, SeamKind(c.fault), total.injected, total.ops,
      kind_list.c_str() + (kind_list.empty() ? 0 : 1), total.survived,
      total.runs);
  std::fflush(stdout);
}

std::string CaseName(const testing::TestParamInfo<MatrixCase>& info) {
  return std::string(SetupOf(info.param.tool).name) + "_" +
         SeamKind(info.param.fault);
}

std::vector<MatrixCase> AllCases() {
  std::vector<MatrixCase> cases;
  for (ToolKind tool :
       {ToolKind::kAreajoin, ToolKind::kDiscfeed, ToolKind::kAreadrop}) {
    for (FaultKind fault :
         {FaultKind::kNotFound, FaultKind::kDenied, FaultKind::kIo,
          FaultKind::kShortRead, FaultKind::kShortWrite, FaultKind::kSigint}) {
      cases.push_back({tool, fault});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Tools, FaultMatrixTest, testing::ValuesIn(AllCases()),
                         CaseName);

// A real Ctrl-C, sent while discfeed works through a long list in many
// areas: it ends at its next line on the screen with "^C", the line that
// says to run it again and status 255; every listing holds whole records
// only, its count stored, the one being filled too; and the board is as it
// was.
TEST(RealCtrlCTest, StopsALongDiscfeedRun) {
  constexpr int kAreas = 20;
  constexpr int kLines = 20000;
  Sandbox box;
  std::vector<BoardRecord> areas;
  for (int i = 1; i <= kAreas; ++i) {
    areas.push_back(MakeBoard("Big " + std::to_string(i),
                              "@FILES" + std::to_string(i), "D:\\BIG\\"));
  }
  const std::string board = BoardBytes(areas);
  box.Put("c/BBS/DFILES/FBOARDS.DAT", board);
  // Every fifth line names a file: "ABCDEFGH" and four digits finds
  // ABCDEFGH by the 8.3 rules, and each is an entry of its own.
  std::string list;
  for (int i = 0; i < kLines; ++i) {
    char line[64];
    if (i % 5 == 0) {
      std::snprintf(line, sizeof line, "ABCDEFGH%04d  Entry %d\r\n", i / 5, i);
    } else {
      std::snprintf(line, sizeof line, "NONE%04d.ZIP  Not there\r\n",
                    i % 10000);
    }
    list += line;
  }
  box.Put("d/BIG/SFFILES.BBS", list);
  box.Put("d/BIG/ABCDEFGH", std::string(500, 'x'));
  box.MakeDir("work");

  RunningTool running =
      StartTool({DISCFEED_PATH,
                 {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
                 box.Path("work"),
                 {{"DOSDRIVE_C", box.Path("c").string()},
                  {"DOSDRIVE_D", box.Path("d").string()},
                  {"DOSTEST_DATE", kDate}}});
  // The screen's first bytes come out once 64 KiB are held: the run is
  // well under way, with most of it still to come.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::error_code error;
    auto size = fs::file_size(running.console_path(), error);
    if ((!error && size > 0) || std::chrono::steady_clock::now() > give_up) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(kill(running.pid, SIGINT), 0);
  ToolRun run = FinishTool(running);

  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.report, "");
  const std::string end =
      "^C\r\nStopped; run discfeed again to finish the listings.\r\n";
  ASSERT_GE(run.console.size(), end.size());
  EXPECT_EQ(run.console.substr(run.console.size() - end.size()), end);
  EXPECT_EQ(run.console.find("Done."), std::string::npos);
  EXPECT_EQ(box.Get("c/BBS/DFILES/FBOARDS.DAT"), board);
  int listings = 0;
  for (const auto& entry : fs::directory_iterator(box.Path("c/BBS/DFILES"))) {
    // New listings are named in upper case (FILES1.DIR).
    if (Lower(entry.path().extension().string()) != ".dir") continue;
    ++listings;
    EXPECT_EQ(entry.file_size() % kListingSize, 0u) << entry.path();
    const std::string bytes =
        box.Get(fs::relative(entry.path(), box.root()).generic_string());
    ASSERT_GE(bytes.size(), static_cast<size_t>(kListingSize));
    EXPECT_EQ(static_cast<uint8_t>(bytes[95]) | static_cast<uint8_t>(bytes[96])
                                                    << 8,
              static_cast<int>(bytes.size() / kListingSize) - 1)
        << entry.path();
  }
  EXPECT_GE(listings, 1);
  EXPECT_LT(listings, kAreas);
  std::printf(
      "real Ctrl-C: discfeed stopped after %d of %d areas, %zu "
      "bytes on the screen\n",
      listings, kAreas, run.console.size());
}

}  // namespace

}  // namespace dosrt
