// boardview --all --json: the whole board as one JSON object, for scripts:
// the board file's host path, and each area's record as the one-file JSON
// form gives it with its listing's host path, its entries, the error that
// kept it from being read whole and its warnings. Each file is read record
// by record and written out as it is read, so memory stays bounded however
// many areas and entries there are.
#ifndef BOARDVIEW_BOARD_JSON_H_
#define BOARDVIEW_BOARD_JSON_H_

#include <string>

namespace dosrt {

// Writes the JSON object of the board in `data_dir` (a DOS name, or a host
// path in which the board file is found in any case) to standard output:
// "board" (the board file's absolute host path, null on a disc image),
// "areas" (per record: "number", the board fields, "disc_area",
// "listing_file", then "listing", the listing's absolute host path or null
// when there is none or it lies on a disc image; "entries", those read,
// before a failure too; "error" only when the listing could not be read
// whole; "warnings": the record's, then the listing's as the one-file form
// gives them) and "warnings" (about the board file as a whole). Returns 0
// when the board and every listing there is were read, 1 when some listing
// was not (a message at the end counts them); a board that cannot be read
// ends the run with a message and status 1, nothing written.
int WriteBoardJson(const std::string& data_dir);

}  // namespace dosrt

#endif  // BOARDVIEW_BOARD_JSON_H_
