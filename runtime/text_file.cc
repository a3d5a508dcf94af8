#include "runtime/text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/run.h"
#include "text/io_status.h"

namespace dosrt {

namespace {

constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;
constexpr int kCtrlZ = 0x1A;

// The bytes that end the taking of a line's text: CR, LF and Ctrl-Z.
// How many of the `n` bytes at `start` come before the first CR, LF or
// Ctrl-Z: each looked for with memchr, only as far as the nearest found.
size_t TakenUpTo(const uint8_t* start, size_t n) {
  for (const int end : {kCr, kLf, kCtrlZ}) {
    const void* at = std::memchr(start, end, n);
    if (at != nullptr)
      n = static_cast<size_t>(static_cast<const uint8_t*>(at) - start);
  }
  return n;
}

}  // namespace

// A text file is only read: closing it loses nothing.
TextFile::~TextFile() { IgnoreStatus(TryClose()); }

IoStatus TextFile::TryOpen(const ShortString& name, host::NameFrom from) {
  if (is_open()) IgnoreStatus(TryClose());
  host::File file;
  IoStatus status = host::OpenFile(name.view(), false, &file, from);
  if (!status.ok()) return status;
  file_ = std::move(file);
  // A stream (a FIFO, a pipe) is read to its end, whatever its size says.
  size_ = file_.stream ? INT64_MAX : file_.size;
  buffer_.clear();
  next_ = 0;
  buffer_start_ = 0;
  return {};
}

void TextFile::Open(const ShortString& name, host::NameFrom from,
                    std::source_location where) {
  StopOnFailure(TryOpen(name, from), name.view(), from, where);
}

int TextFile::Peek(std::source_location where) {
  if (next_ < buffer_.size()) return buffer_[next_];
  const int64_t offset = buffer_start_ + static_cast<int64_t>(buffer_.size());
  const int64_t left = size_ - offset;
  if (left <= 0) return -1;
  // A line of any length is taken piece by piece: a signal ends the run
  // between them.
  PollSignals();
  buffer_.resize(static_cast<size_t>(std::min<int64_t>(kPieceBytes, left)));
  size_t got = 0;
  IoStatus status =
      host::ReadAt(file_, offset, buffer_.data(), buffer_.size(), &got);
  buffer_start_ = offset;
  next_ = 0;
  if (!status.ok()) {
    buffer_.clear();
    RuntimeErrorReport(status.code(), where, file_.name, file_.from);
  }
  // A stream gives what it has: only nothing at all is its end.
  if (got < buffer_.size() && (!file_.stream || got == 0)) {
    size_ = offset + static_cast<int64_t>(got);
  }
  buffer_.resize(got);
  return got > 0 ? buffer_[0] : -1;
}

bool TextFile::Eof(std::source_location where) {
  if (!is_open()) RuntimeErrorReport(kFileNotOpenForInput, where);
  int c = Peek(where);
  return c < 0 || c == kCtrlZ;
}

ShortString TextFile::ReadLine(std::source_location where) {
  if (!is_open()) RuntimeErrorReport(kFileNotOpenForInput, where);
  ShortString line;
  while (line.length() < ShortString::kMaxLength && Peek(where) >= 0) {
    // Take what the buffer holds up to the first line end or Ctrl-Z.
    const uint8_t* start = buffer_.data() + next_;
    size_t n = std::min<size_t>(buffer_.size() - next_,
                                ShortString::kMaxLength - line.length());
    const size_t taken = TakenUpTo(start, n);
    line.Append(std::string_view(reinterpret_cast<const char*>(start), taken));
    next_ += taken;
    if (taken < n) break;
  }
  for (;;) {
    int c = Peek(where);
    if (c < 0 || c == kCtrlZ) break;
    if (c != kCr && c != kLf) {
      // The rest of a long line, up to its end in the buffer.
      next_ += TakenUpTo(buffer_.data() + next_, buffer_.size() - next_);
      continue;
    }
    ++next_;
    if (c == kLf) break;
    if (c == kCr) {
      if (Peek(where) == kLf) ++next_;
      break;
    }
  }
  return line;
}

IoStatus TextFile::TryClose() {
  if (!is_open()) return {kFileNotOpen};
  buffer_.clear();
  next_ = 0;
  return host::CloseFile(&file_);
}

void TextFile::Close(std::source_location where) {
  if (!is_open()) RuntimeErrorReport(kFileNotOpen, where);
  const std::string name = file_.name;
  const host::NameFrom from = file_.from;
  StopOnFailure(TryClose(), name, from, where);
}

}  // namespace dosrt
