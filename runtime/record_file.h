// Files of fixed-size records with no header of their own: record k takes
// bytes k*R to k*R+R-1, and the record count is the size divided by R. The
// Try forms return a status for the tool to check; the others are
// stop-checked and end the run with the report on failure. Record writes are
// held in a buffer of whole records and written out before the file is
// read, positioned, measured or closed, and before any end of the run; a
// write that puts fewer bytes than it should leaves no torn record. Screen
// text that tells of records (Announce) is held with them and shown once
// they are in the file. A failure that ends the run names the file on the
// screen. Names are DOS names read from files unless the caller says they
// come from the command line (host::NameFrom).
#ifndef RUNTIME_RECORD_FILE_H_
#define RUNTIME_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "host/host.h"
#include "runtime/read_buffer.h"
#include "runtime/run.h"
#include "text/io_status.h"
#include "text/short_string.h"

namespace dosrt {

class RecordFile : public HeldWrites {
 public:
  // Reads and held writes go out in pieces of whole records of at most this
  // many bytes (one record when a record is larger).
  static constexpr size_t kBufferBytes = 64 * 1024;

  RecordFile() = default;
  ~RecordFile();  // closes the file, writing out what it holds
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  using NameFrom = host::NameFrom;

  // Opens an existing file for reading and writing at record 0, closing it
  // first if it is open. A read-only file or a directory gives 5.
  IoStatus TryOpenExisting(const ShortString& name, int record_size,
                           NameFrom from = NameFrom::kFile);
  void OpenExisting(
      const ShortString& name, int record_size, NameFrom from = NameFrom::kFile,
      std::source_location where = std::source_location::current());
  // Opens an existing file read-only at record 0, for a tool that only
  // reads it (a read-only file opens); writing it then gives 5.
  IoStatus TryOpenForReading(const ShortString& name, int record_size,
                             NameFrom from = NameFrom::kFile);
  // Takes `file`, opened read-only by the caller's own rules (a host path
  // that a viewer was given), as the file read from record 0, closing the
  // file open before; a failure to close that one is the result, and
  // `file` is then closed.
  IoStatus TryTakeForReading(host::File file, int record_size);
  // Creates the file, or empties the existing one, at record 0.
  IoStatus TryCreate(const ShortString& name, int record_size,
                     NameFrom from = NameFrom::kFile);
  void Create(const ShortString& name, int record_size,
              NameFrom from = NameFrom::kFile,
              std::source_location where = std::source_location::current());

  // Creates `temp_name`, in the directory of the file `name` (a new file
  // when there is none), as the file that is to take its place: empty, at
  // record 0; `name` stays as it is until CommitReplacement. Should the run
  // end before that, the replacement takes the old file's place only at
  // Ctrl-Break or a report, and only once it holds a record written after
  // BeginNewRecords; at any other end (a hang-up, a termination, the tool's
  // own end) it is removed. An empty `temp_name` is the run's own
  // (host::CreateOwnReplacement), and the file is then named `name`. Any
  // failure means no replacement can be made there; `*not_ordinary` tells
  // that the file `name` is there but is no ordinary file (5).
  IoStatus TryCreateReplacement(const ShortString& name,
                                const ShortString& temp_name, int record_size,
                                NameFrom from = NameFrom::kFile,
                                bool* not_ordinary = nullptr);
  // Marks where the replacement's new records begin: what it holds so far
  // is the old file's.
  void BeginNewRecords() { replaced_bytes_ = size_; }
  // Writes the replacement out to the disk, puts it in place of the file it
  // replaces, and closes it; a rename that fails removes a replacement
  // under the run's own name before the run ends with its report. Once it
  // is in place nothing more ends the run: the result tells how writing
  // its directory out went.
  IoStatus CommitReplacement(
      std::source_location where = std::source_location::current());
  // Has the replacement, whenever it is put in place (CommitReplacement,
  // or an end of the run), first keep the file it replaces under
  // `backup_name` beside it (host::KeepReplaced); a backup that cannot be
  // made does not keep the replacement from its place.
  void KeepReplacedAs(const ShortString& backup_name) {
    backup_name_ = backup_name;
  }
  // How keeping the replaced file went at CommitReplacement, and where it
  // was kept.
  IoStatus backup_status() const { return backup_status_; }
  const host::KeptBackup& backup() const { return backup_; }

  // Reads one record at the current position and moves on; fewer than R
  // bytes there is failure 100; a file that is not open, 103.
  void Read(std::span<uint8_t> record,
            std::source_location where = std::source_location::current());
  // Writes one record (the first R bytes of `record`) at the current
  // position and moves on. A write that cannot put all its bytes fails with
  // 101 (a full disk) after the file is cut back to its last whole record,
  // when the write was at or past the end; a rewrite in place is not cut.
  // A span shorter than R fails with 101 and writes nothing; a file opened
  // for reading gives 5.
  void Write(std::span<const uint8_t> record,
             std::source_location where = std::source_location::current());
  // Where TryReadNext stopped short of a record.
  struct ReadStop {
    enum class Kind {
      kEnd,     // fewer than R bytes are left of the file's size
      kFailed,  // the read failed: `status`, the read begun at byte `at`
      kShort,   // the file ends at byte `at`, before its size
    };
    Kind kind = Kind::kEnd;
    IoStatus status;
    int64_t at = 0;
  };
  // Reads one record of a file opened for reading at the current position
  // and moves on without ending the run, for a tool that tells of its files
  // in its own words: true with `*record` at its R bytes, valid until the
  // next read; false with `*stop` telling why not. Its reads follow one
  // another through the file, a buffer's bytes at a time (the piece of a
  // record at a buffer's end kept for the next), and cover every byte up to
  // the file's size, so a file shorter than its size is found however its
  // records fall. A file that is not open fails with 103.
  bool TryReadNext(const uint8_t** record, ReadStop* stop);
  // Goes back to record 0 of a file opened for reading and forgets what was
  // read: the next read reads the file again, as it is now.
  void Restart();
  // Puts `text` on the screen once every record written before it is in
  // the file: at once when none is held, else when they go out, and only
  // as far as they do (text after records that a failure or a discarded
  // replacement drops is never shown).
  void Announce(std::string_view text,
                std::source_location where = std::source_location::current());
  // Moves to record `k`; a position past the end is allowed.
  void Seek(int64_t k,
            std::source_location where = std::source_location::current());
  // The number of whole records in the file.
  int64_t RecordCount(
      std::source_location where = std::source_location::current());
  // True when the position is at or beyond the file's size: a trailing
  // piece shorter than R is not the end.
  bool Eof(std::source_location where = std::source_location::current());
  void Close(std::source_location where = std::source_location::current());
  IoStatus TryClose();

  bool is_open() const { return file_.is_open(); }
  // The open file, as the host layer has it.
  const host::File& file() const { return file_; }
  // The file's size in bytes, its held writes included, and the position.
  int64_t size() const { return size_; }
  int64_t position() const { return position_; }
  // Writes out the held records and shows their text. On failure the held
  // records are dropped (the text of those written whole is shown), the
  // file is cut back to its last whole record, and the status tells the
  // write's error.
  IoStatus FlushWrites();
  // At any end of the run the held records go out whole; a replacement is
  // then put in place or removed, as TryCreateReplacement says.
  IoStatus WriteOut(RunEnd end, std::source_location* site, std::string* name,
                    host::NameFrom* from) override;

 private:
  enum class Mode { kExisting, kForReading, kCreate };
  IoStatus Open(const ShortString& name, int record_size, Mode mode,
                NameFrom from);
  IoStatus CheckOpen() const {
    return is_open() ? IoStatus{} : IoStatus{kFileNotOpen};
  }
  IoStatus WriteFailure(IoStatus status, size_t put);
  // True when the read buffer holds the record at the position.
  bool RecordBuffered() const;
  // Reads into the buffer from the position on, as many whole records as
  // it holds and as far as the file's size goes (the piece after the last
  // record too): `*got` is how many bytes came.
  IoStatus Refill(size_t* got);
  // Starts reading `file` from record 0, as the file open now.
  void Adopt(host::File file, bool read_only, int record_size);
  // Shows the held text of the first `bytes` of the held records, and drops
  // the rest of it.
  void ShowTextUpTo(size_t bytes);
  // A failure of an operation on this file ends the run, naming the file.
  void Stop(IoStatus status, std::source_location where);
  // Registered with the run while it holds writes or a replacement.
  void UpdateRegistration();

  host::File file_;
  int record_size_ = 0;
  int64_t position_ = 0;      // in bytes
  int64_t size_ = 0;          // in bytes, held writes included
  int64_t written_size_ = 0;  // in bytes, as the file on its volume has it
  ReadBuffer read_buffer_;
  int64_t read_start_ = 0;
  std::vector<uint8_t> held_;
  int64_t held_start_ = 0;
  std::source_location held_site_;
  bool read_only_ = false;
  // The screen text of the held records: each mark is the end of the held
  // bytes it follows and the end of its text in held_text_.
  struct TextMark {
    size_t held_end;
    size_t text_end;
  };
  std::string held_text_;
  std::vector<TextMark> text_marks_;
  bool replacing_ = false;
  bool own_name_ = false;  // the replacement is under the run's own name
  // The bytes of a replacement that are the old file's; -1 until marked.
  int64_t replaced_bytes_ = -1;
  ShortString backup_name_;  // empty: no backup is kept
  IoStatus backup_status_;
  host::KeptBackup backup_;
  // Keeps the replaced file, when a backup is asked for, and puts the
  // replacement in place.
  IoStatus PutInPlace(IoStatus* directory_written);
};

}  // namespace dosrt

#endif  // RUNTIME_RECORD_FILE_H_
