/*
 * Works out where a board and its listings lie, takes the shared lock on the board, reads the
 * files record by record and words what goes wrong. A name with a drive or a backslash is opened
 * through the host layer, after the notice about the drive map; any other is opened as a host
 * path. Both ways end in the same size check, so a file reported as kOpen has passed it. A failure
 * leaves its cause in reason_ and, for some kinds, a number in error_; callers must fetch them
 * before the next open or rewind clears them.
 */
#include "boardview/records.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "board/board_lock.h"
#include "host/drives/drives.h"
#include "text/dos_names.h"
#include "text/io_status.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {

bool IsDosName(std::string_view name) {
  // The size is tested first, so the two characters can be indexed on a short or empty name. "C:"
  // alone counts as a DOS name; "ab:c" does not, as its colon is not the second character.
  bool drive = name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0]);
  return drive || name.find('\\') != std::string_view::npos;
}

std::string ErrorText(int code) {
  return "error " + std::to_string(code) + ", " + ErrorMeaning(code);
}

std::string AddSlash(const std::string& dir) {
  return dir.back() == '/' ? dir : dir + "/";
}

std::string BoardFileIn(const std::string& data_dir) {
  if (IsDosName(data_dir)) {
    return (AddBackslash(ShortString(data_dir)) + kBoardFileTitle).str();
  }
  return AddSlash(data_dir) + kBoardFileName;
}

ListingPlace ListingPlaceOf(const BoardRecord& area,
                            const std::string& data_dir) {
  // Judged from the record alone and carried in both results, so a name that is not plain can
  // still be shown while RecordReader::Open refuses to open it.
  const bool plain = ListNameIsPlain(area);
  if (IsDosName(data_dir) || !IsDiscMark(ListName(area))) {
    std::string name = ListingFileName(area, ShortString(data_dir)).str();
    return {name, false, "", name, plain};
  }
  // A disc area of a board in a host directory: the listing is in that
  // directory, its name as the one rule gives it below any directory.
  std::string part = ListingFileName(area, ShortString()).str().substr(1);
  // The '/' that ends `dir` takes the place of the first character cut from `part`, so the two can
  // simply be joined.
  std::string dir = AddSlash(data_dir);
  return {dir + part, true, dir, part, plain};
}

void LockShared(const std::string& data_dir, const std::string& board_name) {
  // boardview's own words, and its own wait: a signal ends it by the
  // signal's action, as anywhere else in the run.
  class Waiter : public LockWaiter {
   public:
    Waiter(const std::string& data_dir, const std::string& board_name)
        : data_dir_(data_dir), board_name_(board_name) {}
    void SayWaiting() override {
      Say("Waiting for another run to finish with " + board_name_ + "...");
    }
    void SayCannotLock(int error) override {
      Say("Cannot lock " + data_dir_ + ": " + ErrorMeaning(error) +
          "; going on without.");
    }
    void Pause() override {
      // How long a run that waits for the lock sleeps between its tries.
      constexpr auto kLockWait = std::chrono::milliseconds(20);
      std::this_thread::sleep_for(kLockWait);
    }

   private:
    // References are enough: the waiter is a local of LockShared and is gone before the caller's
    // strings are.
    const std::string& data_dir_;
    const std::string& board_name_;
  };
  Waiter waiter(data_dir, board_name);
  TakeBoardLock(board_name, false, host::NameFrom::kArgument, &waiter);
}

std::string DriveUnreachable(char letter) {
  // A name on no drive has no state to ask for, so this returns before StateOfDrive is called.
  if (letter == 0) return {};
  const std::string drive = std::string("drive ") + letter + ":";
  switch (StateOfDrive(letter)) {
    case DriveState::kUnmapped:
      return drive + " is not mapped";
    case DriveState::kNotReady:
      return drive + " is not ready";
    case DriveState::kReady:
      break;
  }
  return {};
}

std::string FailureText(IoStatus status, char letter) {
  // With no letter to name, a drive that is not ready falls through to the general text with its
  // number.
  if (status.code() == kDriveNotReady && letter != 0) {
    return std::string("drive ") + letter + ": is not ready";
  }
  return MeaningWithNumber(status.code());
}

void DriveMapNotice::BeforeDosName() {
  if (said_) return;
  // Set before the check, so the configuration is examined once even when it turns out to have no
  // problem.
  said_ = true;
  const std::string problem = DriveConfigurationProblem();
  if (!problem.empty()) Say(problem);
}

// ---- Reading ----

RecordReader::RecordReader(DriveMapNotice* notice, int record_size)
    : notice_(notice), record_size_(record_size) {}

void RecordReader::Reset() {
  // Closing comes first because the opens that follow count on records_ holding no file; clearing
  // the texts keeps an old failure from being taken for the new one's.
  Close();
  reason_.clear();
  error_ = 0;
}

RecordReader::Opened RecordReader::Open(const std::string& name,
                                        bool any_case) {
  Reset();
  if (IsDosName(name)) {
    return OpenThroughHost(ShortString(name), host::NameFrom::kFile);
  }
  int system_error = 0;
  host::File file;
  switch (host::OpenPlainFile(name, any_case, &file, &system_error)) {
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
      // A missing file or a missing directory on the way to it counts as absent; any other error,
      // such as a refused permission, is a failure. error_ stays 0 for these, as the number is the
      // system's and not a DOS one.
      return system_error == ENOENT || system_error == ENOTDIR
                 ? Opened::kAbsent
                 : Opened::kFailed;
  }
  // Nothing is open after Reset: taking the file cannot fail.
  IgnoreStatus(records_.TryTakeForReading(std::move(file), record_size_));
  return Checked();
}

RecordReader::Opened RecordReader::OpenThroughHost(const ShortString& name,
                                                   host::NameFrom from) {
  // Must come before the open, which is what looks the drive up.
  notice_->BeforeDosName();
  const IoStatus status = records_.TryOpenForReading(name, record_size_, from);
  if (!status.ok()) {
    reason_ = ErrorText(status.code());
    error_ = status.code();
    return status.absent() ? Opened::kAbsent : Opened::kFailed;
  }
  return Checked();
}

RecordReader::Opened RecordReader::Checked() {
  // The limit itself is accepted: 4294967295 bytes pass, 4294967296 are refused.
  if (size() > kLargestDosFile) {
    reason_ = std::to_string(size()) +
              " bytes, more than a DOS file can hold (" +
              std::to_string(kLargestDosFile) + ")";
    // Closed after the reason is built, since size() gives 0 once no file is open. Close leaves
    // reason_ alone, so the text survives for the caller.
    Close();
    return Opened::kFailed;
  }
  return Opened::kOpen;
}

RecordReader::Opened RecordReader::Open(const ListingLocation& where) {
  // Done even when the name is then refused, so that the file open before cannot be read as if it
  // were this listing.
  Reset();
  if (!where.plain) {
    reason_ = ErrorText(kPathNotFound);
    error_ = kPathNotFound;
    return Opened::kAbsent;
  }
  return OpenThroughHost(where.name, where.from);
}

RecordReader::Opened RecordReader::Open(const ListingPlace& place) {
  if (place.plain) return Open(place.name, place.any_case);
  // A name that would lead into another directory or drive: nothing is
  // opened, as for a directory that is not there.
  Reset();
  reason_ = ErrorText(kPathNotFound);
  return Opened::kAbsent;
}

void RecordReader::Close() {
  // A file that was only read: closing it loses nothing.
  if (records_.is_open()) IgnoreStatus(records_.TryClose());
}

void RecordReader::Rewind() {
  records_.Restart();
  // A later walk over the same file starts without the failure of an earlier one.
  reason_.clear();
  error_ = 0;
}

RecordReader::Step RecordReader::Next(const uint8_t** record) {
  RecordFile::ReadStop stop;
  if (records_.TryReadNext(record, &stop)) return Step::kRecord;
  switch (stop.kind) {
    case RecordFile::ReadStop::Kind::kEnd:
      return Step::kEnd;
    case RecordFile::ReadStop::Kind::kFailed:
      // Only a failed read has a number to keep; for a file that ends early error_ stays as it
      // was.
      error_ = stop.status.code();
      reason_ = ErrorText(stop.status.code()) + ", reading byte " +
                std::to_string(stop.at) + " of its " + std::to_string(size());
      return Step::kFailed;
    case RecordFile::ReadStop::Kind::kShort:
      reason_ = "ends at byte " + std::to_string(stop.at) + ", short of the " +
                std::to_string(size()) + " bytes its size claims";
      return Step::kFailed;
  }
  // Reached only by a kind outside the three cases; it counts as a failure, so a walk stops
  // instead of using a record that was not set.
  return Step::kFailed;
}

// ---- Warnings ----

std::string LengthWarning(std::span<const uint8_t> record,
                          const std::string& which, const RecordField& field) {
  // The byte at the field's offset is the length of its string. With a capacity of 12, a byte of
  // 12 gives no warning and one of 200 gives "is 200, over its 12 characters; shown cut to 12".
  // The record must reach past the offset, as the index is not checked.
  if (record[field.offset] <= field.capacity) return {};
  return which + ": the length byte of " + std::string(field.title) + " is " +
         std::to_string(record[field.offset]) + ", over its " +
         std::to_string(field.capacity) + " characters; shown cut to " +
         std::to_string(field.capacity);
}

std::string PieceWarning(int64_t piece, const char* what_follows) {
  if (piece == 0) return {};
  return std::to_string(piece) +
         " bytes after the last whole record: a piece of a record (" +
         what_follows + ")";
}

std::string CountWarning(bool has_header, uint16_t count, int64_t entries) {
  // The header's count has 16 bits, so it is compared with the entries modulo 65536: 65539 entries
  // agree with a count of 3. The warning still gives the full number of entries. A file without a
  // header has no count to compare.
  if (!has_header || count == (entries & 0xFFFF)) return {};
  return "the header counts " + std::to_string(count) +
         " entries, the file holds " + std::to_string(entries);
}

}  // namespace dosrt
