// One run at a time on a board: each tool holds a lock on the board's data
// directory for its whole run, exclusive when it changes the board or its
// listings, shared when it only reads the board. Two runs started together
// then do what the same two runs do one after the other.
#ifndef COMMON_BOARD_LOCK_H_
#define COMMON_BOARD_LOCK_H_

#include "common/short_string.h"

namespace dosrt {

// Takes the lock on the data directory `data_dir` (ending in a backslash).
// While another run holds one that conflicts, writes the line "Waiting for
// another run to finish with <data_dir>FBOARDS.DAT..." once and waits; a
// Ctrl-Break, hang-up or termination ends the wait as it ends the run at a
// console write. A directory that cannot be locked (missing, on a disc) is
// left to the tool's own checks of its files.
void LockBoard(const ShortString& data_dir, bool exclusive);

}  // namespace dosrt

#endif  // COMMON_BOARD_LOCK_H_
