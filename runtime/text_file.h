// Text files read line by line: code page 437 bytes whose lines end with CR
// (one LF right after it belongs to the line end) or with a lone LF; a
// Ctrl-Z byte ends the text. The Try form returns a status; the others are
// stop-checked, a failure naming the file on the screen. A read that comes
// back short ends the text there; a pipe or FIFO is read to its end, as
// `cat` reads it (a FIFO waits for its writer). Each piece read is a point
// where a noted signal ends the run, so a line of any length is.
#ifndef RUNTIME_TEXT_FILE_H_
#define RUNTIME_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <vector>

#include "host/host.h"
#include "runtime/read_buffer.h"
#include "text/short_string.h"

namespace dosrt {

class TextFile {
 public:
  // The file is read in pieces of this many bytes.
  static constexpr size_t kPieceBytes = 32 * 1024;

  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens an existing file read-only at its start, closing it first if it is
  // open; its name a DOS name read from a file unless `from` says it came
  // from the command line.
  IoStatus TryOpen(const ShortString& name,
                   host::NameFrom from = host::NameFrom::kFile);
  void Open(const ShortString& name,
            host::NameFrom from = host::NameFrom::kFile,
            std::source_location where = std::source_location::current());
  // True at the physical end and when the next byte is a Ctrl-Z; a file that
  // is not open gives 104.
  bool Eof(std::source_location where = std::source_location::current());
  // The bytes up to the line end, a Ctrl-Z, or the 255th byte; then the rest
  // of the line and its end are skipped (a Ctrl-Z stays unread).
  ShortString ReadLine(
      std::source_location where = std::source_location::current());
  void Close(std::source_location where = std::source_location::current());
  IoStatus TryClose();

  bool is_open() const { return file_.is_open(); }

 private:
  // The next byte, or -1 at the physical end.
  int Peek(std::source_location where);

  host::File file_;
  ReadBuffer buffer_;
  size_t next_ = 0;
  int64_t buffer_start_ = 0;
  int64_t size_ = 0;
};

}  // namespace dosrt

#endif  // RUNTIME_TEXT_FILE_H_
