#include "discfeed/file_date.h"

#include "board/calendar.h"

namespace discfeed {

ShortString FileDateText(const FileTime& time) {
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 ||
      time.year < 1980 || time.year > 2107) {
    return {};
  }
  return dosrt::TwoDigits(static_cast<uint16_t>(time.month)) + "/" +
         dosrt::TwoDigits(static_cast<uint16_t>(time.day)) + "/" +
         dosrt::TwoDigits(static_cast<uint16_t>(time.year % 100));
}

}  // namespace discfeed
