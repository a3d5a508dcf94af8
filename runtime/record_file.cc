#include "runtime/record_file.h"

#include <algorithm>
#include <cstring>

#include "host/seam/fault_seam.h"
#include "runtime/console.h"
#include "runtime/screen.h"

namespace dosrt {
// A file still open at its end was the run's to close: the runs end
// through WriteOut, which reports what fails.
RecordFile::~RecordFile() { IgnoreStatus(TryClose()); }

void RecordFile::Stop(IoStatus status, std::source_location where) {
  StopOnFailure(status, file_.name, file_.from, where);
}

// Must follow each change to held_ or replacing_. A replacement counts even with nothing held,
// because the end of the run still has to commit or remove it.
void RecordFile::UpdateRegistration() {
  if (!held_.empty() || replacing_) {
    RegisterHeld();
  } else {
    UnregisterHeld();
  }
}

IoStatus RecordFile::Open(const ShortString& name, int record_size, Mode mode,
                          NameFrom from) {
  const bool read_only = mode == Mode::kForReading;
  if (is_open() && mode != Mode::kCreate && read_only == read_only_ &&
      file_.name == name.view()) {
    // Opened again under the name it is open by: closing and opening the
    // file would give the same file at record 0, so the run keeps its
    // handle (the held writes go out all the same).
    IoStatus flushed = FlushWrites();
    if (!flushed.ok()) return flushed;
    if (record_size != record_size_) read_buffer_.clear();
    record_size_ = record_size;
    position_ = 0;
    return {};
  }
  if (is_open()) {
    IoStatus closed = TryClose();
    if (!closed.ok()) return closed;
  }
  host::File file;
  IoStatus status = mode == Mode::kCreate
                        ? host::CreateFile(name.view(), &file, from)
                        : host::OpenFile(name.view(), !read_only, &file, from);
  if (!status.ok()) return status;
  Adopt(std::move(file), read_only, record_size);
  return {};
}

void RecordFile::Adopt(host::File file, bool read_only, int record_size) {
  file_ = std::move(file);
  read_only_ = read_only;
  record_size_ = record_size;
  position_ = 0;
  size_ = written_size_ = file_.size;
  read_buffer_.clear();
  read_start_ = 0;
  held_.clear();
}

IoStatus RecordFile::TryTakeForReading(host::File file, int record_size) {
  if (is_open()) {
    IoStatus closed = TryClose();
    if (!closed.ok()) {
      IgnoreStatus(host::CloseFile(&file));
      return closed;
    }
  }
  Adopt(std::move(file), true, record_size);
  return {};
}

IoStatus RecordFile::TryOpenExisting(const ShortString& name, int record_size,
                                     NameFrom from) {
  return Open(name, record_size, Mode::kExisting, from);
}

void RecordFile::OpenExisting(const ShortString& name, int record_size,
                              NameFrom from, std::source_location where) {
  StopOnFailure(TryOpenExisting(name, record_size, from), name.view(), from,
                where);
}

IoStatus RecordFile::TryOpenForReading(const ShortString& name, int record_size,
                                       NameFrom from) {
  return Open(name, record_size, Mode::kForReading, from);
}

IoStatus RecordFile::TryCreate(const ShortString& name, int record_size,
                               NameFrom from) {
  return Open(name, record_size, Mode::kCreate, from);
}

void RecordFile::Create(const ShortString& name, int record_size, NameFrom from,
                        std::source_location where) {
  StopOnFailure(TryCreate(name, record_size, from), name.view(), from, where);
}

IoStatus RecordFile::TryCreateReplacement(const ShortString& name,
                                          const ShortString& temp_name,
                                          int record_size, NameFrom from,
                                          bool* not_ordinary) {
  if (not_ordinary != nullptr) *not_ordinary = false;
  if (is_open()) {
    IoStatus closed = TryClose();
    if (!closed.ok()) return closed;
  }
  host::File file;
  IoStatus status =
      temp_name.empty()
          ? host::CreateOwnReplacement(name.view(), &file, from, not_ordinary)
          : host::CreateReplacement(name.view(), temp_name.view(), &file, from,
                                    not_ordinary);
  if (!status.ok()) return status;
  // A new file: it holds no bytes yet.
  Adopt(std::move(file), false, record_size);
  replacing_ = true;
  own_name_ = temp_name.empty();
  replaced_bytes_ = -1;
  UpdateRegistration();
  return {};
}

IoStatus RecordFile::CommitReplacement(std::source_location where) {
  Stop(CheckOpen(), where);
  Stop(FlushWrites(), held_site_);
  IoStatus directory_written;
  if (replacing_) {
    // A rename that fails leaves the old file; the next run removes the
    // replacement left beside it, but for one under the run's own name,
    // which no later run removes: that goes now.
    replacing_ = false;
    UpdateRegistration();
    const IoStatus committed = PutInPlace(&directory_written);
    if (!committed.ok() && own_name_) {
      IgnoreStatus(host::DiscardReplacement(file_));
    }
    Stop(committed, where);
  }
  // The new file is in place: a failure to close it loses nothing.
  IgnoreStatus(TryClose());
  return directory_written;
}

IoStatus RecordFile::PutInPlace(IoStatus* directory_written) {
  if (!backup_name_.empty()) {
    backup_status_ = host::KeepReplaced(file_, backup_name_.view(), &backup_);
  }
  return host::CommitReplacement(file_, directory_written);
}

// Marks are in rising order, so the first one past `bytes` ends the search. With marks {100, 1}
// and {300, 3}, 200 bytes written shows one character and drops the other two.
void RecordFile::ShowTextUpTo(size_t bytes) {
  size_t text_end = 0;
  for (const TextMark& mark : text_marks_) {
    if (mark.held_end > bytes) break;
    text_end = mark.text_end;
  }
  if (text_end > 0) {
    HoldScreenText(std::string_view(held_text_).substr(0, text_end));
    // A terminal shows it now; a screen that fails is said at the next
    // console write.
    if (ScreenOnTerminal()) IgnoreStatus(FlushScreen());
  }
  held_text_.clear();
  text_marks_.clear();
}

void RecordFile::Announce(std::string_view text, std::source_location where) {
  if (held_.empty()) {
    if (text.ends_with("\r\n")) {
      WriteLine(text.substr(0, text.size() - 2), where);
    } else {
      dosrt::Write(text, where);
    }
    return;
  }
  NoteSay(text.size());
  held_text_.append(text);
  // Ties the text to all bytes held now, so it waits for the record written just before it.
  text_marks_.push_back({held_.size(), held_text_.size()});
}

// Keeps the whole records that were put and cuts off a torn one. With 100-byte records, a
// 1000-byte file and a write at 1000 that puts 250 bytes, whole_put is 200 and the file is cut to
// 1200. The same 250 bytes put at 0 stay inside the old 1000, so nothing is cut.
IoStatus RecordFile::WriteFailure(IoStatus status, size_t put) {
  const int64_t start = held_start_;
  const size_t whole_put = put / record_size_ * record_size_;
  ShowTextUpTo(whole_put);
  // Dropped here so that the report that may follow does not try the same bytes again.
  held_.clear();
  UpdateRegistration();
  read_buffer_.clear();
  const int64_t old_size = written_size_;
  const int64_t whole = static_cast<int64_t>(whole_put);
  const int64_t keep = whole > 0 ? std::max(old_size, start + whole) : old_size;
  if (start + static_cast<int64_t>(put) > keep) {
    // The write left a piece of a record past the last whole one.
    if (host::Truncate(file_, keep).ok()) written_size_ = keep;
  } else {
    written_size_ = std::max(old_size, start + static_cast<int64_t>(put));
  }
  size_ = written_size_;
  // A short write can come with a good status; it still has to count as a failure.
  return status.ok() ? IoStatus{kDiskWriteError} : status;
}

IoStatus RecordFile::FlushWrites() {
  if (held_.empty()) return {};
  size_t put = 0;
  IoStatus status =
      host::WriteAt(file_, held_start_, held_.data(), held_.size(), &put);
  if (!status.ok() || put != held_.size()) return WriteFailure(status, put);
  // A rewrite inside the file must not shrink the size: 200 bytes at 300 in a 1000-byte file leave
  // it at 1000.
  written_size_ =
      std::max(written_size_, held_start_ + static_cast<int64_t>(put));
  // Has to precede held_.clear(), which would make the size 0 and lose the text.
  ShowTextUpTo(held_.size());
  held_.clear();
  UpdateRegistration();
  return {};
}

IoStatus RecordFile::WriteOut(RunEnd end, std::source_location* site,
                              std::string* name, host::NameFrom* from) {
  *site = held_site_;
  *name = file_.name;
  *from = file_.from;
  if (!replacing_) return FlushWrites();
  replacing_ = false;
  // Records beyond the old file's make it worth putting in place at a
  // Ctrl-Break or a report; a run cut off from outside, or ended by the
  // tool before it was done, leaves the old file as it was.
  const bool may_keep =
      (end == RunEnd::kReport || end == RunEnd::kBreak) && replaced_bytes_ >= 0;
  IoStatus flushed;
  if (may_keep) {
    flushed = FlushWrites();
  } else {
    held_.clear();
    ShowTextUpTo(0);
  }
  UpdateRegistration();
  // Once in place, the board is kept whatever writing its directory out
  // gives.
  IoStatus directory_written;
  IoStatus status = may_keep && written_size_ > replaced_bytes_
                        ? PutInPlace(&directory_written)
                        : host::DiscardReplacement(file_);
  return flushed.ok() ? status : flushed;
}

bool RecordFile::RecordBuffered() const {
  const int64_t buffered_end =
      read_start_ + static_cast<int64_t>(read_buffer_.size());
  return position_ >= read_start_ && position_ + record_size_ <= buffered_end;
}

IoStatus RecordFile::Refill(size_t* got) {
  const auto r = static_cast<size_t>(record_size_);
  const int64_t available = written_size_ - position_;
  size_t want = std::max(r, kBufferBytes / r * r);
  want = static_cast<size_t>(std::min<int64_t>(want, available));
  read_buffer_.resize(want);
  *got = 0;
  IoStatus status =
      host::ReadAt(file_, position_, read_buffer_.data(), want, got);
  read_buffer_.resize(status.ok() ? *got : 0);
  read_start_ = position_;
  return status;
}

void RecordFile::Read(std::span<uint8_t> record, std::source_location where) {
  Stop(CheckOpen(), where);
  Stop(FlushWrites(), held_site_);
  const auto r = static_cast<size_t>(record_size_);
  if (!RecordBuffered()) {
    if (written_size_ - position_ < record_size_) {
      Stop({kDiskReadError}, where);
    }
    size_t got = 0;
    Stop(Refill(&got), where);
    if (got < r) Stop({kDiskReadError}, where);
  }
  std::memcpy(record.data(), read_buffer_.data() + (position_ - read_start_),
              std::min(r, record.size()));
  position_ += record_size_;
}

bool RecordFile::TryReadNext(const uint8_t** record, ReadStop* stop) {
  *stop = ReadStop{};
  if (!is_open()) {
    *stop = {ReadStop::Kind::kFailed, IoStatus{kFileNotOpen}, position_};
    return false;
  }
  if (!RecordBuffered()) {
    // The bytes of the buffer from the position on stay at its start, and
    // the read goes on from where the last one ended.
    const int64_t buffered_end =
        read_start_ + static_cast<int64_t>(read_buffer_.size());
    size_t kept = 0;
    if (position_ >= read_start_ && position_ < buffered_end) {
      kept = static_cast<size_t>(buffered_end - position_);
      std::memmove(read_buffer_.data(),
                   read_buffer_.data() + (position_ - read_start_), kept);
    }
    read_buffer_.resize(kept);
    read_start_ = position_;
    const int64_t read_at = position_ + static_cast<int64_t>(kept);
    if (read_at < written_size_) {
      // A buffer's bytes, or one record's when a record is larger.
      const size_t room =
          std::max(kBufferBytes, static_cast<size_t>(record_size_));
      const auto count = static_cast<size_t>(std::min<int64_t>(
          static_cast<int64_t>(room - kept), written_size_ - read_at));
      read_buffer_.resize(kept + count);
      size_t got = 0;
      IoStatus status =
          host::ReadAt(file_, read_at, read_buffer_.data() + kept, count, &got);
      read_buffer_.resize(kept + got);
      if (!status.ok()) {
        *stop = {ReadStop::Kind::kFailed, status, read_at};
        return false;
      }
      if (got < count) {
        *stop = {ReadStop::Kind::kShort, IoStatus{},
                 read_at + static_cast<int64_t>(got)};
        return false;
      }
    }
    if (!RecordBuffered()) return false;
  }
  *record = read_buffer_.data() + (position_ - read_start_);
  position_ += record_size_;
  return true;
}

void RecordFile::Restart() {
  position_ = 0;
  read_buffer_.clear();
  read_start_ = 0;
}

void RecordFile::Write(std::span<const uint8_t> record,
                       std::source_location where) {
  Stop(CheckOpen(), where);
  if (read_only_) Stop({kAccessDenied}, where);
  const auto r = static_cast<size_t>(record_size_);
  if (record.size() < r) Stop({kDiskWriteError}, where);
  // The held bytes must stay adjacent and within the limit. For R = 100, 655 records fill 65500
  // bytes and the next one forces a flush.
  if (!held_.empty() &&
      (held_start_ + static_cast<int64_t>(held_.size()) != position_ ||
       held_.size() + r > kBufferBytes)) {
    Stop(FlushWrites(), held_site_);
  }
  read_buffer_.clear();
  if (held_.empty()) {
    held_start_ = position_;
    held_.reserve(kBufferBytes);
  }
  held_.insert(held_.end(), record.begin(), record.begin() + r);
  UpdateRegistration();
  // Set after the flush above, so a failure there is reported at the earlier batch's own write.
  held_site_ = where;
  position_ += record_size_;
  size_ = std::max(size_, position_);
}

void RecordFile::Seek(int64_t k, std::source_location where) {
  Stop(CheckOpen(), where);
  Stop(FlushWrites(), held_site_);
  position_ = k * record_size_;
}

// Asks the host for the size instead of using size_, and the division drops a trailing piece: 250
// bytes with R = 100 count as 2.
int64_t RecordFile::RecordCount(std::source_location where) {
  Stop(CheckOpen(), where);
  Stop(FlushWrites(), held_site_);
  int64_t size = 0;
  Stop(host::FileSize(file_, &size), where);
  written_size_ = size_ = size;
  return size / record_size_;
}

// Needs no flush, because size_ already includes the held records.
bool RecordFile::Eof(std::source_location where) {
  Stop(CheckOpen(), where);
  return position_ >= size_;
}

// Closes the file even when the flush failed, and then returns the flush's status ahead of the
// close's.
IoStatus RecordFile::TryClose() {
  if (!is_open()) return {kFileNotOpen};
  IoStatus flushed = FlushWrites();
  if (replacing_) {
    // Closed without being put in place: the old file stays.
    IgnoreStatus(host::DiscardReplacement(file_));
    replacing_ = false;
    UpdateRegistration();
  }
  IoStatus closed = host::CloseFile(&file_);
  read_buffer_.clear();
  return flushed.ok() ? closed : flushed;
}

void RecordFile::Close(std::source_location where) {
  Stop(CheckOpen(), where);
  // Flushed here, although TryClose would do it, so that a write failure is reported at the write
  // and only a close failure at `where`.
  Stop(FlushWrites(), held_site_);
  Stop(TryClose(), where);
}

}  // namespace dosrt
