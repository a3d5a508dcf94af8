// A volume: what a drive is, one kind of storage behind DOS names. The host
// layer maps a drive letter to a volume, finds names in its directories and
// opens files on it; a volume knows nothing of DOS names, drives, case or
// 8.3 rules. Names passed to a volume are its own, as it lists them (or, for
// the exact name a tool spelt, as spelt). Two kinds: a host directory tree
// (host/volumes/host_volume.h) and a CD image (host/images/image_volume.h). The
// operations that write answer 150 (write-protected) unless a volume can
// write.
#ifndef HOST_VOLUMES_VOLUME_H_
#define HOST_VOLUMES_VOLUME_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/io_status.h"

namespace dosrt {

// The identity of a file or directory, the same through every spelling and
// every drive mapping that leads to it: a host file's device and inode
// (`sector` 0); on an image, the image file's device and inode and the
// first sector of its bytes plus one.
struct NodeKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t sector = 0;
  friend auto operator<=>(const NodeKey&, const NodeKey&) = default;
};

// A file's date and time as the volume records it: a host file's
// modification time in the local time zone, a disc record's recording
// time as recorded. Nothing is checked: a disc may record any bytes.
struct FileTime {
  int year = 0;  // in full (1994)
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// One name of a directory, as the volume lists it.
struct VolumeEntry {
  enum class Kind : uint8_t { kUnknown, kFile, kDirectory, kOther };
  VolumeEntry() = default;
  explicit VolumeEntry(std::string entry_name, Kind entry_kind = Kind::kUnknown,
                       std::optional<int64_t> entry_size = std::nullopt,
                       std::optional<uint64_t> entry_locator = std::nullopt)
      : name(std::move(entry_name)),
        kind(entry_kind),
        size(entry_size),
        locator(entry_locator) {}
  std::string name;
  Kind kind = Kind::kUnknown;
  std::optional<int64_t> size;      // in bytes; none when the listing does
                                    // not say
  std::optional<uint64_t> locator;  // where the volume finds its bytes;
                                    // none: by name
  NodeKey key;                      // set by Stat
};

// A directory of a volume.
struct Directory {
  NodeKey key;
  std::string path;  // a host path, or the path on a disc ("" its root)
  std::optional<uint64_t> locator;  // where the volume finds its records;
                                    // none: by path
  std::optional<int64_t> size;      // the bytes of its records, where the
                                    // volume says
};

// A file open on a volume.
struct VolumeFile {
  int64_t handle = -1;  // the volume's own number for it (a host descriptor)
  int64_t size = 0;     // in bytes, when it was opened
  // A pipe, FIFO or device: read in order to its end, whatever its size
  // says (ReadAt).
  bool stream = false;
  bool is_open() const { return handle >= 0; }
};

class EntryList;

class Volume {
 public:
  virtual ~Volume() = default;

  // The root directory.
  virtual IoStatus Root(Directory* root) = 0;
  // The directory that `entry` of `parent` names; 3 when it is none.
  virtual IoStatus Child(const Directory& parent, const VolumeEntry& entry,
                         Directory* child) = 0;
  // Every name of `dir` but "." and "..", in the volume's order. A directory
  // that cannot be read gives its error (4, 154, ...), never an empty list.
  virtual IoStatus List(const Directory& dir,
                        std::vector<VolumeEntry>* entries) = 0;
  // The same names into a compact list (host/volumes/entry_list.h), as an index
  // of a directory of any size takes them; by default made from List.
  virtual IoStatus ListInto(const Directory& dir, EntryList* entries);
  // Fills in the kind, size and key of `entry` of `dir`, following links;
  // 2 when there is nothing of that name.
  virtual IoStatus Stat(const Directory& dir, VolumeEntry* entry) = 0;
  // The date and time of the file `entry` of `dir`, following links; 2
  // when there is nothing of that name, and for a volume that keeps none.
  virtual IoStatus TimeOf(const Directory& dir, const VolumeEntry& entry,
                          FileTime* time);
  // True in `*own` when `entry` of `dir` is an ordinary file of its own:
  // not a symbolic link, and with no other link to it. A volume that
  // cannot be written has no links: true for every file.
  virtual IoStatus IsFileOfItsOwn(const Directory& dir,
                                  const VolumeEntry& entry, bool* own);

  // Opens the file `entry` of `dir`, read-only or for reading and writing.
  // A directory gives 5; so does, opened for writing, a file without write
  // permission or one that is no ordinary file; 2 when there is nothing of
  // that name.
  virtual IoStatus Open(const Directory& dir, const VolumeEntry& entry,
                        bool for_writing, VolumeFile* file) = 0;
  // Reads up to `count` bytes at `offset`; `*got` tells how many came
  // (fewer only at the file's end). A stream is read where it is, whatever
  // `offset` says: what one read gives, 0 bytes only at its end.
  virtual IoStatus ReadAt(const VolumeFile& file, int64_t offset, void* buffer,
                          size_t count, size_t* got) = 0;
  // The file's size in bytes now.
  virtual IoStatus Size(const VolumeFile& file, int64_t* size) = 0;
  // Closes the file; `file` is then closed whatever the outcome.
  virtual IoStatus Close(VolumeFile* file) = 0;

  // Creates the file `name` in `dir`, or empties the existing one, open for
  // reading and writing.
  virtual IoStatus Create(const Directory& dir, std::string_view name,
                          VolumeFile* file);
  // Writes `count` bytes at `offset`; `*put` tells how many went out, also
  // on failure (a full disk is 101 with the bytes put so far).
  virtual IoStatus WriteAt(const VolumeFile& file, int64_t offset,
                           const void* buffer, size_t count, size_t* put);
  // Cuts the file to `size` bytes.
  virtual IoStatus Truncate(const VolumeFile& file, int64_t size);

  // Makes the new, empty file `temp_name` beside the file `entry` of `dir`
  // (beside the file a symbolic link leads to), to take its place later:
  // a file of that name left there before is removed first, then the new
  // one created exclusively, with the permission bits and owner of the
  // file it replaces; when `entry` names no file yet, the replacement
  // becomes a new file of that name, with a new file's permission bits.
  // An empty `temp_name` is the run's own: "<the replaced file's
  // name>.<process id>.tmp", created exclusively with nothing removed.
  virtual IoStatus CreateReplacement(const Directory& dir,
                                     const VolumeEntry& entry,
                                     std::string_view temp_name,
                                     VolumeFile* file);
  // Writes the replacement out to the disk and renames it over the file it
  // replaces; the file stays open. Once it is in place, writes the
  // directory out, and tells how that went in `*directory_written`.
  virtual IoStatus CommitReplacement(const VolumeFile& file,
                                     IoStatus* directory_written);
  // Removes the replacement's name; the file stays open.
  virtual IoStatus DiscardReplacement(const VolumeFile& file);

  // Where the file that the replacement `file` replaces is to be kept
  // under the name `backup_name`: beside it, under the name of a file that
  // is there in any case of `backup_name` (`backup_name` itself when none
  // is). `*host_path` is its host path; `*beside_name` tells whether it
  // lies in the directory the replaced file was named in (not only behind a
  // link). 2 when the replacement replaces no file; 5 when what has the
  // backup's name there is no ordinary file of its own.
  virtual IoStatus FindBackup(const VolumeFile& file,
                              std::string_view backup_name, std::string* name,
                              std::string* host_path, bool* beside_name);
  // Makes `temp_name` beside the replaced file a hard link to it, or, when
  // `link` is false, a whole copy of it written out to the disk. A copy
  // that fails leaves no file of that name.
  virtual IoStatus CopyReplaced(const VolumeFile& file,
                                std::string_view temp_name, bool link);
  // Renames `temp_name` beside the replaced file over `name` there.
  virtual IoStatus RenameBesideReplaced(const VolumeFile& file,
                                        std::string_view temp_name,
                                        std::string_view name);
  // Removes `temp_name` beside the replaced file.
  virtual IoStatus RemoveBesideReplaced(const VolumeFile& file,
                                        std::string_view temp_name);
  // Takes a lock for the rest of the run, shared or exclusive, without
  // waiting, on the directory where the file `name` of `dir` really is
  // (a symbolic link to it followed), or on `dir` when there is no such
  // file: `*taken` is false while another run holds a lock that
  // conflicts. Once it is held, the directory is looked for again: when
  // its path leads elsewhere now, or `dir`'s no longer to `dir` (either
  // replaced meanwhile), the lock is let go and the result is 3, as for a
  // directory that is not there. A volume that cannot be written needs
  // none: taken.
  virtual IoStatus TryLockBeside(const Directory& dir, std::string_view name,
                                 bool exclusive, bool* taken);
  // Lets go of what the volume keeps about its directories (descriptors
  // kept open on them), which another run may have replaced since; open
  // files and locks stay. By default there is nothing to let go of.
  virtual void ForgetDirectories() {}
};

}  // namespace dosrt

#endif  // HOST_VOLUMES_VOLUME_H_
