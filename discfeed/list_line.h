// The lines of a disc's file list as discfeed reads them: a name in columns
// 1 to 12, then a description. These helpers decide which lines count, the
// name looked up on the disc, the padded 8.3 name an entry stores, the
// description, and a file's size in 128-byte blocks.
#ifndef DISCFEED_LIST_LINE_H_
#define DISCFEED_LIST_LINE_H_

#include <cstdint>

#include "text/short_string.h"

namespace discfeed {

using dosrt::ShortString;

// True for a line that names no file: one that starts with a blank (0x20;
// a tab is an ordinary character), holds a '>' anywhere, or is empty.
bool IsSkippedLine(const ShortString& line);
// The name looked up on the disc: the first 12 characters, blanks removed
// ('FOO.ZIP Some text' gives 'FOO.ZIPSome').
ShortString LookupName(const ShortString& line);
// The 12-character padded 8.3 name: name part blank-padded to 8, the point,
// the extension padded to 3 ('A.B' gives 'A       .B  ', '' gives
// '        .   '); a name with no point gets one; a 12-character name with
// its point at 9 stays as it is; anything longer is cut to 12.
ShortString PadFileName(const ShortString& name);
// The description column that argument 6 sets: its value when it is
// written with decimal digits only and is 1 to 255, else 0 (none set).
int DescriptionColumn(const ShortString& argument);
// The description of `line`: 78 characters from `column` when it is set
// (not 0); else from five after the first '.' when that stands in columns 1
// to 12, else from after the first blank (none: empty). Leading blanks are
// then removed; a description of blanks only is empty.
ShortString LineDescription(const ShortString& line, int column);
// `size` bytes in 128-byte blocks as an entry stores them: size div 128,
// plus 1 for any size above 0 (128 bytes are 2 blocks); a file of 8 MiB or
// more stores 65535, the most the field holds.
uint16_t SizeInBlocks(int64_t size);

}  // namespace discfeed

#endif  // DISCFEED_LIST_LINE_H_
