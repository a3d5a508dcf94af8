// One board file ("fboards.dat") or listing file ("<name>.dir") shown as a
// table, one row a record with every field decoded, or as one JSON object
// for scripts. The file is read record by record, in passes: the first
// finds the table's column widths and the warnings, the next ones show it,
// so memory stays bounded however large the file is, or claims to be.
//
// On the table, a string's control bytes show as ^X (Ctrl-C as ^C, DEL as
// ^?) and its bytes from 128 on as their code page 437 glyphs. In the JSON
// form every string of a record is its code page 437 text in Unicode, the
// control bytes as \u00XX escapes.
#ifndef BOARDVIEW_ONE_FILE_H_
#define BOARDVIEW_ONE_FILE_H_

#include <string>
#include <string_view>

namespace dosrt {

enum class FileKind { kUnknown, kBoard, kListing };

// The kind the name's extension gives: ".dat" (in any case) a board, ".dir"
// a listing, any other kUnknown.
FileKind KindFromName(std::string_view name);

// Shows the file `name` (a DOS name, or a host path opened as it is) as
// `kind` on standard output, as a table or with `json` as JSON; returns 0.
// A file that cannot be read, or output that cannot be written, ends the
// run with a message and status 1, nothing shown.
int ShowFile(const std::string& name, FileKind kind, bool json);

}  // namespace dosrt

#endif  // BOARDVIEW_ONE_FILE_H_
