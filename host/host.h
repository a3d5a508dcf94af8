// DOS names on the host: the file operations the runtime makes, each taking
// a DOS name ("D:\GAMES\SFFILES.BBS") to a volume and a path on it. Drive X
// is what DOSDRIVE_X names (host/drives.h); a name starting with '\' is
// on drive C; any other without a drive is relative to the current
// directory. '\' and '/' both separate its parts. Each part is found in its
// directory by its exact spelling, else without regard to case, else by 8.3
// rules, the first in a fixed order when several match; '..' at a drive's
// root stays at the root. A name is cut at 79 bytes (and at a NUL). A name
// given on the command line may also be a host path (NameFrom::kArgument).
// Only "file not found" (2) and "path not found" (3) mean absent; every
// other failure carries its own number. In a test build every operation
// here passes through the fault seam (host/fault_seam.h).
#ifndef HOST_HOST_H_
#define HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/volume.h"
#include "text/io_status.h"

namespace dosrt {
class DirectoryIndex;
}  // namespace dosrt

namespace dosrt::host {

// Where a name comes from. A name read from a file (a board record, a list,
// AREAS.CD) is a DOS name and stays on the DOS drives: a '/' that starts it
// is a separator, so it is on drive C as one starting with '\', and in a
// name with neither drive nor root '..' stops at the current directory. A
// name the sysop gave on the command line may also be a host path: one
// starting with '/' lies on the host's own tree, a relative one may climb
// above the current directory with '..', and neither is cut at 79 bytes.
enum class NameFrom { kFile, kArgument };

// An open file: its volume, the volume's handle, and the name the tool
// spelt, for messages and the seam.
struct File {
  Volume* volume = nullptr;
  VolumeFile handle;
  std::string name;
  NameFrom from = NameFrom::kFile;  // where `name` came from
  int64_t size = 0;                 // in bytes, when it was opened
  bool is_open() const { return volume != nullptr; }
};

// Opens an existing file, read-only or for reading and writing. A
// directory, or a file without write permission opened for writing, gives
// 5; a file on a disc image opened for writing gives 150.
IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file,
                  NameFrom from = NameFrom::kFile);
// Creates a file, or empties the existing one that the name finds in any
// case, open for reading and writing. A new file is named in upper case, as
// DOS keeps every name ("files1.dir" makes FILES1.DIR); on a disc image,
// 150.
IoStatus CreateFile(std::string_view dos_name, File* file,
                    NameFrom from = NameFrom::kFile);
// Reads up to `count` bytes at `offset`; `*got` is how many came.
IoStatus ReadAt(const File& file, int64_t offset, void* buffer, size_t count,
                size_t* got);
// Writes `count` bytes at `offset`; `*put` is how many went out, also on a
// failure (a full disk: 101).
IoStatus WriteAt(const File& file, int64_t offset, const void* buffer,
                 size_t count, size_t* put);
// Cuts the file to `size` bytes.
IoStatus Truncate(const File& file, int64_t size);
// The file's size in bytes now.
IoStatus FileSize(const File& file, int64_t* size);
// Closes the file; closing one that is not open does nothing.
IoStatus CloseFile(File* file);

// Creates the file `temp_name` beside the file `dos_name` (where a symbolic
// link to it points), to take its place at CommitReplacement: a new file,
// created exclusively once a file of that name left by an earlier run is
// removed, with the permission bits and owner of the file it replaces (a
// new file's own when `dos_name` does not exist yet, which it then
// becomes, named in upper case). `file` is named by the temporary file's
// DOS name. 150 on a disc image; any failure means no replacement can be
// made there.
IoStatus CreateReplacement(std::string_view dos_name,
                           std::string_view temp_name, File* file,
                           NameFrom from = NameFrom::kFile);
// Writes the replacement out to the disk and renames it over the file it
// replaces, then writes the directory out; `file` stays open. A failure
// before the replacement is in place is the result; `*directory_written`
// is how writing the directory out went, once it is in place.
IoStatus CommitReplacement(const File& file, IoStatus* directory_written);
// Removes the replacement's name; `file` stays open.
IoStatus DiscardReplacement(const File& file);

// The file a replacement replaces, as KeepReplaced kept it.
struct KeptBackup {
  std::string name;          // its name in its directory
  std::string host_path;     // its whole host path
  bool beside_name = false;  // it lies in the directory the replaced file
                             // was named in, not only behind a link
};
// Keeps the file that the replacement `file` replaces, as it is now, under
// `backup_name` beside it (beside the file a link leads to; an existing
// backup of any case there keeps its own name), whole at every moment: a
// hard link to it, or a copy where the file system makes no link, made
// under "<backup name>.<process id>.tmp" and renamed over the backup. Its
// result is the first failure: 2 when no file is replaced; 5 when what
// has the backup's name is no ordinary file; the copy's error when neither
// a link nor a copy could be made; the rename's. A test build's seam sees
// the link, the copy and the rename each as a "backup" operation.
IoStatus KeepReplaced(const File& file, std::string_view backup_name,
                      KeptBackup* kept);

// Takes a lock for the rest of the run, shared or exclusive, without
// waiting, on the directory where the board file `dos_board` really is (a
// symbolic link to it followed), or on the directory the name is in when
// there is no such file: `*taken` is false while another run holds one that
// conflicts. A directory of a disc image needs none; 3 when the directory
// is not there. Every directory read before is read again after it, since
// another run may have changed it.
IoStatus TryLockBoard(std::string_view dos_board, bool exclusive, bool* taken,
                      NameFrom from = NameFrom::kFile);

// What a directory search found.
struct FoundFile {
  std::string name;  // the volume's name of the file
  int64_t size = 0;
};
// The first ordinary file that `dos_pattern` names: its last part may hold
// the wildcards '?' and '*' (matched by 8.3 rules only, the first in sorted
// order); directories and hidden files (a name starting with '.') are never
// found. 2 when none matches; a directory that cannot be read gives its
// own error. Each directory is read once while it stays in the run's cache.
IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found,
                   NameFrom from = NameFrom::kFile);

// One entry of a directory listing.
struct DirectoryEntry {
  std::string name;  // the volume's name of it
  bool is_directory = false;
};
// The files and subdirectories of the directory `dos_dir` (hidden ones, a
// name starting with '.', left out; nothing that is neither), in the order
// of NameBefore. Errors as FindFirst's: 3 for a directory that is not
// there, its own error for one that cannot be read.
IoStatus ListDirectory(std::string_view dos_dir,
                       std::vector<DirectoryEntry>* entries,
                       NameFrom from = NameFrom::kFile);

// A directory of a drive as the host layer found it, to be walked through
// its own entries rather than found again by a name: its volume, the
// volume's directory, and its DOS name as the walk spelt it (for the seam).
struct Place {
  Volume* volume = nullptr;
  Directory dir;
  std::string name;  // "D:\GAMES\"
};
// The directory `dos_dir` names; 3 when it is none.
IoStatus FindPlace(std::string_view dos_dir, Place* place,
                   NameFrom from = NameFrom::kFile);
// The files and subdirectories of `place`, as ListDirectory gives them.
IoStatus ListPlace(const Place& place, std::vector<DirectoryEntry>* entries);
// The subdirectory `entry` of `parent` (one that ListPlace gave), its name
// the parent's and the entry's in upper case, with a backslash; 3 when it
// is no directory, the volume's own error when it cannot be entered (154
// for a disc's directory record that leads nowhere sound).
IoStatus EnterPlace(const Place& parent, const DirectoryEntry& entry,
                    Place* child);
// FindFirst of the name `pattern` (no directory part) in `place`.
IoStatus FindFirstIn(const Place& place, std::string_view pattern,
                     FoundFile* found);

// True when both DOS names find one existing file (the same identity,
// whatever links, spellings or drive mappings lead there); false when
// either finds nothing.
bool SameFile(std::string_view dos_name_a, std::string_view dos_name_b,
              NameFrom from = NameFrom::kFile);

// Puts bytes on the screen (standard error); a failure is 162.
IoStatus WriteScreen(std::string_view bytes);
// Puts bytes on standard output (a version line), ignoring failures.
void WriteOutput(std::string_view bytes);
// Puts a tool's data on standard output; any failure is 101, as a full
// disk is.
IoStatus WriteData(std::string_view bytes);
// True when standard error is a terminal.
bool ScreenIsTerminal();

// What opening a file at a plain host path gave.
enum class PlainRead { kRead, kDirectory, kNotOrdinary, kSystemError };
// Opens the file at the host path `path` for reading as it is spelt, with
// no drive or length rules (for a viewer given Unix paths); with
// `any_case`, a last part not there as spelt is looked for in its
// directory without regard to case (the first by NameBefore when several
// match). Directories and files other than ordinary ones are refused. On
// kSystemError `*system_error` is the errno. The file is read with ReadAt
// and closed with CloseFile; its size is the one it had when opened.
PlainRead OpenPlainFile(const std::string& path, bool any_case, File* file,
                        int* system_error);

// Forgets every directory read and every drive's volume (tests that change
// a tree or an image between look-ups in one process); no file may be open.
void ForgetDirectories();

// The files ListHostFiles found, kept compactly (a data directory may hold
// a million listings): the directory's names as the host spells them, the
// positions there of the files found, and each one's identity (that of the
// file a link leads to).
struct HostDirectoryFiles {
  // A host file's identity in 16 bytes: its NodeKey has no sector.
  struct Key {
    uint64_t device = 0;
    uint64_t inode = 0;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  // The directory's index, shared with the run's cache of them.
  std::shared_ptr<const DirectoryIndex> listed;
  std::vector<uint32_t> files;  // positions in `listed`
  std::vector<Key> keys;        // keys[k] is the identity of file k
  size_t size() const { return files.size(); }
  std::string_view name(size_t k) const;
};
// The ordinary files of the directory `dir` whose names end in `suffix`
// without regard to case, hidden ones and links to files too, in the
// volume's order: `dir` is a DOS name, or with `host_path` a host path as
// spelt (no drive, length or 8.3 rules). `*absolute` is the directory's
// absolute host path, with no link or ".." in it. 3 when there is no such
// directory; 150 when it lies on a disc image; its own error for one that
// cannot be read.
IoStatus ListHostFiles(std::string_view dir, bool host_path,
                       std::string_view suffix, std::string* absolute,
                       HostDirectoryFiles* files);
// The identity of the file or directory that `dos_name` finds, as opening
// it would (links followed; the directory itself for a name that ends in a
// separator); 2 or 3 when nothing is there. Asked for every area of a large
// board, it keeps no more than a bounded number of the directories found.
IoStatus FindIdentity(std::string_view dos_name, NodeKey* key,
                      NameFrom from = NameFrom::kFile);

}  // namespace dosrt::host

#endif  // HOST_HOST_H_
