// An entry's AddedDate from its file's own date, as DOS shows a file's date
// in a directory listing: MM/DD/YY.
#ifndef DISCFEED_FILE_DATE_H_
#define DISCFEED_FILE_DATE_H_

#include "host/volumes/volume.h"
#include "text/short_string.h"

namespace discfeed {

using dosrt::FileTime;
using dosrt::ShortString;

// The date of `time` as MM/DD/YY ('03/07/94'); empty for a date that is
// not a real one: month or day 0, month past 12, day past 31, a year
// before 1980 or after 2107 (the years a DOS date holds).
ShortString FileDateText(const FileTime& time);

}  // namespace discfeed

#endif  // DISCFEED_FILE_DATE_H_
