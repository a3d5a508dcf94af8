// The board file of a data directory, opened as every tool that needs it
// opens it: a board that is not there is said in the tools' own words, any
// other failure ends the run with its report.
#ifndef BOARD_BOARD_FILE_H_
#define BOARD_BOARD_FILE_H_

#include <source_location>

#include "runtime/record_file.h"
#include "text/short_string.h"

namespace dosrt {

enum class BoardAccess { kRead, kReadWrite };

// Opens `data_dir` (ending in a backslash; a command line's name, which may
// be a host path) + "fboards.dat" into `file`. One that is not there (2 or
// 3) ends the run with "<data_dir>FBOARDS.DAT not found...." (after the
// line of a drive that is not there, before the line of a data directory
// the shell took apart: EndWithNotFound); any other failure with the
// report at `where`, naming the file.
void OpenBoardFile(
    RecordFile* file, const ShortString& data_dir, BoardAccess access,
    std::source_location where = std::source_location::current());

}  // namespace dosrt

#endif  // BOARD_BOARD_FILE_H_
