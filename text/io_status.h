// The outcome of a file operation and the error numbers the runtime error
// report shows, with what each means. Every layer speaks these numbers: the
// host layer makes them, the runtime reports them, the tools and boardview
// name them on the screen.
#ifndef TEXT_IO_STATUS_H_
#define TEXT_IO_STATUS_H_

#include <string>
#include <string_view>

namespace dosrt {

// The error numbers.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskReadError = 100;   // a record read got too few bytes
constexpr int kDiskWriteError = 101;  // a record write put too few bytes
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForInput = 104;
constexpr int kWriteProtected = 150;
constexpr int kDriveNotReady = 152;
constexpr int kDataError = 154;
constexpr int kGeneralFailure = 162;
// A wait that a signal ended (no DOS number): the run then ends as for that
// signal, so the number is never shown.
constexpr int kInterrupted = 256;
// The status of a run that Ctrl-Break ended.
constexpr int kBreakStatus = 255;

// The outcome of a low-level operation: 0 for success, else its error
// number. A status that is not looked at is a compiler warning.
class [[nodiscard]] IoStatus {
 public:
  constexpr IoStatus() = default;
  // The status of error number `code`, 0 for success.
  constexpr IoStatus(int code) : code_(code) {}  // NOLINT: numbers convert.

  constexpr int code() const { return code_; }
  constexpr bool ok() const { return code_ == 0; }
  // "File not found" and "path not found": the name leads to nothing. Every
  // other failure is an error of its own, never taken for absence.
  constexpr bool absent() const {
    return code_ == kFileNotFound || code_ == kPathNotFound;
  }

 private:
  int code_ = 0;
};

// Takes a status the caller has no use for: the reason is said where it
// is called.
inline void IgnoreStatus(IoStatus) {}

// An error number as the screen and the report show it: three digits
// (2 is "002"), the low 8 bits.
std::string ErrorNumberText(int code);
// What an error number means, as the screen says it ("file not found");
// "error NNN" for a number without a meaning of its own.
std::string ErrorMeaning(int code);
// The line for a file or directory that is there but cannot be read:
// "Cannot read D:\GAMES\SFFILES.BBS: data error (error 154)."
std::string CannotReadLine(std::string_view name, int code);
// "<meaning> (error NNN)": a failure as the lines that name one say it.
std::string MeaningWithNumber(int code);
// "<name> is in place, but writing its directory out failed: <meaning>.",
// for a replacement whose directory could not be written out after it.
std::string InPlaceLine(std::string_view name, int code);

}  // namespace dosrt

#endif  // TEXT_IO_STATUS_H_
