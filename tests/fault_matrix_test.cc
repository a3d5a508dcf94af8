// The fault matrix. Each tool runs on a fixture that reaches every kind of
// file operation it makes; a clean run's trace lists those operations. Then
// each operation in turn fails through the seam, once for every kind of
// failure that fits it, and a Ctrl-C comes at each in turn. Every run must
// end as the tool's rules say for that operation (its own message, a
// created listing, a skipped area or list line, or else the runtime error
// report), leave no torn record, leave alone every file it must not change,
// and a clean run afterwards must finish the work as if nothing had failed.
// Each test prints its totals, which show in the test log.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {

namespace {

constexpr int kBoardSize = 132;
constexpr int kListingSize = 147;
constexpr char kDate[] = "2024-03-15";

// A file tree as bytes: the path under the sandbox's root, '/'-separated,
// and the file's bytes.
using Files = std::map<std::string, std::string>;

// The seam's files live under "seam/" in a sandbox, outside the fixture.
Files Snapshot(const Sandbox& box) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(box.root())) {
    if (!entry.is_regular_file()) continue;
    std::string path = fs::relative(entry.path(), box.root()).generic_string();
    if (path.rfind("seam/", 0) == 0) continue;
    files[path] = box.Get(path);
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

// The record size of a record file of the fixtures, 0 for other files.
int RecordSize(const std::string& path) {
  if (EndsWith(path, ".dat")) return kBoardSize;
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

// A listing with its entries in sorted order: the header, then the rest.
std::string InAnyOrder(const std::string& listing) {
  if (listing.size() <= kListingSize) return listing;
  std::vector<std::string> entries;
  for (size_t at = kListingSize; at < listing.size(); at += kListingSize) {
    entries.push_back(listing.substr(at, kListingSize));
  }
  std::sort(entries.begin(), entries.end());
  std::string result = listing.substr(0, kListingSize);
  for (const std::string& e : entries) result += e;
  return result;
}

Files ListingsInAnyOrder(Files files) {
  for (auto& [path, bytes] : files) {
    if (RecordSize(path) == kListingSize) bytes = InAnyOrder(bytes);
  }
  return files;
}

// The fixture's inputs and how each tool is run on them.
enum class ToolKind { kAreajoin, kDiscfeed, kAreadrop };

struct ToolSetup {
  ToolKind kind;
  const char* name;
  const char* program;
  int module;  // the module number its reports name
  std::string cwd;
  std::vector<std::string> args;
  std::function<void(const Sandbox&)> build;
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
// the data directory, so that numbering skips both; four lines, one too
// long to add.
void BuildAreajoin(const Sandbox& box) {
  box.Put("c/BBS/FBOARDS.DAT",
          BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\", true),
                      MakeBoard("Games", "@FILES1", "D:\\GAMES\\", true)}));
  box.Put("c/BBS/FILES2.dir", ListingBytes(0, {}));
  box.Put("work/AREAS.CD",
          Text({"D:\\GAMES\\ARCADE", "D:\\UTIL\\ARCHIVE\\",
                "D:\\A\\PATH\\THAT\\IS\\MUCH\\TOO\\LONG", "D:\\PICS"}));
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

const ToolSetup& Setup(ToolKind kind) {
  static const ToolSetup kSetups[] = {
      {ToolKind::kAreajoin, "areajoin", AREAJOIN_PATH, 1, "work", {"C:\\BBS"},
       BuildAreajoin},
      {ToolKind::kDiscfeed,
       "discfeed",
       DISCFEED_PATH,
       2,
       "work",
       {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
       BuildDiscfeed},
      {ToolKind::kAreadrop, "areadrop", AREADROP_PATH, 3, "work",
       {"C:\\BBS\\DFILES", "D"}, BuildAreadrop},
  };
  return kSetups[static_cast<int>(kind)];
}

ToolRun RunIn(const ToolSetup& tool, const Sandbox& box,
              std::map<std::string, std::string> env = {}) {
  env["DOSDRIVE_C"] = box.Path("c").string();
  env["DOSDRIVE_D"] = box.Path("d").string();
  env["DOSTEST_DATE"] = kDate;
  return RunTool({tool.program, tool.args, box.Path(tool.cwd), env});
}

// The fixture file that a DOS name of the trace stands for, each part found
// without regard to case as the host layer finds it ("areas.cd" is
// work/AREAS.CD); parts not there are kept as spelled.
std::string FixturePath(const Sandbox& box, const ToolSetup& tool,
                        const std::string& dos_name) {
  std::vector<std::string> parts;
  std::string rest = dos_name;
  if (rest.size() >= 2 && rest[1] == ':') {
    parts.push_back(std::string(1, static_cast<char>(std::tolower(rest[0]))));
    rest = rest.substr(2);
  } else {
    parts.push_back(tool.cwd);
  }
  std::stringstream stream(rest);
  std::string part;
  while (std::getline(stream, part, '\\')) {
    if (!part.empty()) parts.push_back(part);
  }
  fs::path at = box.root();
  std::string relative;
  for (const std::string& p : parts) {
    std::string found = p;
    if (fs::is_directory(at)) {
      for (const auto& entry : fs::directory_iterator(at)) {
        std::string name = entry.path().filename().string();
        if (Lower(name) == Lower(p)) found = name;
      }
    }
    at /= found;
    relative += (relative.empty() ? "" : "/") + found;
  }
  return relative;
}

struct Op {
  std::string kind;  // open, create, read, write, position, ...
  std::string name;
};

std::vector<Op> ReadTrace(const std::string& text) {
  std::vector<Op> ops;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t first = line.find(' ');
    size_t second = line.find(' ', first + 1);
    ops.push_back({line.substr(first + 1, second - first - 1),
                   line.substr(second + 1)});
  }
  return ops;
}

// The screen split into what each console write put there: every line is
// one write, except the lines the tools build from two (areajoin's "Area
// name: " and its "Filename : ", areadrop's "Checking ..." and its end).
std::vector<std::string> ConsolePieces(const std::string& console) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < console.size()) {
    size_t end = console.find("\r\n", at);
    end = end == std::string::npos ? console.size() : end + 2;
    std::string line = console.substr(at, end - at);
    size_t split = std::string::npos;
    if (line.rfind("Area name: ", 0) == 0) split = line.find("Filename : ");
    if (line.rfind("Checking ", 0) == 0) {
      split = line.find(" - Removing..");
      if (split == std::string::npos) split = line.size() - 2;
    }
    if (split != std::string::npos) {
      pieces.push_back(line.substr(0, split));
      pieces.push_back(line.substr(split));
    } else {
      pieces.push_back(line);
    }
    at = end;
  }
  return pieces;
}

enum class FaultKind { kNotFound, kDenied, kIo, kShortRead, kShortWrite,
                       kSigint };

const char* SeamKind(FaultKind fault) {
  switch (fault) {
    case FaultKind::kNotFound: return "notfound";
    case FaultKind::kDenied: return "denied";
    case FaultKind::kIo: return "io";
    case FaultKind::kShortRead: return "shortread";
    case FaultKind::kShortWrite: return "shortwrite";
    case FaultKind::kSigint: return "sigint";
  }
  return "";
}

int FaultError(FaultKind fault) {
  switch (fault) {
    case FaultKind::kNotFound: return 2;
    case FaultKind::kDenied: return 5;
    case FaultKind::kIo: return 154;
    case FaultKind::kShortRead: return 100;
    case FaultKind::kShortWrite: return 101;
    case FaultKind::kSigint: break;
  }
  return 0;
}

// The kinds of failure that fit each kind of operation: a name that is not
// there for what looks a name up, a refusal for what opens, reads or writes,
// an I/O error for everything, a short read for reads and a short write
// (a full disk) for writes. A Ctrl-C may come at any operation.
bool Fits(FaultKind fault, const std::string& op) {
  static const std::map<std::string, std::set<FaultKind>> kFits = {
      {"open", {FaultKind::kNotFound, FaultKind::kDenied, FaultKind::kIo}},
      {"create", {FaultKind::kNotFound, FaultKind::kDenied, FaultKind::kIo}},
      {"find", {FaultKind::kNotFound, FaultKind::kDenied, FaultKind::kIo}},
      {"read", {FaultKind::kDenied, FaultKind::kIo, FaultKind::kShortRead}},
      {"readline",
       {FaultKind::kDenied, FaultKind::kIo, FaultKind::kShortRead}},
      {"write", {FaultKind::kDenied, FaultKind::kIo, FaultKind::kShortWrite}},
      {"position", {FaultKind::kIo}},
      {"size", {FaultKind::kIo}},
      {"close", {FaultKind::kIo}},
      {"console", {FaultKind::kIo}},
  };
  if (fault == FaultKind::kSigint) return true;
  auto it = kFits.find(op);
  return it != kFits.end() && it->second.count(fault) > 0;
}

// How a run with a fault must end.
struct Expected {
  int status = 0;
  bool report = false;          // the runtime error report of `status`
  std::string console;          // the screen, byte for byte
  bool console_at_most = false;  // the screen holds a beginning of `console`
  // Set for a run that stopped (a report or a Ctrl-C): the number of
  // operations carried out before it ended.
  bool stopped = false;
  size_t done = 0;
  // Set when the run's files must be exactly these.
  bool exact_files = false;
  Files files;
  // For a run that went on past its fault: the list lines it skipped may
  // be added by the next run, after the others.
  bool any_order_after = false;
  // What a clean run afterwards must leave.
  Files after;
};

// The fixture with one input changed, and what a clean run makes of it.
struct Variant {
  Files before;
  ToolRun run;
  Files after;
};

class Matrix {
 public:
  explicit Matrix(ToolKind kind) : tool_(Setup(kind)) {
    Sandbox box;
    tool_.build(box);
    before_ = Snapshot(box);
    box.MakeDir("seam");
    clean_ = RunIn(tool_, box,
                   {{"DOSTEST_TRACE", box.Path("seam/trace").string()},
                    {"DOSTEST_COUNT", box.Path("seam/count").string()}});
    after_ = Snapshot(box);
    ops_ = ReadTrace(box.Get("seam/trace"));
    pieces_ = ConsolePieces(clean_.console);
    std::istringstream counts(box.Get("seam/count"));
    std::string word;
    counts >> word >> counted_;
    tool_.build(paths_);
    for (const Op& op : ops_) {
      if (op.kind == "open" && EndsWith(op.name, ".dir")) {
        listing_names_[FixturePath(paths_, tool_, op.name)] = op.name;
      }
    }
  }

  // Checks the clean run and the fixture's reach: every kind of operation
  // the tool makes on it is in the trace.
  void CheckCleanRun(const std::set<std::string>& kinds) {
    ASSERT_EQ(clean_.status, 0) << clean_.console << clean_.report;
    ASSERT_EQ(clean_.report, "");
    ASSERT_EQ(counted_, static_cast<long>(ops_.size()));
    ASSERT_EQ(pieces_.size(), static_cast<size_t>(Count("console", 0,
                                                        ops_.size())));
    std::set<std::string> seen;
    for (const Op& op : ops_) seen.insert(op.kind);
    ASSERT_EQ(seen, kinds);
  }

  // Runs every operation with `fault` where it fits.
  void RunAll(FaultKind fault) {
    int injected = 0, survived = 0, runs = 0;
    std::set<std::string> kinds;
    for (size_t k = 0; k < ops_.size(); ++k) {
      if (!Fits(fault, ops_[k].kind)) continue;
      ++injected;
      kinds.insert(ops_[k].kind);
      std::string problems = RunOne(k, fault, &runs);
      if (problems.empty()) {
        ++survived;
      } else {
        ADD_FAILURE() << tool_.name << ": " << SeamKind(fault) << " at "
                      << k + 1 << " (" << ops_[k].kind << " "
                      << ops_[k].name << "):" << problems;
      }
    }
    std::string kind_list;
    for (const std::string& kind : kinds) kind_list += " " + kind;
    std::printf(
        "fault matrix: %s, %s: %d faults injected at %zu operations "
        "(%s), %d survived, %d runs\n",
        tool_.name, SeamKind(fault), injected, ops_.size(),
        kind_list.c_str() + (kind_list.empty() ? 0 : 1), survived, runs);
    std::fflush(stdout);
  }

 private:
  size_t Count(const std::string& kind, size_t from, size_t to) const {
    size_t n = 0;
    for (size_t i = from; i < to && i < ops_.size(); ++i) {
      if (ops_[i].kind == kind) ++n;
    }
    return n;
  }
  // The first operation from `from` on that `is` picks, or the end.
  size_t Next(size_t from, const std::function<bool(const Op&)>& is) const {
    for (size_t i = from; i < ops_.size(); ++i) {
      if (is(ops_[i])) return i;
    }
    return ops_.size();
  }
  size_t FirstOn(const std::string& name) const {
    return Next(0, [&](const Op& op) { return op.name == name; });
  }
  size_t LastOn(const std::string& name) const {
    size_t last = ops_.size();
    for (size_t i = 0; i < ops_.size(); ++i) {
      if (ops_[i].name == name) last = i;
    }
    return last;
  }
  // The screen of the clean run up to the end of its first n writes.
  std::string Screen(size_t n) const {
    std::string text;
    for (size_t i = 0; i < n && i < pieces_.size(); ++i) text += pieces_[i];
    return text;
  }
  // How a variant of the fixture changes one of its input files.
  enum class Change { kRemove, kCut, kDropLine };
  // A clean run of the fixture with one input file removed, cut after its
  // first `line` lines (an empty line then ends it), or without its line
  // `line` (from 0); cached.
  const Variant& Changed(const std::string& path, Change change,
                         int line = 0) {
    std::string key = path + "#" + std::to_string(static_cast<int>(change)) +
                      "#" + std::to_string(line);
    auto it = variants_.find(key);
    if (it != variants_.end()) return it->second;
    Sandbox box;
    tool_.build(box);
    if (change == Change::kRemove) {
      fs::remove(box.Path(path));
    } else {
      std::string text = box.Get(path);
      size_t at = 0;
      for (int i = 0; i < line; ++i) at = text.find("\r\n", at) + 2;
      size_t next = text.find("\r\n", at) + 2;
      box.Put(path, change == Change::kCut
                        ? text.substr(0, at) + "\r\n"
                        : text.substr(0, at) + text.substr(next));
    }
    Variant variant;
    variant.before = Snapshot(box);
    variant.run = RunIn(tool_, box);
    variant.after = Snapshot(box);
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

  std::string RecordsFrom(const std::string& bytes, size_t skip,
                          size_t count) const {
    size_t from = std::min(bytes.size(), skip * kBoardSize);
    return bytes.substr(from, count * kBoardSize);
  }

  Expected Stop(int error, size_t k) const {
    Expected e;
    e.status = error;
    e.report = true;
    e.stopped = true;
    e.done = k;
    e.console = Screen(Count("console", 0, k));
    e.console_at_most = ops_[k].kind == "console";
    e.after = after_;
    return e;
  }
  Expected Message(size_t k, const std::string& message,
                   const Files& files) const {
    Expected e;
    e.console = Screen(Count("console", 0, k)) + message + "\r\n\r\nExiting\r\n\r\n";
    e.exact_files = true;
    e.files = files;
    e.after = after_;
    return e;
  }
  // A run whose fault made it see the input as the variant has it: it ends
  // as the variant's run does. Unless the fault `lasts` (a listing made
  // anew), a clean run afterwards leaves what the fixture's clean run does.
  Expected Like(const Variant& variant, const std::string& path,
                bool lasts = false) const {
    Expected e;
    e.console = variant.run.console;
    e.exact_files = true;
    e.files = lasts ? variant.after : Restored(variant, path);
    e.after = lasts ? variant.after : after_;
    return e;
  }

  // The end that the tool's rules give to `fault` at operation k.
  Expected Decide(size_t k, FaultKind fault) {
    const Op& op = ops_[k];
    if (fault == FaultKind::kSigint) {
      Expected e;
      size_t at = Next(k, [](const Op& o) { return o.kind == "console"; });
      e.status = 255;
      e.stopped = true;
      e.done = at + 1;
      e.console = Screen(Count("console", 0, at + 1)) + "^C\r\n";
      e.after = after_;
      return e;
    }
    if (op.kind == "console") return Stop(162, k);
    const int error = FaultError(fault);
    const std::string path = FixturePath(paths_, tool_, op.name);
    switch (tool_.kind) {
      case ToolKind::kAreajoin:
        if (op.kind == "open" && EndsWith(op.name, "fboards.dat")) {
          return Message(k, "C:\\BBS\\FBOARDS.DAT not found....", before_);
        }
        if (op.kind == "open" && EndsWith(op.name, "areas.cd")) {
          return Message(
              k,
              "AREAS.CD not found.... please make one if you plan to use "
              "this program.",
              before_);
        }
        // A listing number whose look-up fails counts as free.
        if (op.kind == "find") {
          return Like(Changed(path, Change::kRemove), path);
        }
        // The text ends where the read came back short.
        if (op.kind == "readline" && fault == FaultKind::kShortRead) {
          int lines = static_cast<int>(Count("readline", 0, k));
          return Like(Changed(path, Change::kCut, lines), path);
        }
        return Stop(error, k);
      case ToolKind::kDiscfeed:
        if (op.kind == "open" && EndsWith(op.name, ".dir") &&
            fault == FaultKind::kNotFound && FirstOn(op.name) == k) {
          // A listing that is not there is created.
          return Like(Changed(path, Change::kRemove), path, true);
        }
        if (op.kind == "open" && EndsWith(op.name, "SFFILES.BBS")) {
          // A list that cannot be opened gives the area no entries.
          return Like(Changed(path, Change::kRemove), path);
        }
        if (op.kind == "readline" && fault == FaultKind::kShortRead) {
          size_t opened = LastOpenBefore(op.name, k);
          int lines = static_cast<int>(Count("readline", opened, k));
          return Like(Changed(path, Change::kCut, lines), path);
        }
        if (op.kind == "find") {
          // A file the look-up cannot find: its list line is skipped, as if
          // the list did not hold it. The next run adds it after the rest.
          size_t line_at = 0;
          for (size_t i = k; i-- > 0;) {
            if (ops_[i].kind == "readline") {
              line_at = i;
              break;
            }
          }
          const std::string& list = ops_[line_at].name;
          int line = static_cast<int>(
              Count("readline", LastOpenBefore(list, line_at), line_at));
          std::string list_path = FixturePath(paths_, tool_, list);
          Expected e = Like(Changed(list_path, Change::kDropLine, line),
                            list_path);
          e.any_order_after = true;
          return e;
        }
        return Stop(error, k);
      case ToolKind::kAreadrop:
        if (op.kind == "open" && op.name == "C:\\BBS\\DFILES\\fboards.dat") {
          return Message(k, "C:\\BBS\\DFILES\\FBOARDS.DAT not found....",
                         before_);
        }
        if (op.kind == "open" && op.name == "fboards.dat") {
          return Message(k, "FBOARDS.DAT not found....", after_);
        }
        return Stop(error, k);
    }
    return Stop(error, k);
  }

  size_t LastOpenBefore(const std::string& name, size_t k) const {
    size_t at = 0;
    for (size_t i = 0; i < k; ++i) {
      if (ops_[i].kind == "open" && ops_[i].name == name) at = i;
    }
    return at;
  }

  // The files a run that stopped after `done` operations must leave.
  std::string CheckStoppedFiles(const Expected& e, const Files& got) const {
    std::string problems;
    Files want = before_;
    switch (tool_.kind) {
      case ToolKind::kAreajoin: {
        // The board holds its old records and the first records of the
        // clean run, as many as were written.
        const std::string board = "c/BBS/FBOARDS.DAT";
        size_t old_records = before_.at(board).size() / kBoardSize;
        want[board] = before_.at(board) +
                      RecordsFrom(after_.at(board), old_records,
                                  Count("write", 0, e.done));
        break;
      }
      case ToolKind::kAreadrop: {
        const std::string made = "work/FBOARDS.DAT";
        if (Count("create", 0, e.done) > 0) {
          want[made] = RecordsFrom(after_.at(made), 0,
                                   Count("write", 0, e.done));
        }
        break;
      }
      case ToolKind::kDiscfeed: {
        // A listing not reached yet is as it was, one finished is as the
        // clean run left it. The one in hand holds what it held (or the
        // empty header it was made with) and the entries written so far,
        // and its count once that was written.
        for (const auto& [path, bytes] : after_) {
          if (RecordSize(path) != kListingSize) continue;
          const std::string& dos = listing_names_.at(path);
          if (FirstOn(dos) >= e.done) continue;
          if (LastOn(dos) < e.done) {
            want[path] = bytes;
            continue;
          }
          size_t writes = 0;
          bool counted = false;
          for (size_t i = 0; i < e.done; ++i) {
            if (ops_[i].kind != "write" || ops_[i].name != dos) continue;
            ++writes;
            counted = counted || (ops_[i - 1].kind == "position" &&
                                  ops_[i - 1].name == dos);
          }
          auto old = before_.find(path);
          if (counted) {
            want[path] = bytes;
          } else if (old != before_.end()) {
            want[path] = old->second +
                         bytes.substr(old->second.size(), writes * kListingSize);
          } else if (writes > 0) {
            want[path] = std::string(kListingSize, '\0') +
                         bytes.substr(kListingSize, (writes - 1) * kListingSize);
          } else if (Count("create", FirstOn(dos), e.done) > 0) {
            want[path] = "";
          }
        }
        break;
      }
    }
    std::string diff = Diff(want, got);
    if (!diff.empty()) problems += " files:" + diff;
    return problems;
  }

  std::string CheckTorn(const Files& files) const {
    std::string problems;
    for (const auto& [path, bytes] : files) {
      int size = RecordSize(path);
      if (size != 0 && bytes.size() % size != 0) {
        problems += " torn " + path + " (" + std::to_string(bytes.size()) +
                    " bytes);";
      }
    }
    return problems;
  }

  // areajoin's board after any runs: the old records as they were, then
  // whole records only.
  std::string CheckBoardGrowth(const Files& got, const std::string& earlier) {
    const std::string board = "c/BBS/FBOARDS.DAT";
    auto it = got.find(board);
    if (it == got.end()) return " board missing;";
    if (it->second.compare(0, earlier.size(), earlier) != 0) {
      return " the board's earlier records changed;";
    }
    return "";
  }

  std::string RunOne(size_t k, FaultKind fault, int* runs) {
    Expected e = Decide(k, fault);
    Sandbox box;
    tool_.build(box);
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
                    "^Runtime error %03d at %04X:[0-9A-F]{4}\\.\r\n$",
                    e.status, tool_.module);
      if (!std::regex_search(run.report, std::regex(want))) {
        problems += " report '" + Printable(run.report) + "';";
      }
    } else if (!run.report.empty()) {
      problems += " report '" + Printable(run.report) + "';";
    }
    bool console_ok = e.console_at_most
                          ? e.console.compare(0, run.console.size(),
                                              run.console) == 0 &&
                                run.console.size() <= e.console.size()
                          : run.console == e.console;
    if (!console_ok) {
      problems += " screen '" + Printable(run.console, 2000) + "', want '" +
                  Printable(e.console, 2000) + "';";
    }
    Files got = Snapshot(box);
    problems += CheckTorn(got);
    if (e.exact_files) {
      std::string diff = Diff(e.files, got);
      if (!diff.empty()) problems += " files:" + diff;
    } else if (e.stopped) {
      problems += CheckStoppedFiles(e, got);
    } else {
      // A run that went on: only the listings may change.
      Files want = before_;
      for (const auto& [path, bytes] : got) {
        if (RecordSize(path) == kListingSize) want[path] = bytes;
      }
      std::string diff = Diff(want, got);
      if (!diff.empty()) problems += " files:" + diff;
    }

    // A clean run afterwards.
    const std::string board_then =
        tool_.kind == ToolKind::kAreajoin ? box.Get("c/BBS/FBOARDS.DAT") : "";
    ToolRun again = RunIn(tool_, box);
    ++*runs;
    if (again.status != 0 || !again.report.empty()) {
      problems += " the next run ended with " + std::to_string(again.status) +
                  " '" + Printable(again.report) + "';";
    }
    Files then = Snapshot(box);
    problems += CheckTorn(then);
    if (tool_.kind == ToolKind::kAreajoin) {
      problems += CheckBoardGrowth(then, board_then);
      problems += CheckBoardGrowth(got, before_.at("c/BBS/FBOARDS.DAT"));
      // The next run adds every line of AREAS.CD again, in full.
      const std::string board = "c/BBS/FBOARDS.DAT";
      std::string added = then.at(board).substr(board_then.size());
      std::string clean_added =
          after_.at(board).substr(before_.at(board).size());
      auto masked = [](std::string records) {
        for (size_t at = 0; at + kBoardSize <= records.size();
             at += kBoardSize) {
          std::fill(records.begin() + at + 40, records.begin() + at + 49, 0);
        }
        return records;
      };
      if (masked(added) != masked(clean_added)) {
        problems += " the next run added other records;";
      }
    } else {
      Files want = e.after;
      if (e.any_order_after) {
        want = ListingsInAnyOrder(want);
        then = ListingsInAnyOrder(then);
      }
      std::string diff = Diff(want, then);
      if (!diff.empty()) problems += " after the next run:" + diff;
    }
    return problems;
  }

  const ToolSetup& tool_;
  Files before_, after_;
  ToolRun clean_;
  std::vector<Op> ops_;
  std::vector<std::string> pieces_;
  long counted_ = -1;
  std::map<std::string, Variant> variants_;
  // A fixture as built, which the trace's names are resolved against.
  Sandbox paths_;
  // Each listing's path in the fixture and its DOS name in the trace.
  std::map<std::string, std::string> listing_names_;
};

struct MatrixCase {
  ToolKind tool;
  FaultKind fault;
};

class FaultMatrixTest : public testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrixTest, EveryOperation) {
  const MatrixCase c = GetParam();
  Matrix matrix(c.tool);
  static const std::map<ToolKind, std::set<std::string>> kKinds = {
      {ToolKind::kAreajoin,
       {"open", "read", "write", "close", "readline", "find", "console"}},
      {ToolKind::kDiscfeed,
       {"open", "create", "read", "write", "position", "size", "close",
        "readline", "find", "console"}},
      {ToolKind::kAreadrop,
       {"open", "create", "read", "write", "close", "console"}},
  };
  matrix.CheckCleanRun(kKinds.at(c.tool));
  if (testing::Test::HasFatalFailure()) return;
  matrix.RunAll(c.fault);
}

std::string CaseName(const testing::TestParamInfo<MatrixCase>& info) {
  return std::string(Setup(info.param.tool).name) + "_" +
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
// areas: it ends at its next line on the screen with "^C" and status 255,
// every listing holds whole records only, and the board is as it was.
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
      std::snprintf(line, sizeof line, "NONE%04d.ZIP  Not there\r\n", i % 10000);
    }
    list += line;
  }
  box.Put("d/BIG/SFFILES.BBS", list);
  box.Put("d/BIG/ABCDEFGH", std::string(500, 'x'));
  box.MakeDir("work");

  RunningTool running = StartTool(
      {DISCFEED_PATH,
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
  ASSERT_GE(run.console.size(), 4u);
  EXPECT_EQ(run.console.substr(run.console.size() - 4), "^C\r\n");
  EXPECT_EQ(run.console.find("Done."), std::string::npos);
  EXPECT_EQ(box.Get("c/BBS/DFILES/FBOARDS.DAT"), board);
  int listings = 0;
  for (const auto& entry : fs::directory_iterator(box.Path("c/BBS/DFILES"))) {
    if (entry.path().extension() != ".dir") continue;
    ++listings;
    EXPECT_EQ(entry.file_size() % kListingSize, 0u) << entry.path();
  }
  EXPECT_GE(listings, 1);
  EXPECT_LT(listings, kAreas);
  std::printf("real Ctrl-C: discfeed stopped after %d of %d areas, %zu "
              "bytes on the screen\n",
              listings, kAreas, run.console.size());
}

}  // namespace

}  // namespace dosrt
