// A volume that is a directory tree of the host: the root of a drive
// (DOSDRIVE_C=/srv/bbs/c), the host's own root for names that start with
// '/', or the current directory for relative names. Its replacement of a
// file is in host_replacement.cc. With host_paths (the host's files
// outside any volume, and the one place that maps a system error to its
// error number), the only module that makes POSIX file calls on the host's
// files.
#ifndef HOST_VOLUMES_HOST_VOLUME_H_
#define HOST_VOLUMES_HOST_VOLUME_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/volumes/volume.h"

namespace dosrt {

// Opens the ordinary file at the host path `path` read-only, as spelt, or
// with `any_case` the first entry of its directory equal to its last part
// without regard to case; gives 0, or the errno, and in `*kind` what the
// name found (a directory or another kind of file is not opened).
int OpenPlainHostFile(const std::string& path, bool any_case, VolumeFile* file,
                      VolumeEntry::Kind* kind);

class HostVolume : public Volume {
 public:
  // The tree whose root is the host directory `root` (as the host spells
  // it, relative to the current directory or absolute).
  explicit HostVolume(std::string root);
  ~HostVolume() override;

  IoStatus Root(Directory* root) override;
  // A directory part ".." leads to the parent on the host (the layer keeps
  // a drive's root from being left).
  IoStatus Child(const Directory& parent, const VolumeEntry& entry,
                 Directory* child) override;
  IoStatus List(const Directory& dir,
                std::vector<VolumeEntry>* entries) override;
  // Read straight from the directory, from its start through the
  // descriptor kept open for it when that is still the directory `dir` is;
  // it stays open for the questions about its files that follow.
  IoStatus ListInto(const Directory& dir, EntryList* entries) override;
  IoStatus Stat(const Directory& dir, VolumeEntry* entry) override;
  // The modification time, in the local time zone.
  IoStatus TimeOf(const Directory& dir, const VolumeEntry& entry,
                  FileTime* time) override;
  IoStatus IsFileOfItsOwn(const Directory& dir, const VolumeEntry& entry,
                          bool* own) override;
  // Non-blocking, so that a FIFO in the way cannot hang the run; a file
  // with no write permission bit at all is read-only for root too, as a
  // file with the DOS read-only attribute. Anything but an ordinary file
  // is a stream, read as `cat` reads it: a FIFO waits for a writer.
  IoStatus Open(const Directory& dir, const VolumeEntry& entry,
                bool for_writing, VolumeFile* file) override;
  IoStatus ReadAt(const VolumeFile& file, int64_t offset, void* buffer,
                  size_t count, size_t* got) override;
  IoStatus Size(const VolumeFile& file, int64_t* size) override;
  IoStatus Close(VolumeFile* file) override;
  // An existing directory or read-only file in the way gives 5.
  IoStatus Create(const Directory& dir, std::string_view name,
                  VolumeFile* file) override;
  IoStatus WriteAt(const VolumeFile& file, int64_t offset, const void* buffer,
                   size_t count, size_t* put) override;
  IoStatus Truncate(const VolumeFile& file, int64_t size) override;
  // The replacement cannot be made (2, 5, ...) where the old file's owner
  // cannot be given to it, or where something in the way of its name
  // cannot be removed.
  IoStatus CreateReplacement(const Directory& dir, const VolumeEntry& entry,
                             std::string_view temp_name,
                             VolumeFile* file) override;
  IoStatus CommitReplacement(const VolumeFile& file,
                             IoStatus* directory_written) override;
  IoStatus DiscardReplacement(const VolumeFile& file) override;
  IoStatus FindBackup(const VolumeFile& file, std::string_view backup_name,
                      std::string* name, std::string* host_path,
                      bool* beside_name) override;
  // The copy is made with the replaced file's permission bits.
  IoStatus CopyReplaced(const VolumeFile& file, std::string_view temp_name,
                        bool link) override;
  IoStatus RenameBesideReplaced(const VolumeFile& file,
                                std::string_view temp_name,
                                std::string_view name) override;
  IoStatus RemoveBesideReplaced(const VolumeFile& file,
                                std::string_view temp_name) override;
  // A lock with flock on the directory, held until the run ends.
  IoStatus TryLockBeside(const Directory& dir, std::string_view name,
                         bool exclusive, bool* taken) override;
  // Closes the directory descriptors kept open; the locks' stay.
  void ForgetDirectories() override;

 private:
  // A replacement being built: where it is, and the file it replaces.
  struct Replacement {
    int64_t handle = -1;
    std::string temp_path;
    std::string target_path;
    std::string directory;
    bool replaces = false;     // a file is there to be replaced
    bool beside_name = false;  // `directory` is the one it was named in
  };
  const Replacement* ReplacementOf(const VolumeFile& file) const;

  // A directory kept open for the questions about its names that follow.
  struct KeptDirectory {
    std::string path;
    int fd = -1;
  };
  // How many directories are kept open, the least recently used closed
  // first: a walk's directory and the one above it, a data directory and
  // an area's.
  static constexpr size_t kDirectoriesKept = 4;
  // The longest host path given to a call whole; a longer one (a tree
  // thousands of levels deep) is opened a piece at a time.
  static constexpr size_t kPathPiece = 1024;

  // The descriptor kept open on the directory at `path`, made the most
  // recently used; -1 when there is none.
  int KeptDescriptor(const std::string& path);
  // Keeps `fd`, open on the directory at `path`, closing the least
  // recently used one when too many are.
  void Keep(const std::string& path, int fd);
  // Closes the descriptor kept on `path`, if one is.
  void Drop(const std::string& path);
  // Opens the directory at `path`, however long: whole when it is short,
  // else a piece at a time from the longest directory kept open that it
  // starts with, or from its start; keeps nothing. -1 with errno set on
  // failure.
  int OpenDirectory(const std::string& path);
  // A descriptor of the directory at `path`, kept open for the next calls
  // on the same directory; -1 with errno set on failure.
  int DirectoryDescriptor(const std::string& path);
  // How `name` of `dir` is reached by a call that takes a directory's
  // descriptor and a name: through the descriptor kept open on `dir`, or
  // one opened for it when its path with the name is too long to be given
  // whole, and the name; else through the current directory by the whole
  // path. False with errno set when `dir` cannot be opened.
  struct Reached {
    int fd = -1;
    std::string name;
  };
  bool Reach(const Directory& dir, std::string_view name, Reached* reached);
  // The status of `name` of `dir`, as stat(2) gives it, or lstat(2) when
  // `follow` is false: through the descriptor kept open on `dir`, else by
  // the whole path. 0, or -1 with errno set.
  int StatIn(const Directory& dir, const std::string& name, bool follow,
             struct stat* st);
  // Opens `name` of `dir` as open(2) does, reached as Reach says.
  int OpenIn(const Directory& dir, std::string_view name, int flags,
             mode_t mode = 0);

  std::string root_;
  std::vector<KeptDirectory> kept_;  // the most recently used first
  std::vector<Replacement> replacements_;
  std::vector<int> locks_;  // the descriptors the locks are held on
};

}  // namespace dosrt

#endif  // HOST_VOLUMES_HOST_VOLUME_H_
