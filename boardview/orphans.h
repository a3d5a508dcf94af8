// boardview --orphans: the listing files of a board's data directory that
// no area of the board uses, for the sysop to remove after a disc has gone
// away (areadrop, then the new board copied back). A file of the data
// directory whose name ends in ".DIR" (in any case) is an orphan unless it
// is the listing of an area, disc or hard disk, as discfeed finds it: the
// same file, however the area's name of it is spelt, whatever drive or
// link leads there (a hard-disk area whose directory is the data directory
// keeps its listing there). Each area's listing is found by the rule
// discfeed opens it by (LocateListing); a listing that cannot be looked for
// with certainty names nothing at all. The board is read under the shared
// lock on the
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
// is left out, with a warning on standard error. The board file or the
// directory that cannot be read, a DOSDRIVE_CONF that cannot be read, and
// an area's listing on a drive not mapped or not ready or whose look-up
// fails other than as missing, end the run with one line ("boardview: no
// file is named: ...") and status 1, nothing listed.
int ListOrphans(const std::string& data_dir);

}  // namespace dosrt

#endif  // BOARDVIEW_ORPHANS_H_
