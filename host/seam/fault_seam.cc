/*
 * Counts the host operations announced to it and, as DOSTEST_ environment variables ask, makes
 * chosen ones fail, pause or raise SIGINT. EnterOperation numbers each operation and returns the
 * fault its caller is to act out; the notes and the trace share that numbering, and
 * WriteOperationCounts writes the totals out. All this exists only under DOSTOOLS_TEST_SEAM:
 * otherwise the same functions do nothing, and only the mapping of faults to error codes is common
 * to both builds.
 */
#include "host/seam/fault_seam.h"

#include "text/io_status.h"

#ifdef DOSTOOLS_TEST_SEAM

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace dosrt {
namespace {

// Indexed by the number of an Operation, so the order must follow that enum; the assertion below
// catches a missing name but not a swapped pair.
constexpr const char* kOperationNames[] = {
    "open", "create",  "read", "write",  "truncate", "size",    "close",
    "find", "console", "lock", "rename", "remove",   "syncdir", "backup"};
static_assert(static_cast<int>(std::size(kOperationNames)) == kOperationKinds,
              "one name for each kind of operation");

// A zero in `fail_at`, `sigint_at` or `hold_at` turns that feature off, and -1 in `fail_op` or
// `hold_op` stands for every kind of operation.
struct SeamSettings {
  long fail_at = 0;
  long fail_count = 1;
  Fault fail_kind = Fault::kIoError;
  int fail_op = -1;
  std::string fail_name;
  long sigint_at = 0;
  long hold_at = 0;
  int hold_op = -1;
  long hold_seconds = 10;
  bool tracing = false;
  bool loaded = false;
};

// Never destroyed: the files a program leaves open close through the seam
// at its very end.
SeamSettings& settings = *new SeamSettings;
long total_count = 0;
// Advances only for operations that pass the kind and name filters, so DOSTEST_FAIL_AT counts
// among those; `hold_count` does the same for the hold's own filter.
long matched_count = 0;
long hold_count = 0;
long kind_counts[kOperationKinds] = {};
// Each operation's number, kind and file name, in order, when DOSTEST_TRACE
// is set; the notes among them carry the number of the operation before.
struct Traced {
  long number;
  std::string kind;
  std::string name;
};
auto& trace = *new std::vector<Traced>;

// An unset variable and text that does not start with a number both give 0.
long EnvNumber(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::strtol(text, nullptr, 10) : 0;
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

int OperationIndex(const char* name) {
  for (int i = 0; i < kOperationKinds; ++i) {
    if (std::strcmp(name, kOperationNames[i]) == 0) return i;
  }
  return -1;
}

// Sleeps until a signal's handler has run or the hold's seconds are over.
void Hold() {
  timespec left{settings.hold_seconds, 0};
  nanosleep(&left, &left);
}

void LoadSettings() {
  if (settings.loaded) return;
  // The environment is read once, at the first operation or note; later changes to these variables
  // have no effect.
  settings.loaded = true;
  settings.fail_at = EnvNumber("DOSTEST_FAIL_AT");
  // Asked for separately because EnvNumber gives 0 for an unset variable, which would overwrite
  // the default of 1 and leave no operation to fail.
  if (std::getenv("DOSTEST_FAIL_COUNT") != nullptr) {
    settings.fail_count = EnvNumber("DOSTEST_FAIL_COUNT");
  }
  settings.sigint_at = EnvNumber("DOSTEST_SIGINT_AT");
  settings.tracing = std::getenv("DOSTEST_TRACE") != nullptr;
  settings.hold_at = EnvNumber("DOSTEST_HOLD_AT");
  if (const char* op = std::getenv("DOSTEST_HOLD_OP")) {
    settings.hold_op = OperationIndex(op);
  }
  if (std::getenv("DOSTEST_HOLD_SECONDS") != nullptr) {
    settings.hold_seconds = EnvNumber("DOSTEST_HOLD_SECONDS");
  }
  if (const char* kind = std::getenv("DOSTEST_FAIL_KIND")) {
    std::string k = kind;
    if (k == "notfound") settings.fail_kind = Fault::kNotFound;
    if (k == "denied") settings.fail_kind = Fault::kAccessDenied;
    if (k == "io") settings.fail_kind = Fault::kIoError;
    if (k == "shortread") settings.fail_kind = Fault::kShortRead;
    if (k == "shortwrite") settings.fail_kind = Fault::kShortWrite;
  }
  if (const char* op = std::getenv("DOSTEST_FAIL_OP")) {
    settings.fail_op = OperationIndex(op);
  }
  if (const char* name = std::getenv("DOSTEST_FAIL_NAME")) {
    settings.fail_name = Upper(name);
  }
}

}  // namespace

Fault EnterOperation(Operation op, std::string_view name) {
  LoadSettings();
  int kind = static_cast<int>(op);
  ++total_count;
  ++kind_counts[kind];
  if (settings.tracing) {
    trace.push_back({total_count, kOperationNames[kind], std::string(name)});
  }
  // The count goes up only when the kind matches, and equality makes the hold happen once: with
  // DOSTEST_HOLD_OP=read and DOSTEST_HOLD_AT=2, the second read sleeps.
  if (settings.hold_at != 0 &&
      (settings.hold_op < 0 || settings.hold_op == kind) &&
      ++hold_count == settings.hold_at) {
    Hold();
  }
  // Compared with the count of all operations, whatever the fault's filters. If a handler returns,
  // the operation goes on to the fault check below.
  if (settings.sigint_at != 0 && total_count == settings.sigint_at) {
    std::raise(SIGINT);
  }
  if (settings.fail_at == 0) return Fault::kNone;
  if (settings.fail_op >= 0 && settings.fail_op != kind) return Fault::kNone;
  if (!settings.fail_name.empty() &&
      Upper(name).find(settings.fail_name) == std::string::npos) {
    return Fault::kNone;
  }
  ++matched_count;
  // A window of matches: with `fail_at` 3 and `fail_count` 2, the third and fourth fail and the
  // fifth goes through.
  return matched_count >= settings.fail_at &&
                 matched_count < settings.fail_at + settings.fail_count
             ? settings.fail_kind
             : Fault::kNone;
}

// Leaves `total_count` alone, so that notes never shift the numbers that the settings refer to.
// The settings are loaded here too, as a note may come before any operation.
void NoteSay(size_t bytes) {
  LoadSettings();
  if (settings.tracing)
    trace.push_back({total_count, "say", std::to_string(bytes)});
}

void NotePoll() {
  LoadSettings();
  if (settings.tracing) trace.push_back({total_count, "poll", ""});
}

// False, with the outputs untouched, when DOSTEST_DATE is unset or does not parse as three
// numbers.
bool TestDate(int* year, int* month, int* day) {
  const char* text = std::getenv("DOSTEST_DATE");
  if (text == nullptr) return false;
  static long reads = 0;
  ++reads;
  int y = 0, m = 0, d = 0;
  if (std::sscanf(text, "%d-%d-%d", &y, &m, &d) != 3) return false;
  long step = EnvNumber("DOSTEST_DATE_STEP");
  // Calls after the first `step` get the following day. The text is parsed anew each time, so they
  // stay one day ahead: 2024-02-28 with a step of 1 gives the 28th once, then the 29th; 2023-12-31
  // turns into 2024-01-01.
  if (step > 0 && reads > step) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int length = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    if (++d > length) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  *year = y;
  *month = m;
  *day = d;
  return true;
}

void WriteOperationCounts() {
  if (const char* path = std::getenv("DOSTEST_COUNT")) {
    if (std::FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "total %ld\n", total_count);
      for (int i = 0; i < kOperationKinds; ++i) {
        std::fprintf(out, "%s %ld\n", kOperationNames[i], kind_counts[i]);
      }
      std::fclose(out);
    }
  }
  if (const char* path = std::getenv("DOSTEST_TRACE")) {
    if (std::FILE* out = std::fopen(path, "w")) {
      for (const Traced& traced : trace) {
        std::fprintf(out, "%ld %s ", traced.number, traced.kind.c_str());
        // Written by its length rather than as a C string, so a NUL inside a name does not cut it
        // short.
        std::fwrite(traced.name.data(), 1, traced.name.size(), out);
        std::fputc('\n', out);
      }
      std::fclose(out);
    }
  }
}

}  // namespace dosrt

#else  // The installed tools: no seam.

namespace dosrt {

Fault EnterOperation(Operation, std::string_view) { return Fault::kNone; }
void NoteSay(size_t) {}
void NotePoll() {}
bool TestDate(int*, int*, int*) { return false; }
void WriteOperationCounts() {}

}  // namespace dosrt

#endif

namespace dosrt {

// Turns an injected fault into the error code that a real failure of that sort would carry; kNone
// gives 0.
int FaultError(Fault fault) {
  switch (fault) {
    case Fault::kNotFound:
      return kFileNotFound;
    case Fault::kAccessDenied:
      return kAccessDenied;
    case Fault::kIoError:
      return kDataError;
    case Fault::kShortRead:
      return kDiskReadError;
    case Fault::kShortWrite:
      return kDiskWriteError;
    case Fault::kNone:
      break;
  }
  return 0;
}

IoStatus FaultStatus(Fault fault) { return {FaultError(fault)}; }

}  // namespace dosrt
