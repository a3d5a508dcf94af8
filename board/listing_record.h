// Listing files ("<name>.dir"): 147-byte records, record 0 the header that
// holds the entry count, records 1 on one ListingEntry per file offered in
// the area. Where an area's listing lives follows from its board record.
#ifndef BOARD_LISTING_RECORD_H_
#define BOARD_LISTING_RECORD_H_

#include <array>
#include <cstdint>

#include "board/board_record.h"
#include "text/short_string.h"

namespace dosrt {

constexpr int kListingRecordSize = 147;
using ListingRecord = std::array<uint8_t, kListingRecordSize>;

// ListingEntry fields: offsets and string capacities.
constexpr int kFileNameOffset = 0, kFileNameCapacity = 12;
constexpr int kDescriptionOffset = 13, kDescriptionCapacity = 78;
constexpr int kZeroWordOffset = 92;  // a word the importer writes 0
constexpr int kSizeBlocksOffset = 95;
constexpr int kAddedByOffset = 97, kAddedByCapacity = 36;
constexpr int kAddedDateOffset = 134, kAddedDateCapacity = 8;
constexpr int kAddedDayOffset = 143;
constexpr int kLastByteOffset = 146;  // a byte the importer writes 0
// ListingHeader (record 0): its only defined field.
constexpr int kEntryCountOffset = 95;

// FileName: the padded 8.3 name ('PKZ204G .EXE').
ShortString FileName(const ListingRecord& record);
ShortString Description(const ListingRecord& record);
// SizeBlocks: the file's size in 128-byte blocks.
uint16_t SizeBlocks(const ListingRecord& record);
// AddedBy: the sysop's first and last name.
ShortString AddedBy(const ListingRecord& record);
// AddedDate: MM/DD/YY.
ShortString AddedDate(const ListingRecord& record);
// AddedDay: the day number of the run date.
int16_t AddedDay(const ListingRecord& record);
// EntryCount of a header: the number of entries after it (low 16 bits).
uint16_t EntryCount(const ListingRecord& header);

// Each string setter stores its value cut to the field's capacity.
void SetFileName(ListingRecord& record, const ShortString& value);
void SetDescription(ListingRecord& record, const ShortString& value);
void SetSizeBlocks(ListingRecord& record, uint16_t value);
void SetAddedBy(ListingRecord& record, const ShortString& value);
void SetAddedDate(ListingRecord& record, const ShortString& value);
void SetAddedDay(ListingRecord& record, int16_t value);
void SetEntryCount(ListingRecord& header, uint16_t value);

// The listing file of an area: for a disc area (ListName marked '@' or '`')
// AddBackslash(data_dir) + ListName's characters 2 to 8 + ".dir"; for any
// other area AddBackslash(AreaPath) + ListName + ".dir".
ShortString ListingFileName(const BoardRecord& board,
                            const ShortString& data_dir);
// False when the area's ListName holds '\', '/' or ':' before any NUL
// (where a name is cut when it is opened): it then names no listing (a
// name that would lead into another directory or drive), and the listing
// is "path not found" (3).
bool ListNameIsPlain(const BoardRecord& board);

}  // namespace dosrt

#endif  // BOARD_LISTING_RECORD_H_
