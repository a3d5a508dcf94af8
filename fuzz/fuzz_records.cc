// The decoding of board records and listing headers and entries from any
// bytes, and record files over any bytes. Every string field reads as at
// most its capacity and stores back as it read; every record file gives
// its whole records, in order, and a copy of them is the file without its
// trailing piece.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "fuzz/fuzz_check.h"
#include "runtime/record_file.h"
#include "text/record_fields.h"

namespace dosrt {

namespace {

std::string directory;  // drive R: as this host names it

template <typename Record>
Record RecordFrom(const uint8_t* data, size_t size) {
  Record record{};
  std::memcpy(record.data(), data, size < record.size() ? size : record.size());
  return record;
}

// Every field of the table reads as at most its capacity (a number as its
// kind's range) and stores back as it read, leaving the other bytes alone.
void CheckFields(std::span<const uint8_t> record,
                 std::span<const RecordField> fields) {
  std::string copy(record.begin(), record.end());
  auto bytes =
      std::span<uint8_t>(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
  for (const RecordField& field : fields) {
    if (field.kind == FieldKind::kString) {
      const ShortString value = GetString(record, field);
      FUZZ_CHECK(value.length() <= field.capacity);
      SetString(bytes, field, value);
      FUZZ_CHECK(GetString(bytes, field) == value);
    } else {
      const int32_t value = GetNumber(record, field);
      FUZZ_CHECK(field.kind == FieldKind::kWord
                     ? value >= 0 && value <= 65535
                     : value >= -32768 && value <= 32767);
      SetNumber(bytes, field, value);
      FUZZ_CHECK(GetNumber(bytes, field) == value);
    }
  }
  // Storing back what was read changes no byte but a length byte that was
  // over its field's capacity.
  for (size_t at = 0; at < record.size(); ++at) {
    if (bytes[at] == record[at]) continue;
    bool length_byte = false;
    for (const RecordField& field : fields) {
      length_byte |= field.kind == FieldKind::kString &&
                     static_cast<size_t>(field.offset) == at &&
                     record[at] > field.capacity;
    }
    FUZZ_CHECK(length_byte);
  }
}

void CheckBoard(const BoardRecord& board) {
  CheckFields(board, kBoardFields);
  const ShortString list = ListName(board);
  FUZZ_CHECK(IsDiscMark(list) ==
             (!list.empty() && (list.At(1) == '@' || list.At(1) == '`')));
  const ShortString path = AreaPath(board);
  for (int letter = 0; letter < 256; letter += 37) {
    bool on = AreaOnDrive(path, static_cast<uint8_t>(letter));
    FUZZ_CHECK(!on || !path.empty());
  }
  const ShortString listing = ListingFileName(board, "C:\\BBS\\DFILES");
  FUZZ_CHECK(listing.length() <= ShortString::kMaxLength);
}

void CheckListing(const ListingRecord& entry) {
  CheckFields(entry, kListingFields);
  ListingRecord copy = entry;
  const uint16_t count = EntryCount(entry);
  SetEntryCount(copy, count);
  FUZZ_CHECK(EntryCount(copy) == count);
  FUZZ_CHECK(GetWord(entry, kSizeBlocksField.offset) == SizeBlocks(entry));
}

// Reads the file of `size` bytes as records of `r` bytes and writes them
// to a second file: both hold the whole records, in order.
void CheckRecordFile(const uint8_t* data, size_t size, int r) {
  const std::string source = directory + "/SOURCE.DAT";
  const std::string copy = directory + "/COPY.DAT";
  std::FILE* out = std::fopen(source.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, out) == size);
  std::fclose(out);

  RecordFile in, to;
  FUZZ_CHECK(in.TryOpenExisting(ShortString("R:\\SOURCE.DAT"), r).ok());
  FUZZ_CHECK(to.TryCreate(ShortString("R:\\COPY.DAT"), r).ok());
  const int64_t count = in.RecordCount();
  FUZZ_CHECK(count == static_cast<int64_t>(size) / r);
  std::string record(r, '\0');
  auto bytes = std::span<uint8_t>(reinterpret_cast<uint8_t*>(record.data()),
                                  record.size());
  for (int64_t k = 0; k < count; ++k) {
    FUZZ_CHECK(!in.Eof());
    in.Read(bytes);
    FUZZ_CHECK(std::memcmp(record.data(), data + k * r, r) == 0);
    to.Write(bytes);
  }
  // A trailing piece is not the end; a whole file is.
  FUZZ_CHECK(in.Eof() == (size % r == 0));
  FUZZ_CHECK(to.RecordCount() == count);
  to.Close();
  in.Close();
  std::FILE* back = std::fopen(copy.c_str(), "rb");
  FUZZ_CHECK(back != nullptr);
  std::string written;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, back)) > 0) {
    written.append(buffer, got);
  }
  std::fclose(back);
  FUZZ_CHECK(written.size() == static_cast<size_t>(count) * r);
  FUZZ_CHECK(std::memcmp(written.data(), data, written.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  directory = ScratchDirectory("records");
  setenv("DOSDRIVE_R", directory.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at < size; at += kBoardRecordSize) {
    CheckBoard(RecordFrom<BoardRecord>(data + at, size - at));
  }
  for (size_t at = 0; at < size; at += kListingRecordSize) {
    CheckListing(RecordFrom<ListingRecord>(data + at, size - at));
  }
  CheckRecordFile(data, size, kBoardRecordSize);
  CheckRecordFile(data, size, kListingRecordSize);
  return 0;
}

}  // namespace dosrt
