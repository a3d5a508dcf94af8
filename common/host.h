// The host layer: a DOS file system on a Unix host. Only this module touches
// the host's files. DOS names ("D:\GAMES\SFFILES.BBS") are mapped onto host
// paths: drive X is the directory named by DOSDRIVE_X; a name starting with
// '\' is on drive C; one starting with '/' is a host path; any other is
// relative to the current directory. Each component is found in its
// directory by exact name, else without regard to case, else by 8.3 rules;
// '..' at a drive's root stays at the root. A DOSDRIVE_X that names a
// regular file makes drive X the read-only disc of that ISO 9660 image
// (common/disc_image.h), opened once per run; an image that cannot be read
// as one leaves the drive not ready (152) for every operation on it.
#ifndef COMMON_HOST_H_
#define COMMON_HOST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The outcome of a low-level operation: 0 for success, else the error
// number that the runtime error report shows.
struct IoStatus {
  int code = 0;
  bool ok() const { return code == 0; }
};

class DiscImage;

namespace host {

// A DOS name as the runtime takes it: its first 79 bytes, up to any NUL.
std::string_view CutFileName(std::string_view name);

// The error number of a system error (errno) on a file operation.
int ErrorNumber(int system_error);

// Maps `dos_name` to the host path of an existing file or directory; on a
// disc image, the image's path followed by the path on the disc
// ("/srv/disc.iso/GAMES/PACMAN.ZIP"). Errors: 3 for a drive without mapping
// or a missing directory on the way, 152 for a drive whose directory is
// missing or whose image cannot be read, 2 for a missing last part.
IoStatus ResolveExisting(std::string_view dos_name, std::string* host_path);

// True when both DOS names find one existing file of the host (the same
// device and inode, whatever links, spellings or drive mappings lead there);
// false when either name finds nothing.
bool SameFile(std::string_view dos_name_a, std::string_view dos_name_b);

// An open host file.
struct File {
  int fd = -1;
  std::string name;    // as the tool spelled it, for messages and the seam
  int64_t size = 0;    // the size in bytes when it was opened
  // A file on a disc image: the image and the first block of the file's
  // bytes there (fd is then a descriptor of the image); null otherwise.
  DiscImage* disc = nullptr;
  uint32_t disc_extent = 0;
};

// Opens an existing file, read-only or for reading and writing. A directory
// gives 5; a file with no write permission bit is read-only: opening it for
// writing gives 5, for root too. A file on a disc image opens for reading
// only: for writing it gives 150 (write-protected).
IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file);
// Creates a file, or empties the existing one that the name finds, open for
// reading and writing. A new file takes the name as spelled. On a disc image
// it gives 150.
IoStatus CreateFile(std::string_view dos_name, File* file);
// Reads up to `count` bytes at `offset`; `*got` is how many came.
IoStatus ReadAt(const File& file, int64_t offset, void* buffer, size_t count,
                size_t* got);
// Writes `count` bytes at `offset`; `*put` is how many went out. A full disk
// is error 101 with the bytes that did go out counted in `*put`; a file on a
// disc image is 150 with none.
IoStatus WriteAt(const File& file, int64_t offset, const void* buffer,
                 size_t count, size_t* put);
// Cuts the file to `size` bytes; 150 for a file on a disc image.
IoStatus Truncate(const File& file, int64_t size);
// Closes the file; closing one that is not open is a no-op.
IoStatus CloseFile(File* file);

// What reading a file at a plain host path gave.
enum class PlainRead { kRead, kDirectory, kNotOrdinary, kSystemError };
// Reads the whole file at the host path `path` as it is spelled, with no
// drive, case or length rules (for a viewer given Unix paths). On
// kSystemError `*system_error` is the errno; other files than ordinary ones
// are not read.
PlainRead ReadPlainFile(const std::string& path, std::vector<uint8_t>* bytes,
                        int* system_error);
// Opens the file at the host path `path` for reading, with the refusals of
// ReadPlainFile (directories, files other than ordinary ones), as spelled;
// with `any_case`, a last part not there as spelled is looked for in its
// directory without regard to case (the first in sorted order when several
// match). The file is then read with ReadAt and closed with CloseFile; its
// size is the one it had when opened. kRead when it is open.
PlainRead OpenPlainFile(const std::string& path, bool any_case, File* file,
                        int* system_error);

// What a directory search found.
struct FoundFile {
  std::string name;  // the host's name of the file
  int64_t size = 0;
};
// The first ordinary file that `dos_pattern` names: its last part may hold
// the wildcards '?' and '*' (matched by 8.3 rules only); directories and
// hidden files (a name starting with '.') are never found. Error 2 when
// none matches. A directory is read once per run, however many searches
// fall in it. On a disc image the size is the one its directory records.
IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found);

// Forgets every directory read and every disc image opened so far (tests
// that change a tree or an image between searches in one process); no file
// of an image may be open then.
void ForgetDirectories();

// True when drive `letter` (either case) has a DOSDRIVE_ mapping, whether
// or not its directory exists; false for a byte that is no drive letter.
bool DriveMapped(char letter);

// The system date.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
};
Date Today();

}  // namespace host

#endif  // COMMON_HOST_H_
