// boardview --orphans: the listing files of a board's data directory that
// no area of the board uses, for the sysop to remove after a disc has gone
// away (areadrop, then the new board copied back). A file of the data
// directory whose name ends in ".DIR" (in any case) is an orphan unless it
// is the listing of an area, disc or hard disk, as discfeed finds it: the
// same file, however the area's name of it is spelt, whatever drive or
// link leads there (a hard-disk area whose directory is the data directory
// keeps its listing there). The board is read under the shared lock on the
// data directory, record by record; memory is bounded by the data
// directory's files, not by the board.
#ifndef BOARDVIEW_ORPHANS_H_
#define BOARDVIEW_ORPHANS_H_

#include <string>

namespace dosrt {

// Writes to standard output, sorted by their bytes, the absolute host path
// of each orphan of the data directory `data_dir` (a DOS name, or a host
// path in which the board file and the disc areas' listings are found in
// any case), one a line, and returns 0. A name holding a control character
// is left out, with a warning on standard error. The board file, the
// directory or an area's listing that cannot be read (other than missing)
// ends the run with a message and status 1, nothing listed.
int ListOrphans(const std::string& data_dir);

}  // namespace dosrt

#endif  // BOARDVIEW_ORPHANS_H_
