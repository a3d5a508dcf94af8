// boardview --all: the list of every file a board offers, for the sysop to
// post. It reads FBOARDS.DAT in a data directory and each area's listing
// where discfeed keeps it (ListingFileName), and writes, area by area in
// board order, a header and one line per entry: as UTF-8 text, as code page
// 437 text with CR LF line ends, or as one self-contained web page with an
// index of the areas and a filter box. Each file is read in passes, record
// by record, so memory stays flat however many areas and entries there are.
// With a number of days, only the files added in those last days are
// listed, for a list of new files.
#ifndef BOARDVIEW_ALL_FILES_H_
#define BOARDVIEW_ALL_FILES_H_

#include <string>

namespace dosrt {

enum class ListForm { kText, kCp437, kHtml };

// Writes the list of the board in `data_dir` (a DOS name, or a host path in
// which the board file is found in any case) to standard output. Returns 0
// when the board and every listing it has were read (a missing listing is
// listed as none), 1 when the board cannot be read (nothing is listed, a
// message says why) or when some listing cannot be (it is listed with a
// warning, the list goes on, and a message at the end counts them).
//
// With `new_days` (1 to 32767; 0 lists every entry), only the entries whose
// AddedDay is from the run's day - new_days + 1 (at least day 0) to the
// run's day are listed, and the areas with none of them are left out (one
// whose listing is missing or unreadable too, its warnings kept in the
// list's place of it); the counts count what is listed, and the heading
// says "New files since MM/DD/YY".
int ListAllFiles(const std::string& data_dir, ListForm form, int new_days = 0);

}  // namespace dosrt

#endif  // BOARDVIEW_ALL_FILES_H_
