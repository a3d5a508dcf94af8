// boardview --missing: the entries of a board's listings whose file is no
// longer in their area's directory (a disc replaced by its next edition),
// for the sysop to look at before pruning them. Each area's listing is the
// one discfeed opens (LocateListing), and an entry's file is looked for as
// discfeed looks a listed file up. The board is read under the shared lock
// on the data directory, record by record; memory is bounded by one bit an
// entry of the largest listing.
#ifndef BOARDVIEW_MISSING_H_
#define BOARDVIEW_MISSING_H_

#include <string>

namespace dosrt {

// Writes to standard output, for every area of the board in `data_dir` (a
// DOS name, or a host path) in board order, every entry of its listing, in
// listing order, whose file is not in the area's directory: one line,
// AddBackslash(AreaPath) and the entry's name without its blanks and a
// final '.', in the bytes the files hold. An entry whose name holds '*' or
// '?' (or is empty) names no file and is listed; an area without a listing
// has none; an area whose directory is not there has every entry listed. A
// line that would hold a control byte is left out, with a warning. An area
// on a drive not mapped or not ready, or whose listing or an entry's
// look-up fails other than as missing, is said on standard error
// ("boardview: cannot look in <AreaPath>: <why>."), none of its entries
// listed, and the run returns 1; else 0. A board that cannot be read ends
// the run with a message and status 1.
int ListMissing(const std::string& data_dir);

}  // namespace dosrt

#endif  // BOARDVIEW_MISSING_H_
