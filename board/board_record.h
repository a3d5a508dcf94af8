// The board file "fboards.dat": one 132-byte BoardRecord per file area, no
// header. Only ListName and AreaPath mean anything to the tools (AreaName is
// shown); every other byte is carried as it stands.
#ifndef BOARD_BOARD_RECORD_H_
#define BOARD_BOARD_RECORD_H_

#include <array>
#include <cstdint>

#include "text/short_string.h"

namespace dosrt {

constexpr int kBoardRecordSize = 132;
using BoardRecord = std::array<uint8_t, kBoardRecordSize>;

// The board file's name as opened, and as messages call it.
inline constexpr char kBoardFileName[] = "fboards.dat";
inline constexpr char kBoardFileTitle[] = "FBOARDS.DAT";

// Field offsets and capacities.
constexpr int kAreaNameOffset = 0, kAreaNameCapacity = 39;
constexpr int kListNameOffset = 40, kListNameCapacity = 8;
constexpr int kAreaPathOffset = 49, kAreaPathCapacity = 30;
constexpr int kSecondPathOffset = 80, kSecondPathCapacity = 30;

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

ShortString AreaName(const BoardRecord& record);
ShortString ListName(const BoardRecord& record);
ShortString AreaPath(const BoardRecord& record);
ShortString SecondPath(const BoardRecord& record);
// Each stores its value cut to the field's capacity.
void SetAreaName(BoardRecord& record, const ShortString& value);
void SetListName(BoardRecord& record, const ShortString& value);
void SetAreaPath(BoardRecord& record, const ShortString& value);
void SetSecondPath(BoardRecord& record, const ShortString& value);

// True when the list name marks a disc area: its first character is '@' or
// the grave accent. An empty name is no mark.
bool IsDiscMark(const ShortString& list_name);
// True when the area's drive (the first character of its AreaPath, in upper
// case) is `letter` in upper case. An empty AreaPath lies on no drive.
bool AreaOnDrive(const ShortString& area_path, uint8_t letter);

}  // namespace dosrt

#endif  // BOARD_BOARD_RECORD_H_
