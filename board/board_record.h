// The board file "fboards.dat": one 132-byte BoardRecord per file area, no
// header. Only ListName and AreaPath mean anything to the tools (AreaName is
// shown); every other byte is carried as it stands. kBoardFields is the
// table of the fields they read and write.
#ifndef BOARD_BOARD_RECORD_H_
#define BOARD_BOARD_RECORD_H_

#include <array>
#include <cstdint>

#include "text/record_fields.h"
#include "text/short_string.h"

namespace dosrt {

constexpr int kBoardRecordSize = 132;
using BoardRecord = std::array<uint8_t, kBoardRecordSize>;

// The board file's name as opened, and as messages call it.
inline constexpr char kBoardFileName[] = "fboards.dat";
inline constexpr char kBoardFileTitle[] = "FBOARDS.DAT";

// The fields the tools read and write, in their order in the record: one
// row each, and an accessor below.
inline constexpr RecordField kAreaNameField{"Area name", "area_name", 0,
                                            FieldKind::kString, 39};
inline constexpr RecordField kListNameField{"List name", "list_name", 40,
                                            FieldKind::kString, 8};
inline constexpr RecordField kAreaPathField{"Path", "area_path", 49,
                                            FieldKind::kString, 30};
inline constexpr RecordField kSecondPathField{"Second path", "second_path", 80,
                                              FieldKind::kString, 30};
inline constexpr RecordField kBoardFields[] = {
    kAreaNameField, kListNameField, kAreaPathField, kSecondPathField};

// Bytes 111 to 131 mean something to the board system only. The area adder
// sets bit 0 of the flags byte and gives the others these values.
constexpr int kAreaFlagsOffset = 127;
constexpr uint8_t kDiscAreaFlag = 0x01;
struct FixedByte {
  int offset;
  uint8_t value;
};
inline constexpr FixedByte kNewAreaBytes[] = {
    {111, 0}, {128, 30}, {129, 70}, {130, 64}, {131, 0}};

// Each stores its value cut to the field's capacity.
inline ShortString AreaName(const BoardRecord& record) {
  return GetString(record, kAreaNameField);
}
inline ShortString ListName(const BoardRecord& record) {
  return GetString(record, kListNameField);
}
inline ShortString AreaPath(const BoardRecord& record) {
  return GetString(record, kAreaPathField);
}
inline ShortString SecondPath(const BoardRecord& record) {
  return GetString(record, kSecondPathField);
}
inline void SetAreaName(BoardRecord& record, const ShortString& value) {
  SetString(record, kAreaNameField, value);
}
inline void SetListName(BoardRecord& record, const ShortString& value) {
  SetString(record, kListNameField, value);
}
inline void SetAreaPath(BoardRecord& record, const ShortString& value) {
  SetString(record, kAreaPathField, value);
}
inline void SetSecondPath(BoardRecord& record, const ShortString& value) {
  SetString(record, kSecondPathField, value);
}

// True when the list name marks a disc area: its first character is '@' or
// the grave accent. An empty name is no mark.
bool IsDiscMark(const ShortString& list_name);
// True when the area's drive (the first character of its AreaPath, in upper
// case) is `letter` in upper case. An empty AreaPath lies on no drive.
bool AreaOnDrive(const ShortString& area_path, uint8_t letter);
// What makes two area paths the same area, the one normal form every
// comparison of area paths takes: '/' as '\', a run of separators as one,
// "." parts dropped, ".." taking away the part before it (never above the
// root), upper case, one final '\'. A drive and its colon stay in front;
// "D:" alone is the drive's root ("D:\"); an empty path gives "\".
// "D:/games/./arcade", "D:\GAMES\ARCADE\..\ARCADE" and "d:\games\\arcade"
// all give "D:\GAMES\ARCADE\".
ShortString AreaPathKey(const ShortString& area_path);

}  // namespace dosrt

#endif  // BOARD_BOARD_RECORD_H_
