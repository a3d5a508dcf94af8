// One run at a time on a board: each tool holds a lock for its whole run on
// the directory where the board file really is (a symbolic link to it
// followed, so data directories that share one board share its lock),
// exclusive when it changes the board or its listings, shared when it only
// reads the board. Two runs started together then do what the same two
// runs do one after the other.
#ifndef BOARD_BOARD_LOCK_H_
#define BOARD_BOARD_LOCK_H_

#include <string_view>

#include "host/host.h"
#include "text/short_string.h"

namespace dosrt {

// Takes the lock for the board in the data directory `data_dir` (ending in
// a backslash; a command line's name, which may be a host path). While
// another run holds one that conflicts, writes the line "Waiting for
// another run to finish with <data_dir>FBOARDS.DAT..." once and waits; a
// Ctrl-Break, hang-up or termination ends the wait as it ends the run at a
// console write. A directory or drive that is not there is left to the
// tool's own open of the board; a lock that cannot be taken for any other
// reason is said ("Cannot lock <data_dir>: <meaning>; going on without.")
// and the run goes on without it.
void LockBoard(const ShortString& data_dir, bool exclusive);

// What a tool that speaks in its own words (its lines, its signals) does
// while TakeBoardLock takes the lock.
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  // Says, once, that another run holds a lock that conflicts.
  virtual void SayWaiting() = 0;
  // Says that the lock cannot be taken, for the reason `error` (an error
  // number), and that the run goes on without it.
  virtual void SayCannotLock(int error) = 0;
  // Waits a moment before the next try.
  virtual void Pause() = 0;
};
// Takes the lock on the board file `board_name` (a name as it comes
// `from`) as LockBoard does, telling `waiter` what LockBoard says: the
// lock, once it is taken, or no lock where there is none to be had.
void TakeBoardLock(std::string_view board_name, bool exclusive,
                   host::NameFrom from, LockWaiter* waiter);

}  // namespace dosrt

#endif  // BOARD_BOARD_LOCK_H_
