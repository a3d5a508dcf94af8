// The decoding of board records and listing headers and entries from any
// bytes, and record files over any bytes. Every string field reads as at
// most its capacity and stores back as it read; every record file gives
// its whole records, in order, and a copy of them is the file without its
// trailing piece.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "fuzz/fuzz_check.h"
#include "runtime/record_file.h"
#include "text/record_fields.h"

namespace dosrt {

namespace {

std::string directory;

template <typename Record>
Record RecordFrom(const uint8_t* data, size_t size) {
  Record record{};
  std::memcpy(record.data(), data, size < record.size() ? size : record.size());
  return record;
}

void CheckBoard(const BoardRecord& board) {
  struct Field {
    ShortString (*get)(const BoardRecord&);
    void (*set)(BoardRecord&, const ShortString&);
    int capacity;
  };
  const Field fields[] = {{AreaName, SetAreaName, kAreaNameCapacity},
                          {ListName, SetListName, kListNameCapacity},
                          {AreaPath, SetAreaPath, kAreaPathCapacity},
                          {SecondPath, SetSecondPath, kSecondPathCapacity}};
  for (const Field& f : fields) {
    ShortString value = f.get(board);
    FUZZ_CHECK(value.length() <= f.capacity);
    BoardRecord copy{};
    f.set(copy, value);
    FUZZ_CHECK(f.get(copy) == value);
  }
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
  FUZZ_CHECK(FileName(entry).length() <= kFileNameCapacity);
  FUZZ_CHECK(Description(entry).length() <= kDescriptionCapacity);
  FUZZ_CHECK(AddedBy(entry).length() <= kAddedByCapacity);
  FUZZ_CHECK(AddedDate(entry).length() <= kAddedDateCapacity);
  ListingRecord copy = entry;
  SetFileName(copy, FileName(entry));
  SetDescription(copy, Description(entry));
  SetSizeBlocks(copy, SizeBlocks(entry));
  SetAddedBy(copy, AddedBy(entry));
  SetAddedDate(copy, AddedDate(entry));
  SetAddedDay(copy, AddedDay(entry));
  FUZZ_CHECK(FileName(copy) == FileName(entry));
  FUZZ_CHECK(Description(copy) == Description(entry));
  FUZZ_CHECK(SizeBlocks(copy) == SizeBlocks(entry));
  FUZZ_CHECK(AddedBy(copy) == AddedBy(entry));
  FUZZ_CHECK(AddedDate(copy) == AddedDate(entry));
  FUZZ_CHECK(AddedDay(copy) == AddedDay(entry));
  const uint16_t count = EntryCount(entry);
  SetEntryCount(copy, count);
  FUZZ_CHECK(EntryCount(copy) == count);
  FUZZ_CHECK(GetWord(entry, kSizeBlocksOffset) == SizeBlocks(entry));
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
  FUZZ_CHECK(in.TryOpenExisting(ShortString(source), r).ok());
  FUZZ_CHECK(to.TryCreate(ShortString(copy), r).ok());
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
