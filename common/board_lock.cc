/*
 * Polls for the data directory's lock: one try that does not block, then a notice and further
 * tries with a sleep between them, until the lock is taken or a try fails.
 */
#include "common/board_lock.h"

#include <time.h>

#include "common/board_record.h"
#include "common/console.h"
#include "common/host.h"
#include "common/run.h"

namespace dosrt {
namespace {

// How long a waiting run sleeps between its tries.
constexpr long kWaitNanoseconds = 20 * 1000 * 1000;

}  // namespace

void LockBoard(const ShortString& data_dir, bool exclusive) {
  bool taken = false;
  if (!host::TryLockDirectory(data_dir.view(), exclusive, &taken).ok() ||
      taken) {
    return;
  }
  WriteLine("Waiting for another run to finish with " + data_dir +
            kBoardFileTitle + "...");
  for (;;) {
    const timespec pause{0, kWaitNanoseconds};
    nanosleep(&pause, nullptr);
    // The wait itself writes nothing to the console, so each round has to ask for a noted signal.
    if (NotedSignal() != 0) EndOnSignal();
    if (!host::TryLockDirectory(data_dir.view(), exclusive, &taken).ok() ||
        taken) {
      return;
    }
  }
}

}  // namespace dosrt
