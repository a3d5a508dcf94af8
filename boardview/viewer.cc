/*
 * Reads board and listing files record by record, holds standard output back to write it in large
 * pieces, and words the warnings about records. Open chooses the host layer's DOS or plain path by
 * the form of the name, and Next hands out records from one chunk that it refills as they are used
 * up. Text given to Emit gathers in a buffer shared by the whole program until FlushOutput writes
 * it. The record checks walk a table of string fields and pass each warning to the caller's
 * function, so they print nothing themselves.
 */
#include "boardview/viewer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/board_record.h"
#include "common/drives.h"
#include "common/io_status.h"
#include "common/listing_record.h"
#include "common/screen.h"

namespace dosrt {
namespace {

// How much of a file is read at once, and how much output is held.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kOutputHeld = 64 * 1024;

// Text that is still here when the run ends is lost unless FlushOutput is called first; the C
// library knows nothing of this buffer.
std::string held_output;

}  // namespace

bool IsDosName(std::string_view name) {
  // A letter and a colon are enough, with or without a backslash after them: "c:list" is a DOS
  // name, "data/list" a host path.
  bool drive = name.size() >= 2 && name[1] == ':' &&
               ((name[0] >= 'A' && name[0] <= 'Z') ||
                (name[0] >= 'a' && name[0] <= 'z'));
  return drive || name.find('\\') != std::string_view::npos;
}

std::string ErrorText(int code) {
  return "error " + std::to_string(code) + ", " + ErrorMeaning(code);
}

// ---- Reading ----

RecordReader::RecordReader() : chunk_(new uint8_t[kChunk]) {}

RecordReader::~RecordReader() { Close(); }

RecordReader::Opened RecordReader::Open(const std::string& name,
                                        bool any_case) {
  // The order matters: the old file is closed while file_ still refers to it, and Rewind clears
  // reason_ before a failure below can fill it.
  Close();
  file_ = host::File();
  Rewind();
  if (IsDosName(name)) {
    // A drive map that cannot be read is said once.
    static bool map_checked = false;
    // The flag is static, so it is shared by all readers of the run, and it is set before the
    // check so that a good drive map is not checked again either.
    if (!map_checked) {
      map_checked = true;
      const std::string problem = DriveConfigurationProblem();
      if (!problem.empty()) {
        std::fprintf(stderr, "boardview: %s\n", problem.c_str());
      }
    }
    auto status = host::OpenFile(name, false, &file_);
    if (!status.ok()) {
      reason_ = ErrorText(status.code);
      // The two not-found codes let a caller tell a missing file from one that is there but cannot
      // be opened.
      return status.code == kFileNotFound || status.code == kPathNotFound
                 ? Opened::kAbsent
                 : Opened::kFailed;
    }
  } else {
    int system_error = 0;
    switch (host::OpenPlainFile(name, any_case, &file_, &system_error)) {
      case host::PlainRead::kRead:
        break;
      case host::PlainRead::kDirectory:
        reason_ = "is a directory";
        return Opened::kFailed;
      case host::PlainRead::kNotOrdinary:
        reason_ = "is no ordinary file";
        return Opened::kFailed;
      case host::PlainRead::kSystemError:
        reason_ = std::strerror(system_error);
        return system_error == ENOENT || system_error == ENOTDIR
                   ? Opened::kAbsent
                   : Opened::kFailed;
    }
  }
  // The limit itself is accepted. The reason is worded before Close, while file_ still describes
  // the file that is refused.
  if (file_.size > kLargestDosFile) {
    reason_ = std::to_string(file_.size) +
              " bytes, more than a DOS file can hold (" +
              std::to_string(kLargestDosFile) + ")";
    Close();
    return Opened::kFailed;
  }
  return Opened::kOpen;
}

// Runs from Open, from the destructor and after a refusal, so the same File can come here more
// than once, or before a file was ever opened in it.
void RecordReader::Close() { host::CloseFile(&file_); }

void RecordReader::Rewind() {
  chunk_at_ = chunk_end_ = 0;
  offset_ = 0;
  reason_.clear();
}

// The record handed out points into the chunk, not to a copy. The next call may move or overwrite
// those bytes, so a caller that needs them longer must copy them.
RecordReader::Step RecordReader::Next(int record_size, const uint8_t** record) {
  const auto wanted = static_cast<size_t>(record_size);
  size_t held = chunk_end_ - chunk_at_;
  const int64_t read_at = offset_ + static_cast<int64_t>(held);
  // Reads only when the held bytes do not make a record and the file has more. With 150-byte
  // records a full chunk gives out 436 and leaves 136 bytes; these move to the front and the next
  // 65400 are read in behind them.
  if (held < wanted && read_at < size()) {
    std::memmove(chunk_.get(), chunk_.get() + chunk_at_, held);
    chunk_at_ = 0;
    chunk_end_ = held;
    // Bounded by the room left in the chunk and by the size taken at opening, so bytes added to
    // the file later are not read.
    const auto count = static_cast<size_t>(std::min<int64_t>(
        static_cast<int64_t>(kChunk - held), size() - read_at));
    size_t got = 0;
    auto status =
        host::ReadAt(file_, read_at, chunk_.get() + held, count, &got);
    chunk_end_ += got;
    held += got;
    if (!status.ok()) {
      reason_ = ErrorText(status.code) + ", reading byte " +
                std::to_string(read_at) + " of its " + std::to_string(size());
      return Step::kFailed;
    }
    // Fewer bytes than asked for, with no error, means that the file is now shorter than its size
    // said. Taking that for the end would hide the lost records.
    if (got < count) {
      reason_ = "ends at byte " + std::to_string(read_at + got) +
                ", short of the " + std::to_string(size()) +
                " bytes its size claims";
      return Step::kFailed;
    }
  }
  // Reached with too few bytes only when the file has no more; an empty file comes straight here
  // without a read.
  if (held < wanted) return Step::kEnd;
  *record = chunk_.get() + chunk_at_;
  chunk_at_ += wanted;
  offset_ += record_size;
  return Step::kRecord;
}

// ---- Writing ----

void Emit(std::string_view text) {
  // The text is added whole before the test, so the buffer can pass 64 KiB: 65000 bytes held and
  // 600 added make 65600, and all of them are written.
  held_output += text;
  if (held_output.size() >= kOutputHeld) FlushOutput();
}

void FlushOutput() {
  // fwrite may only fill stdio's own buffer, so an error such as a full disk can first show in
  // fflush; both are tested.
  if (std::fwrite(held_output.data(), 1, held_output.size(), stdout) !=
          held_output.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "boardview: cannot write: %s\n", std::strerror(errno));
    std::exit(kNotRead);
  }
  // Emptied only after a full write; otherwise the next flush would write the same text again.
  held_output.clear();
}

// ---- Texts ----

std::string Plural(int64_t n, const char* one, const char* many) {
  // Zero takes the plural: "0 areas".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AppendGlyphs(std::string_view text, std::string* out) {
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative; as uint8_t they keep their value
    // from 0 to 255 for the glyph lookup.
    auto c = static_cast<uint8_t>(ch);
    if (c >= 0x20 && c < 0x7F) {
      *out += ch;
    } else {
      *out += Cp437Glyph(c);
    }
  }
}

std::string LengthWarning(std::span<const uint8_t> record,
                          const std::string& which, const char* field,
                          int offset, int capacity) {
  // Only a length above the capacity is reported: for a capacity of 12, 12 passes and 13 gives a
  // warning.
  if (record[offset] <= capacity) return {};
  return which + ": the length byte of " + field + " is " +
         std::to_string(record[offset]) + ", over its " +
         std::to_string(capacity) + " characters; shown cut to " +
         std::to_string(capacity);
}

namespace {

// Where a string field lies in a record: `offset` is that of its length byte, and `capacity` the
// most that byte may claim.
struct StringField {
  const char* name;
  int offset;
  int capacity;
};

// The order of the rows is the order in which a record's warnings are given.
constexpr StringField kBoardFields[] = {
    {"Area name", kAreaNameOffset, kAreaNameCapacity},
    {"List name", kListNameOffset, kListNameCapacity},
    {"Path", kAreaPathOffset, kAreaPathCapacity},
    {"Second path", kSecondPathOffset, kSecondPathCapacity},
};
constexpr StringField kEntryFields[] = {
    {"File name", kFileNameOffset, kFileNameCapacity},
    {"Description", kDescriptionOffset, kDescriptionCapacity},
    {"Added by", kAddedByOffset, kAddedByCapacity},
    {"Date", kAddedDateOffset, kAddedDateCapacity},
};

// The table's length is deduced from the array, so a row added to a table is checked with no count
// to keep in step.
template <size_t n>
void CheckFields(std::span<const uint8_t> record, const char* kind, int64_t k,
                 const StringField (&fields)[n], const Warn& warn) {
  for (const StringField& field : fields) {
    if (record[field.offset] <= field.capacity) continue;
    warn(LengthWarning(record, kind + std::to_string(k), field.name,
                       field.offset, field.capacity));
  }
}

}  // namespace

// The record must be whole: the length bytes are read at the table's offsets without a look at its
// size.
void CheckBoardRecord(std::span<const uint8_t> record, int64_t k,
                      const Warn& warn) {
  CheckFields(record, "area ", k, kBoardFields, warn);
}

void CheckListingEntry(std::span<const uint8_t> record, int64_t k,
                       const Warn& warn) {
  CheckFields(record, "entry ", k, kEntryFields, warn);
}

std::string PieceWarning(int64_t piece, const char* what_follows) {
  if (piece == 0) return {};
  return std::to_string(piece) +
         " bytes after the last whole record: a piece of a record (" +
         what_follows + ")";
}

std::string CountWarning(bool has_header, uint16_t count, int64_t entries) {
  // Only the low 16 bits can be compared, as the count holds no more: 65540 entries agree with a
  // count of 4. A file without a header gets no warning.
  if (!has_header || count == (entries & 0xFFFF)) return {};
  return "the header counts " + std::to_string(count) +
         " entries, the file holds " + std::to_string(entries);
}

}  // namespace dosrt
