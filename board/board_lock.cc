#include "board/board_lock.h"

#include <time.h>

#include "board/board_record.h"
#include "host/host.h"
#include "runtime/console.h"
#include "runtime/run.h"

namespace dosrt {
namespace {

// How long a waiting run sleeps between its tries.
constexpr long kWaitNanoseconds = 20 * 1000 * 1000;

// One try; true when the run may go on (the lock taken, or none to be had).
bool TryLock(const ShortString& data_dir, bool exclusive) {
  bool taken = false;
  IoStatus status =
      host::TryLockBoard((data_dir + kBoardFileName).view(), exclusive, &taken,
                         host::NameFrom::kArgument);
  if (status.ok()) return taken;
  // A directory or drive that is not there is said by the open of the
  // board, which fails for the same reason.
  if (!status.absent() && status.code() != kDriveNotReady) {
    WriteLine("Cannot lock " + data_dir + ": " +
              ShortString(ErrorMeaning(status.code())) + "; going on without.");
  }
  return true;
}

}  // namespace

void LockBoard(const ShortString& data_dir, bool exclusive) {
  if (TryLock(data_dir, exclusive)) return;
  WriteLine("Waiting for another run to finish with " + data_dir +
            kBoardFileTitle + "...");
  for (;;) {
    const timespec pause{0, kWaitNanoseconds};
    nanosleep(&pause, nullptr);
    PollSignals();
    if (TryLock(data_dir, exclusive)) return;
  }
}

}  // namespace dosrt
