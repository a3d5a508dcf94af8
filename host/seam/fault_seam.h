// The fault seam of the host layer. Every operation of the host layer's
// interface (open, create, read, write, truncate, size, close, directory
// search, console write, directory lock, putting a file in place of
// another, writing its directory out, removing one) passes through
// EnterOperation, so that an injected
// failure takes the same way through the runtime as a real one. In the
// installed tools it does nothing; in a test build (DOSTOOLS_TEST_SEAM) it
// counts the operations and, as the environment asks, fails the k-th one,
// raises Ctrl-C at the k-th one, holds the run at the k-th one, and fixes
// the date:
//   DOSTEST_FAIL_AT=k           fail the k-th operation (counted from 1)
//   DOSTEST_FAIL_KIND=kind      notfound, denied, io (default), shortread,
//                               shortwrite
//   DOSTEST_FAIL_OP=op          count only operations of this kind: open,
//                               create, read, write, truncate, size, close,
//                               find, console, lock, rename (a file put in
//                               place of another), syncdir (its directory
//                               written out after that), remove, backup
//                               (a step of keeping a replaced file: its
//                               link, its copy, its rename)
//   DOSTEST_FAIL_COUNT=n        fail n operations from the k-th on (of
//                               those counted), not one
//   DOSTEST_FAIL_NAME=text      count only operations on files whose name,
//                               as the tool spells it, holds this text
//                               (without regard to case)
//   DOSTEST_SIGINT_AT=k         raise SIGINT at the k-th operation (of all)
//   DOSTEST_HOLD_AT=k           hold the run at the k-th operation: before
//                               it is carried out, wait until a signal
//                               comes (a Ctrl-C from a terminal) or
//                               DOSTEST_HOLD_SECONDS (default 10) have passed
//   DOSTEST_HOLD_OP=op          count only operations of this kind for the
//                               hold (names as for DOSTEST_FAIL_OP)
//   DOSTEST_DATE=YYYY-MM-DD     the system date
//   DOSTEST_DATE_STEP=n         the date moves on one day after n reads
//   DOSTEST_COUNT=path          at the end of the run, write the number of
//                               operations of each kind to this file
//   DOSTEST_TRACE=path          at the end of the run, write one line per
//                               operation to this file, in order: its number
//                               (from 1), its kind and the file's name;
//                               among them, with the number of the last
//                               operation before, "say N" where the tool puts
//                               N bytes of text for the screen (at once, or
//                               held with records), and "poll" where it looks
//                               at the signals it noted
#ifndef HOST_SEAM_FAULT_SEAM_H_
#define HOST_SEAM_FAULT_SEAM_H_

#include <cstddef>
#include <string_view>

#include "text/io_status.h"

namespace dosrt {

enum class Operation {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kTruncate,
  kSize,
  kClose,
  kFind,
  kConsole,
  kLock,
  kRename,
  kRemove,
  kSyncDirectory,
  kBackup,  // the last kind
};
// How many kinds of operation there are.
inline constexpr int kOperationKinds = static_cast<int>(Operation::kBackup) + 1;

enum class Fault {
  kNone,
  kNotFound,
  kAccessDenied,
  kIoError,
  kShortRead,
  kShortWrite
};

// Counts one operation on the file `name`; returns the fault to give it.
Fault EnterOperation(Operation op, std::string_view name);
// Notes, for the trace only, a point of the run that is no operation: text
// of `bytes` bytes put for the screen, or a look at the noted signals.
void NoteSay(size_t bytes);
void NotePoll();
// The error number a fault stands for (2, 5, 154, 100 or 101).
int FaultError(Fault fault);
// The status of an operation that `fault` fails: its error number.
IoStatus FaultStatus(Fault fault);
// In a test build with DOSTEST_DATE set, stores that day (stepped as
// DOSTEST_DATE_STEP says) and returns true; otherwise returns false.
bool TestDate(int* year, int* month, int* day);
// Writes the operation counts to DOSTEST_COUNT and the operations in order
// to DOSTEST_TRACE, each when it is set.
void WriteOperationCounts();

}  // namespace dosrt

#endif  // HOST_SEAM_FAULT_SEAM_H_
