#include "board/board_record.h"

#include "text/record_fields.h"

namespace dosrt {

ShortString AreaName(const BoardRecord& record) {
  return GetStringField(record, kAreaNameOffset, kAreaNameCapacity);
}
ShortString ListName(const BoardRecord& record) {
  return GetStringField(record, kListNameOffset, kListNameCapacity);
}
ShortString AreaPath(const BoardRecord& record) {
  return GetStringField(record, kAreaPathOffset, kAreaPathCapacity);
}
ShortString SecondPath(const BoardRecord& record) {
  return GetStringField(record, kSecondPathOffset, kSecondPathCapacity);
}

void SetAreaName(BoardRecord& record, const ShortString& value) {
  SetStringField(record, kAreaNameOffset, kAreaNameCapacity, value);
}
void SetListName(BoardRecord& record, const ShortString& value) {
  SetStringField(record, kListNameOffset, kListNameCapacity, value);
}
void SetAreaPath(BoardRecord& record, const ShortString& value) {
  SetStringField(record, kAreaPathOffset, kAreaPathCapacity, value);
}
void SetSecondPath(BoardRecord& record, const ShortString& value) {
  SetStringField(record, kSecondPathOffset, kSecondPathCapacity, value);
}

bool IsDiscMark(const ShortString& list_name) {
  return list_name.At(1) == '@' || list_name.At(1) == '`';
}

bool AreaOnDrive(const ShortString& area_path, uint8_t letter) {
  return !area_path.empty() && UpCase(area_path.At(1)) == UpCase(letter);
}

}  // namespace dosrt
