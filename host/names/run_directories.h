// The directories a run has read: the indexes of the last few, kept for
// the look-ups of DOS names that every operation of the host layer makes.
#ifndef HOST_NAMES_RUN_DIRECTORIES_H_
#define HOST_NAMES_RUN_DIRECTORIES_H_

#include "host/volumes/directory_index.h"

namespace dosrt::host {

// The run's cache of directory indexes, the least recently used let go
// first; it lives as long as the process, so that files still open at the
// end close through it, whatever order the program's objects go in.
DirectoryCache& RunDirectories();

}  // namespace dosrt::host

#endif  // HOST_NAMES_RUN_DIRECTORIES_H_
