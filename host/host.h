// DOS names on the host: the file operations the runtime makes, each taking
// a DOS name ("D:\GAMES\SFFILES.BBS") to a volume and a path on it. Drive X
// is what DOSDRIVE_X names (host/drives/drives.h); a name starting with '\' is
// on drive C; any other without a drive is relative to the current
// directory. '\' and '/' both separate its parts. Each part is found in its
// directory by its exact spelling, else without regard to case, else by 8.3
// rules, the first in a fixed order when several match; '..' at a drive's
// root stays at the root. A name is cut at 79 bytes (and at a NUL). A name
// given on the command line may also be a host path (NameFrom::kArgument).
// Only "file not found" (2) and "path not found" (3) mean absent; every
// other failure carries its own number. In a test build every operation
// here passes through the fault seam (host/seam/fault_seam.h). The rules
// that take a name apart are host/names/name_resolution.h's; NameFrom,
// Place, FoundFile and DirectoryEntry are host/names/places.h's.
#ifndef HOST_HOST_H_
#define HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/names/places.h"
#include "host/volumes/volume.h"
#include "text/io_status.h"

namespace dosrt {
class DirectoryIndex;
}  // namespace dosrt

namespace dosrt::host {

// An open file: its volume, the volume's handle, and the name the tool
// spelt, for messages and the seam.
struct File {
  Volume* volume = nullptr;
  VolumeFile handle;
  std::string name;
  NameFrom from = NameFrom::kFile;  // where `name` came from
  int64_t size = 0;                 // in bytes, when it was opened
  // A pipe, FIFO or device: read in order to its end, its size unknown.
  bool stream = false;
  bool is_open() const { return volume != nullptr; }
};

// Opens an existing file, read-only or for reading and writing. A
// directory gives 5, and so does, opened for writing, a file without write
// permission or anything that is no ordinary file (a device, a FIFO: no
// record is written into one); a file on a disc image opened for writing
// gives 150.
IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file,
                  NameFrom from = NameFrom::kFile);
// Creates a file, or empties the existing one that the name finds in any
// case, open for reading and writing. A new file is named as DOS keeps
// every name (NewFileName: "files1 .dir" makes FILES1.DIR); on a disc
// image, 150.
IoStatus CreateFile(std::string_view dos_name, File* file,
                    NameFrom from = NameFrom::kFile);
// Reads up to `count` bytes at `offset`; `*got` is how many came. A
// stream is read where it is: what one read gives once it has any, 0 bytes
// only at its end; a wait for it that a signal ends is kInterrupted.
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
// DOS name. Only an ordinary file is replaced: when the file `dos_name`
// finds (a link followed) is anything else (a device, a FIFO, a
// directory), 5 with `*not_ordinary` set, and nothing is created. 150 on
// a disc image; any failure means no replacement can be made there.
IoStatus CreateReplacement(std::string_view dos_name,
                           std::string_view temp_name, File* file,
                           NameFrom from = NameFrom::kFile,
                           bool* not_ordinary = nullptr);
// CreateReplacement under the run's own temporary name, for an output that
// runs which do not lock it may write side by side: "<the file's name>.<the
// process id>.tmp" beside it, created exclusively; nothing of that name is
// removed first (a run killed before its rename leaves its own, which no
// later run takes for its own). `file` is named `dos_name` as spelt, for
// messages and the seam.
IoStatus CreateOwnReplacement(std::string_view dos_name, File* file,
                              NameFrom from = NameFrom::kFile,
                              bool* not_ordinary = nullptr);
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
// is not there. Each try finds the directory afresh, and once the lock is
// held looks for it again: a directory replaced meanwhile (a restore, a
// move) has its lock let go and the new one locked. Before each try and
// after it, every directory found or read before (places, indexes, the
// descriptors kept open on them) is forgotten, since another run may have
// changed it; the drives' volumes, open files and the lock itself stay.
IoStatus TryLockBoard(std::string_view dos_board, bool exclusive, bool* taken,
                      NameFrom from = NameFrom::kFile);

// The first ordinary file that `dos_pattern` names: its last part may hold
// the wildcards '?' and '*' (matched by 8.3 rules only, the first in sorted
// order); directories and hidden files (a name starting with '.') are never
// found. 2 when none matches; a directory that cannot be read gives its
// own error. Each directory is read once while it stays in the run's cache.
IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found,
                   NameFrom from = NameFrom::kFile);

// The date and time of the file `dos_name` names (no wildcards), as its
// volume records them (host/volumes/volume.h); 2 or 3 when nothing is there. A
// directory search, as FindFirst is.
IoStatus FindFileTime(std::string_view dos_name, FileTime* time,
                      NameFrom from = NameFrom::kFile);

// True in `*own` when the file `dos_name` finds is an ordinary file of its
// own (no symbolic link, no other link to it), as a file rewritten in
// place of itself must be; 2 or 3 when nothing is there. A directory
// search, as FindFirst is.
IoStatus IsFileOfItsOwn(std::string_view dos_name, bool* own,
                        NameFrom from = NameFrom::kFile);

// Reads the local time zone once for the rest of the run: with TZ not
// set, the system's zone file (/etc/localtime) is named as TZ, the zone
// local times are already in, so that a run that makes many local times
// (files' dates, an archive's) does not look at that file for each.
void KeepTimeZone();

// The name of a temporary file of this run beside the file `last_part`
// ("FILES1.DIR.4242.tmp"): the file's name, the process number and
// ".tmp", so that runs side by side never share one.
std::string TemporaryNameFor(std::string_view last_part);

// The files and subdirectories of the directory `dos_dir` (hidden ones, a
// name starting with '.', left out; nothing that is neither), in the order
// of NameBefore. Errors as FindFirst's: 3 for a directory that is not
// there, its own error for one that cannot be read.
IoStatus ListDirectory(std::string_view dos_dir,
                       std::vector<DirectoryEntry>* entries,
                       NameFrom from = NameFrom::kFile);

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

// Whether both DOS names find one existing file (the same identity,
// whatever links, spellings or drive mappings lead there): `*same` is
// false when either finds nothing (2 or 3, taken as an answer). Any other
// failure to look either up is the result, `*same` then false too: the
// caller cannot tell. Each look-up is a find for the seam.
IoStatus SameFile(std::string_view dos_name_a, std::string_view dos_name_b,
                  bool* same, NameFrom from = NameFrom::kFile);

// Puts bytes on the screen (standard error), waiting while a pipe or a
// terminal takes no more; `*put` is how many went out. A failure is 162; a
// wait that a signal ended, kInterrupted (host/volumes/waits.h).
IoStatus WriteScreen(std::string_view bytes, size_t* put);
// Puts on the screen what it takes now, never waiting (the end of a run
// that a signal stopped): pieces of at most PIPE_BUF bytes, each only when
// the screen takes it at once; the rest is dropped.
void WriteScreenNow(std::string_view bytes);
// Puts bytes on standard output (a version line, a report), ignoring
// failures.
void WriteOutput(std::string_view bytes);
// Puts a tool's data on standard output; a wait that a signal ended is
// kInterrupted, any other failure 101, as a full disk is.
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

// The absolute host path of the open file `file` as the host names it now
// (no link in it); false for a file of a disc image, which has none, or
// when the host cannot say.
bool HostPathOf(const File& file, std::string* path);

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
