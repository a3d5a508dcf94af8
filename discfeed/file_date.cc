/*
 * Range-checks a file's date before handing it to DateString for formatting.
 */
#include "discfeed/file_date.h"

#include "board/calendar.h"

namespace discfeed {

ShortString FileDateText(const FileTime& time) {
  // Each field is checked alone, so February 31 passes.
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 ||
      time.year < 1980 || time.year > 2107) {
    return {};
  }
  return dosrt::DateString({time.year, time.month, time.day});
}

}  // namespace discfeed
