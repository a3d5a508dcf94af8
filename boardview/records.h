// The records of a board or listing file as every form of boardview reads
// them: a file read from its start one record at a time in bounded memory,
// through the runtime's record file opened read-only (one buffer of the
// file at a time, however large the file or its directory record claims it
// is), the one walk over its records that the table, the JSON form, the
// list of all files and the orphans' search all make, and the texts of the
// warnings about records.
#ifndef BOARDVIEW_RECORDS_H_
#define BOARDVIEW_RECORDS_H_

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "boardview/output.h"
#include "host/host.h"
#include "runtime/record_file.h"
#include "text/short_string.h"

namespace dosrt {

// The largest file a DOS disk holds (and a disc's directory record can
// size): a larger board or listing is refused unread.
constexpr int64_t kLargestDosFile = 0xFFFFFFFF;

// True for a name the host layer finds: one with a drive ("C:...") or a
// backslash. Any other name is a host path.
bool IsDosName(std::string_view name);

// "error 2, file not found": an error number and its meaning.
std::string ErrorText(int code);

// The host directory `dir` (not empty) with a '/' at its end: as it is
// when it ends so.
std::string AddSlash(const std::string& dir);

// Says on standard error, once a run and before the first DOS name is
// looked up, that the DOSDRIVE_CONF file cannot be read; nothing when it
// can, or is not set.
class DriveMapNotice {
 public:
  void BeforeDosName();

 private:
  bool said_ = false;
};

// Takes the shared lock on the board `board_name` of the data directory
// `data_dir` (both as named), waiting while another run holds the
// exclusive one and saying so once; a lock that cannot be taken is said,
// and the run goes on without (a directory that is not there is left to
// the board's open).
void LockShared(const std::string& data_dir, const std::string& board_name);

// Why drive `letter` cannot be reached, as boardview's lines say it: "drive
// C: is not mapped", "drive C: is not ready"; empty for a ready drive and
// for 0 (a name on no drive).
std::string DriveUnreachable(char letter);
// A failed look-up's status as those lines say it: "data error (error
// 154)"; "drive D: is not ready" for 152 on drive `letter`.
std::string FailureText(IoStatus status, char letter);

// The files of a board whose data directory is `data_dir`: a DOS name, or a
// host path in which the board file and the disc areas' listings are found
// in any case.
//
// The board file as named: "<data_dir>\FBOARDS.DAT" for a DOS name,
// "<data_dir>/fboards.dat" for a host path.
std::string BoardFileIn(const std::string& data_dir);
// Where an area's listing is (ListingFileName): the name to open, whether
// its last part is found in any case, and its parts as shown (a host
// directory as named, the rest from the board in code page 437). For a
// disc area of a board in a host directory, `host_part` is that directory
// (with its '/') and `dos_part` the listing's name in it; every other name
// is a DOS name, all in `dos_part`. `plain` is false when the area's list
// name names no listing (ListNameIsPlain): the name is then only where it
// would lead, and nothing there is the area's listing.
struct ListingPlace {
  std::string name;
  bool any_case = false;
  std::string host_part;
  std::string dos_part;
  bool plain = true;
};
ListingPlace ListingPlaceOf(const BoardRecord& area,
                            const std::string& data_dir);

// A board or listing file, read from its start one record at a time
// through the runtime's record file, opened read-only, its failures told
// in boardview's words.
class RecordReader {
 public:
  enum class Opened { kOpen, kAbsent, kFailed };
  enum class Step { kRecord, kEnd, kFailed };

  // Records of `record_size` bytes; `notice` is told before each DOS name
  // is opened.
  RecordReader(DriveMapNotice* notice, int record_size);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Opens `name`, closing the file open before: a DOS name through the host
  // layer, any other as a host path (with `any_case`, its last part found in
  // any case). kAbsent when nothing is there (errors 2 and 3, or no such
  // host file), kFailed for any other failure and for a file larger than
  // kLargestDosFile; reason() then tells why.
  Opened Open(const std::string& name, bool any_case = false);
  // Opens the listing at `place` as Open does; a place whose list name
  // names no listing is kAbsent, error 3 (path not found), unopened.
  Opened Open(const ListingPlace& place);
  // Opens the listing at `where` through the host layer, as discfeed opens
  // it; a list name that names no listing is kAbsent, error 3, unopened.
  Opened Open(const ListingLocation& where);
  void Close();
  int record_size() const { return record_size_; }
  // The file's size in bytes when it was opened, reading stops there; 0
  // with no file open.
  int64_t size() const { return records_.is_open() ? records_.size() : 0; }
  // Starts again at the first byte.
  void Rewind();
  // The next record: kRecord with its bytes in `*record`, valid until the
  // next call; kEnd when fewer bytes are left (piece() tells how many);
  // kFailed when they cannot be read, or the file ends before its size
  // (reason() tells why).
  Step Next(const uint8_t** record);
  // After kEnd: the bytes after the last whole record.
  int64_t piece() const {
    return records_.is_open() ? size() - records_.position() : 0;
  }
  const std::string& reason() const { return reason_; }
  // The open file's absolute host path (host::HostPathOf); false when it
  // has none.
  bool HostPath(std::string* path) const {
    return host::HostPathOf(records_.file(), path);
  }
  // The error number of the last failure of the host layer; 0 when the
  // last failure was none of its own (a short file, one too large).
  int error() const { return error_; }

 private:
  // Opens the DOS name `name` (or a command line's host path, `from`)
  // through the host layer.
  Opened OpenThroughHost(const ShortString& name, host::NameFrom from);
  // The file just opened, refused when it is larger than a DOS file.
  Opened Checked();
  // Closes the file open before, to open another from its first byte.
  void Reset();

  DriveMapNotice* notice_;
  int record_size_;
  RecordFile records_;
  std::string reason_;
  int error_ = 0;
};

// How a walk over the records of a file ended, and how many whole records
// it handed out.
struct Walked {
  enum class End {
    kWhole,   // every record asked for
    kShort,   // the file ended before the records asked for
    kFailed,  // a read failed (the reader's reason() tells why)
  };
  End end = End::kWhole;
  int64_t records = 0;
};

// No limit: a walk to the file's end.
constexpr int64_t kToTheEnd = -1;

// The walk: reads the open file of `reader` from its first byte and calls
// `visit(k, record)` for each whole record, k from 1, up to `limit` records
// (kToTheEnd: all, and the end is then kWhole).
template <typename Visit>
Walked WalkRecords(RecordReader& reader, int64_t limit, Visit&& visit) {
  reader.Rewind();
  Walked walked;
  const uint8_t* bytes = nullptr;
  while (limit == kToTheEnd || walked.records < limit) {
    const RecordReader::Step step = reader.Next(&bytes);
    if (step == RecordReader::Step::kFailed) {
      walked.end = Walked::End::kFailed;
      return walked;
    }
    if (step == RecordReader::Step::kEnd) {
      if (limit != kToTheEnd) walked.end = Walked::End::kShort;
      return walked;
    }
    ++walked.records;
    visit(walked.records,
          std::span<const uint8_t>(bytes, reader.record_size()));
  }
  return walked;
}

// A file read in passes: the first walk counts its whole records, each
// later one reads as many again. A failed open or read, or a later pass
// that finds fewer records (the file changed), ends the run with status 1
// and a message naming the file as `name`.
class RecordPasses {
 public:
  RecordPasses(RecordReader* reader, std::string name, Output* out)
      : reader_(reader), name_(std::move(name)), out_(out) {}

  // Opens the file (`any_case` as for RecordReader::Open); one that does
  // not open ends the run with the reader's reason.
  void Open(bool any_case = false) {
    if (reader_->Open(name_, any_case) != RecordReader::Opened::kOpen) {
      NotRead(out_, name_, reader_->reason());
    }
  }
  template <typename Visit>
  void Pass(Visit&& visit) {
    const Walked walked = WalkRecords(*reader_, counted_ ? records_ : kToTheEnd,
                                      std::forward<Visit>(visit));
    if (walked.end == Walked::End::kFailed) {
      NotRead(out_, name_, reader_->reason());
    }
    if (walked.end == Walked::End::kShort) {
      NotRead(out_, name_, "changed while it was read");
    }
    records_ = walked.records;
    counted_ = true;
  }
  // The whole records the first pass counted.
  int64_t records() const { return records_; }
  const std::string& name() const { return name_; }

 private:
  RecordReader* reader_;
  std::string name_;
  Output* out_;
  bool counted_ = false;
  int64_t records_ = 0;
};

// A copy of the record's bytes as the record type.
template <typename Record>
Record RecordOf(std::span<const uint8_t> bytes) {
  Record record;
  std::memcpy(record.data(), bytes.data(), record.size());
  return record;
}

// ---- Warnings about records ----

// The warning for the string `field` of `record` when its length byte
// claims more than the field's capacity; empty when it claims no more.
// `which` names the record ("entry 3").
std::string LengthWarning(std::span<const uint8_t> record,
                          const std::string& which, const RecordField& field);

// Calls `warn(text)` with the warnings about the string fields of one
// record of a kind whose fields are `fields` (`which` and the record's
// number `k` from 1 name it: "area 3", "entry 3"), in the order of the
// fields.
template <typename Warn>
void CheckFields(std::span<const uint8_t> record,
                 std::span<const RecordField> fields, const char* which,
                 int64_t k, Warn&& warn) {
  for (const RecordField& field : fields) {
    if (field.kind != FieldKind::kString ||
        record[field.offset] <= field.capacity) {
      continue;
    }
    warn(LengthWarning(record, which + std::to_string(k), field));
  }
}
template <typename Warn>
void CheckBoardRecord(std::span<const uint8_t> record, int64_t k, Warn&& warn) {
  CheckFields(record, kBoardFields, "area ", k, warn);
}
template <typename Warn>
void CheckListingEntry(std::span<const uint8_t> record, int64_t k,
                       Warn&& warn) {
  CheckFields(record, kListingFields, "entry ", k, warn);
}

// The warning for `piece` bytes after the last whole record (none for 0):
// `what_follows` says what the tools do with them.
std::string PieceWarning(int64_t piece, const char* what_follows);
inline constexpr char kBoardPieceFollows[] =
    "the tools stop at it with error 100";
inline constexpr char kListingPieceFollows[] =
    "discfeed writes its next entry over it";
// The warning for a listing header that counts other than the entries
// after it (the low 16 bits of their number); empty when it counts them.
std::string CountWarning(bool has_header, uint16_t count, int64_t entries);

}  // namespace dosrt

#endif  // BOARDVIEW_RECORDS_H_
