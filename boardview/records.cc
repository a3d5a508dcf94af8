#include "boardview/records.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/drives/drives.h"
#include "text/dos_names.h"
#include "text/io_status.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {
namespace {

// How much of a file is read at once.
constexpr size_t kChunk = 64 * 1024;

}  // namespace

bool IsDosName(std::string_view name) {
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
  const bool plain = ListNameIsPlain(area);
  if (IsDosName(data_dir) || !IsDiscMark(ListName(area))) {
    std::string name = ListingFileName(area, ShortString(data_dir)).str();
    return {name, false, "", name, plain};
  }
  // A disc area of a board in a host directory: the listing is in that
  // directory, its name as the one rule gives it below any directory.
  std::string part = ListingFileName(area, ShortString()).str().substr(1);
  std::string dir = AddSlash(data_dir);
  return {dir + part, true, dir, part, plain};
}

void LockShared(const std::string& data_dir, const std::string& board_name) {
  // How long a run that waits for the lock sleeps between its tries.
  constexpr auto kLockWait = std::chrono::milliseconds(20);
  bool said = false;
  for (;;) {
    bool taken = false;
    const IoStatus status = host::TryLockBoard(board_name, false, &taken,
                                               host::NameFrom::kArgument);
    if (!status.ok()) {
      if (!status.absent() && status.code() != kDriveNotReady) {
        Say("Cannot lock " + data_dir + ": " + ErrorMeaning(status.code()) +
            "; going on without.");
      }
      return;
    }
    if (taken) return;
    if (!said) {
      Say("Waiting for another run to finish with " + board_name + "...");
      said = true;
    }
    std::this_thread::sleep_for(kLockWait);
  }
}

std::string DriveUnreachable(char letter) {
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
  if (status.code() == kDriveNotReady && letter != 0) {
    return std::string("drive ") + letter + ": is not ready";
  }
  return ErrorMeaning(status.code()) + " (error " +
         ErrorNumberText(status.code()) + ")";
}

void DriveMapNotice::BeforeDosName() {
  if (said_) return;
  said_ = true;
  const std::string problem = DriveConfigurationProblem();
  if (!problem.empty()) Say(problem);
}

// ---- Reading ----

RecordReader::RecordReader(DriveMapNotice* notice)
    : notice_(notice), chunk_(new uint8_t[kChunk]) {}

RecordReader::~RecordReader() { Close(); }

RecordReader::Opened RecordReader::Open(const std::string& name,
                                        bool any_case) {
  Close();
  file_ = host::File();
  Rewind();
  if (IsDosName(name)) return OpenThroughHost(name, host::NameFrom::kFile);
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
  return Checked();
}

RecordReader::Opened RecordReader::OpenThroughHost(const std::string& name,
                                                   host::NameFrom from) {
  notice_->BeforeDosName();
  auto status = host::OpenFile(name, false, &file_, from);
  if (!status.ok()) {
    reason_ = ErrorText(status.code());
    error_ = status.code();
    return status.absent() ? Opened::kAbsent : Opened::kFailed;
  }
  return Checked();
}

RecordReader::Opened RecordReader::Checked() {
  if (file_.size > kLargestDosFile) {
    reason_ = std::to_string(file_.size) +
              " bytes, more than a DOS file can hold (" +
              std::to_string(kLargestDosFile) + ")";
    Close();
    return Opened::kFailed;
  }
  return Opened::kOpen;
}

RecordReader::Opened RecordReader::Open(const ListingLocation& where) {
  Close();
  file_ = host::File();
  Rewind();
  if (!where.plain) {
    reason_ = ErrorText(kPathNotFound);
    error_ = kPathNotFound;
    return Opened::kAbsent;
  }
  return OpenThroughHost(where.name.str(), where.from);
}

RecordReader::Opened RecordReader::Open(const ListingPlace& place) {
  if (place.plain) return Open(place.name, place.any_case);
  // A name that would lead into another directory or drive: nothing is
  // opened, as for a directory that is not there.
  Close();
  file_ = host::File();
  Rewind();
  reason_ = ErrorText(kPathNotFound);
  return Opened::kAbsent;
}

void RecordReader::Close() {
  // A file that was only read: closing it loses nothing.
  IgnoreStatus(host::CloseFile(&file_));
}

void RecordReader::Rewind() {
  chunk_at_ = chunk_end_ = 0;
  offset_ = 0;
  reason_.clear();
  error_ = 0;
}

RecordReader::Step RecordReader::Next(int record_size, const uint8_t** record) {
  const auto wanted = static_cast<size_t>(record_size);
  size_t held = chunk_end_ - chunk_at_;
  const int64_t read_at = offset_ + static_cast<int64_t>(held);
  if (held < wanted && read_at < size()) {
    std::memmove(chunk_.get(), chunk_.get() + chunk_at_, held);
    chunk_at_ = 0;
    chunk_end_ = held;
    const auto count = static_cast<size_t>(std::min<int64_t>(
        static_cast<int64_t>(kChunk - held), size() - read_at));
    size_t got = 0;
    auto status =
        host::ReadAt(file_, read_at, chunk_.get() + held, count, &got);
    chunk_end_ += got;
    held += got;
    if (!status.ok()) {
      error_ = status.code();
      reason_ = ErrorText(status.code()) + ", reading byte " +
                std::to_string(read_at) + " of its " + std::to_string(size());
      return Step::kFailed;
    }
    if (got < count) {
      reason_ = "ends at byte " + std::to_string(read_at + got) +
                ", short of the " + std::to_string(size()) +
                " bytes its size claims";
      return Step::kFailed;
    }
  }
  if (held < wanted) return Step::kEnd;
  *record = chunk_.get() + chunk_at_;
  chunk_at_ += wanted;
  offset_ += record_size;
  return Step::kRecord;
}

// ---- Warnings ----

std::string LengthWarning(std::span<const uint8_t> record,
                          const std::string& which, const RecordField& field) {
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
  if (!has_header || count == (entries & 0xFFFF)) return {};
  return "the header counts " + std::to_string(count) +
         " entries, the file holds " + std::to_string(entries);
}

}  // namespace dosrt
