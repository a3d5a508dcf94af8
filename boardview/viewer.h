// What boardview's two forms share: a board or listing file read record by
// record in bounded memory (one chunk of the file at a time, however large
// the file or its directory record claims it is), standard output written
// out in bounded pieces, and the texts of the warnings about records.
#ifndef BOARDVIEW_VIEWER_H_
#define BOARDVIEW_VIEWER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/host.h"

namespace dosrt {

// boardview's exit statuses.
constexpr int kShown = 0;
constexpr int kNotRead = 1;
constexpr int kWrongUsage = 2;

// The largest file a DOS disk holds (and a disc's directory record can
// size): a larger board or listing is refused unread.
constexpr int64_t kLargestDosFile = 0xFFFFFFFF;

// True for a name the host layer finds: one with a drive ("C:...") or a
// backslash. Any other name is a host path.
bool IsDosName(std::string_view name);

// "error 2, file not found": an error number and its meaning.
std::string ErrorText(int code);

// A board or listing file, read from its start one record at a time.
class RecordReader {
 public:
  enum class Opened { kOpen, kAbsent, kFailed };
  enum class Step { kRecord, kEnd, kFailed };

  RecordReader();
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Opens `name`, closing the file open before: a DOS name through the host
  // layer, any other as a host path (with `any_case`, its last part found in
  // any case). kAbsent when nothing is there (errors 2 and 3, or no such
  // host file), kFailed for any other failure and for a file larger than
  // kLargestDosFile; reason() then tells why.
  Opened Open(const std::string& name, bool any_case = false);
  void Close();
  // The file's size in bytes when it was opened; reading stops there.
  int64_t size() const { return file_.size; }
  // Starts again at the first byte.
  void Rewind();
  // The next `record_size` bytes (a record, far less than a chunk): kRecord
  // with them in
  // `*record`, valid until the next call; kEnd when fewer are left (piece()
  // tells how many); kFailed when they cannot be read, or the file ends
  // before its size (reason() tells why).
  Step Next(int record_size, const uint8_t** record);
  // After kEnd: the bytes after the last whole record.
  int64_t piece() const { return size() - offset_; }
  const std::string& reason() const { return reason_; }

 private:
  host::File file_;
  // The bytes read from the file, from chunk_at_ on not yet handed out.
  std::unique_ptr<uint8_t[]> chunk_;
  size_t chunk_at_ = 0;
  size_t chunk_end_ = 0;
  int64_t offset_ = 0;
  std::string reason_;
};

// Puts `text` on standard output, written out whenever the held text
// passes 64 KiB. A failed write ends the run with a message and status 1.
void Emit(std::string_view text);
// Writes out all that is held; a failure ends the run as Emit's.
void FlushOutput();

// `n` and the noun for it: "1 area", "2 areas".
std::string Plural(int64_t n, const char* one, const char* many);
// Appends the UTF-8 glyphs of the code page 437 bytes `text`: printable
// ASCII as it is, every other byte as the glyph the screen shows for it
// (NUL as a blank), so no byte of a file can act on a terminal.
void AppendGlyphs(std::string_view text, std::string* out);

// The warning for the string field at `offset` of `record` whose length
// byte claims more than the field's `capacity`; empty when it claims no
// more. `which` names the record ("entry 3"), `field` the field.
std::string LengthWarning(std::span<const uint8_t> record,
                          const std::string& which, const char* field,
                          int offset, int capacity);
// Hands `warn` the warnings about one board record and about one listing
// entry (number `k` from 1), in the order of their fields.
using Warn = std::function<void(const std::string&)>;
void CheckBoardRecord(std::span<const uint8_t> record, int64_t k,
                      const Warn& warn);
void CheckListingEntry(std::span<const uint8_t> record, int64_t k,
                       const Warn& warn);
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

#endif  // BOARDVIEW_VIEWER_H_
