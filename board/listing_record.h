// Listing files ("<name>.dir"): 147-byte records, record 0 the header that
// holds the entry count, records 1 on one ListingEntry per file offered in
// the area. Where an area's listing lives follows from its board record.
#ifndef BOARD_LISTING_RECORD_H_
#define BOARD_LISTING_RECORD_H_

#include <array>
#include <cstdint>

#include "board/board_record.h"
#include "host/host.h"
#include "host/volumes/volume.h"
#include "text/io_status.h"
#include "text/record_fields.h"
#include "text/short_string.h"

namespace dosrt {

constexpr int kListingRecordSize = 147;
using ListingRecord = std::array<uint8_t, kListingRecordSize>;
// The most entries a listing holds: its header counts them in a word.
constexpr int64_t kListingFull = 65535;

// A ListingEntry's fields, in their order in the record: one row each, and
// an accessor below.
// FileName: the padded 8.3 name ('PKZ204G .EXE').
inline constexpr RecordField kFileNameField{"File name", "file_name", 0,
                                            FieldKind::kString, 12};
inline constexpr RecordField kDescriptionField{
    "Description", "description", 13, FieldKind::kString, 78, true};
// SizeBlocks: the file's size in 128-byte blocks.
inline constexpr RecordField kSizeBlocksField{"Blocks", "size_blocks", 95,
                                              FieldKind::kWord};
// AddedBy: the sysop's first and last name.
inline constexpr RecordField kAddedByField{"Added by", "added_by", 97,
                                           FieldKind::kString, 36};
// AddedDate: MM/DD/YY.
inline constexpr RecordField kAddedDateField{"Date", "added_date", 134,
                                             FieldKind::kString, 8};
// AddedDay: the day number of the run date.
inline constexpr RecordField kAddedDayField{"Day", "added_day", 143,
                                            FieldKind::kInteger};
inline constexpr RecordField kListingFields[] = {
    kFileNameField, kDescriptionField, kSizeBlocksField,
    kAddedByField,  kAddedDateField,   kAddedDayField};
constexpr int kZeroWordOffset = 92;   // a word the importer writes 0
constexpr int kLastByteOffset = 146;  // a byte the importer writes 0
// ListingHeader (record 0): its only defined field, the number of entries
// after it (the low 16 bits).
inline constexpr RecordField kEntryCountField{"Header count", "entry_count", 95,
                                              FieldKind::kWord};

// Each string setter stores its value cut to the field's capacity.
inline ShortString FileName(const ListingRecord& record) {
  return GetString(record, kFileNameField);
}
inline ShortString Description(const ListingRecord& record) {
  return GetString(record, kDescriptionField);
}
inline uint16_t SizeBlocks(const ListingRecord& record) {
  return static_cast<uint16_t>(GetNumber(record, kSizeBlocksField));
}
inline ShortString AddedBy(const ListingRecord& record) {
  return GetString(record, kAddedByField);
}
inline ShortString AddedDate(const ListingRecord& record) {
  return GetString(record, kAddedDateField);
}
inline int16_t AddedDay(const ListingRecord& record) {
  return static_cast<int16_t>(GetNumber(record, kAddedDayField));
}
inline uint16_t EntryCount(const ListingRecord& header) {
  return static_cast<uint16_t>(GetNumber(header, kEntryCountField));
}
inline void SetFileName(ListingRecord& record, const ShortString& value) {
  SetString(record, kFileNameField, value);
}
inline void SetDescription(ListingRecord& record, const ShortString& value) {
  SetString(record, kDescriptionField, value);
}
inline void SetSizeBlocks(ListingRecord& record, uint16_t value) {
  SetNumber(record, kSizeBlocksField, value);
}
inline void SetAddedBy(ListingRecord& record, const ShortString& value) {
  SetString(record, kAddedByField, value);
}
inline void SetAddedDate(ListingRecord& record, const ShortString& value) {
  SetString(record, kAddedDateField, value);
}
inline void SetAddedDay(ListingRecord& record, int16_t value) {
  SetNumber(record, kAddedDayField, value);
}
inline void SetEntryCount(ListingRecord& header, uint16_t value) {
  SetNumber(header, kEntryCountField, value);
}

// An entry's file name as the lines about it write it: its FileName without
// the blanks of the padded layout and without a final '.' ("README  .   "
// gives "README").
ShortString EntryFileName(const ListingRecord& entry);

// The listing file of an area: for a disc area (ListName marked '@' or '`')
// AddBackslash(data_dir) + ListName's characters 2 to 8 + ".dir"; for any
// other area AddBackslash(AreaPath) + ListName + ".dir".
ShortString ListingFileName(const BoardRecord& board,
                            const ShortString& data_dir);
// False when the area's ListName holds '\', '/', ':' or '.' before any NUL
// (where a name is cut when it is opened): it then names no listing (a
// name that would lead into another directory or drive, or whose 8.3 form
// is another file: "NODE.DAT.dir" opens NODE.DAT), and the listing is
// "path not found" (3).
bool ListNameIsPlain(const BoardRecord& board);

// Where an area's listing is, the one rule by which discfeed opens it and
// boardview looks for it: `name` is ListingFileName's (a ListName's
// trailing blanks kept, as opening it keeps them: DOS's 8.3 rules then find
// "FILES1 .dir" as FILES1.DIR), `from` where the host layer takes it from
// (a disc area's lies in the data directory the command line gave, which
// may be a host path; any other's is a DOS name from the board), `drive`
// the drive it lies on (0 for a host path or a relative name), and `plain`
// ListNameIsPlain: when false the name names no listing.
struct ListingLocation {
  ShortString name;
  host::NameFrom from = host::NameFrom::kFile;
  char drive = 0;
  bool plain = true;
};
ListingLocation LocateListing(const BoardRecord& board,
                              const ShortString& data_dir);
// Finds the listing at `where` as opening it finds it (any case, 8.3
// rules, links followed): its identity in `*key`. 3 (path not found) for a
// list name that names no listing, unlooked-for; else FindIdentity's
// status (2 or 3 when nothing is there).
IoStatus FindListing(const ListingLocation& where, NodeKey* key);

}  // namespace dosrt

#endif  // BOARD_LISTING_RECORD_H_
