/*
 * Area paths and drive letters are compared in upper case, so case never separates two areas;
 * ShortString characters count from 1.
 */
#include "board/board_record.h"

#include "text/text_helpers.h"

namespace dosrt {

bool IsDiscMark(const ShortString& list_name) {
  return list_name.At(1) == '@' || list_name.At(1) == '`';
}

bool AreaOnDrive(const ShortString& area_path, uint8_t letter) {
  return !area_path.empty() && UpCase(area_path.At(1)) == UpCase(letter);
}

ShortString AreaPathKey(const ShortString& area_path) {
  return UpperString(AddBackslash(area_path));
}

}  // namespace dosrt
