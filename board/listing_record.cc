#include "board/listing_record.h"

#include "text/record_fields.h"
#include "text/text_helpers.h"

namespace dosrt {

ShortString FileName(const ListingRecord& record) {
  return GetStringField(record, kFileNameOffset, kFileNameCapacity);
}
ShortString Description(const ListingRecord& record) {
  return GetStringField(record, kDescriptionOffset, kDescriptionCapacity);
}
uint16_t SizeBlocks(const ListingRecord& record) {
  return GetWord(record, kSizeBlocksOffset);
}
ShortString AddedBy(const ListingRecord& record) {
  return GetStringField(record, kAddedByOffset, kAddedByCapacity);
}
ShortString AddedDate(const ListingRecord& record) {
  return GetStringField(record, kAddedDateOffset, kAddedDateCapacity);
}
int16_t AddedDay(const ListingRecord& record) {
  return GetInteger(record, kAddedDayOffset);
}
uint16_t EntryCount(const ListingRecord& header) {
  return GetWord(header, kEntryCountOffset);
}

void SetFileName(ListingRecord& record, const ShortString& value) {
  SetStringField(record, kFileNameOffset, kFileNameCapacity, value);
}
void SetDescription(ListingRecord& record, const ShortString& value) {
  SetStringField(record, kDescriptionOffset, kDescriptionCapacity, value);
}
void SetSizeBlocks(ListingRecord& record, uint16_t value) {
  SetWord(record, kSizeBlocksOffset, value);
}
void SetAddedBy(ListingRecord& record, const ShortString& value) {
  SetStringField(record, kAddedByOffset, kAddedByCapacity, value);
}
void SetAddedDate(ListingRecord& record, const ShortString& value) {
  SetStringField(record, kAddedDateOffset, kAddedDateCapacity, value);
}
void SetAddedDay(ListingRecord& record, int16_t value) {
  SetInteger(record, kAddedDayOffset, value);
}
void SetEntryCount(ListingRecord& header, uint16_t value) {
  SetWord(header, kEntryCountOffset, value);
}

ShortString ListingFileName(const BoardRecord& board,
                            const ShortString& data_dir) {
  ShortString list_name = ListName(board);
  if (IsDiscMark(list_name)) {
    return AddBackslash(data_dir) + Copy(list_name, 2, 7) + ".dir";
  }
  return AddBackslash(AreaPath(board)) + list_name + ".dir";
}

bool ListNameIsPlain(const BoardRecord& board) {
  // Only what is opened counts: a name ends at a NUL.
  const ShortString list_name = ListName(board);
  const std::string_view name = list_name.view();
  return name.substr(0, name.find('\0')).find_first_of("\\/:") ==
         std::string_view::npos;
}

}  // namespace dosrt
