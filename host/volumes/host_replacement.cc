// The replacement of a file on the host, for HostVolume: a new file made
// beside the one it replaces, put in its place whole, or removed, and the
// replaced file kept as a backup.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/volumes/host_paths.h"
#include "host/volumes/host_volume.h"
#include "text/dos_names.h"

namespace dosrt {
namespace {

// Where a replacement of the entry `name` of the host directory `dir` goes:
// the real path of the file it replaces, links followed (`*replaces` set,
// the file's status in `*st`), or, for a name that leads nowhere yet (not
// even a link that leads nowhere), that name in the directory's real path,
// where the replacement becomes a new file.
IoStatus ReplacementTarget(const std::string& dir, const std::string& name,
                           std::string* target, struct stat* st,
                           bool* replaces) {
  *replaces = false;
  const std::string named = JoinHostPath(dir, name);
  if (char* real = realpath(named.c_str(), nullptr)) {
    *target = real;
    std::free(real);
    if (stat(target->c_str(), st) != 0) return FromErrno();
    *replaces = true;
    return {};
  }
  if (errno != ENOENT || lstat(named.c_str(), st) == 0 || errno != ENOENT) {
    return FromErrno();
  }
  char* real_dir = realpath(dir.c_str(), nullptr);
  if (real_dir == nullptr) return FromErrno();
  *target = JoinHostPath(real_dir, name);
  std::free(real_dir);
  return {};
}

}  // namespace

const HostVolume::Replacement* HostVolume::ReplacementOf(
    const VolumeFile& file) const {
  for (const Replacement& replacement : replacements_) {
    if (replacement.handle == file.handle) return &replacement;
  }
  return nullptr;
}

IoStatus HostVolume::CreateReplacement(const Directory& dir,
                                       const VolumeEntry& entry,
                                       std::string_view temp_name,
                                       VolumeFile* file) {
  Replacement replacement;
  struct stat st;
  bool replaces = false;
  IoStatus found = ReplacementTarget(dir.path, entry.name,
                                     &replacement.target_path, &st, &replaces);
  if (!found.ok()) return found;
  const size_t slash = replacement.target_path.rfind('/');
  replacement.directory =
      slash == 0 ? "/" : replacement.target_path.substr(0, slash);
  replacement.replaces = replaces;
  if (char* named_dir = realpath(dir.path.c_str(), nullptr)) {
    replacement.beside_name = replacement.directory == named_dir;
    std::free(named_dir);
  }
  if (temp_name.empty()) {
    // The run's own name: no other run uses it, and a file of that name
    // is some other run's, never removed.
    replacement.temp_path = RunTemporaryName(replacement.target_path);
  } else {
    replacement.temp_path = JoinHostPath(replacement.directory, temp_name);
    // Whatever an earlier run left under the temporary name (a file, or a
    // link to the very file being replaced) goes first: the new file is
    // always a file of its own.
    if (unlink(replacement.temp_path.c_str()) != 0 && errno != ENOENT) {
      return FromErrno();
    }
  }
  int fd = open(replacement.temp_path.c_str(),
                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                replaces ? 0600 : 0666);
  if (fd < 0) return FromErrno();
  // The new file is the old one's in all but its bytes.
  if (replaces && (fchown(fd, st.st_uid, st.st_gid) != 0 ||
                   fchmod(fd, st.st_mode & 07777) != 0)) {
    IoStatus status = FromErrno();
    close(fd);
    unlink(replacement.temp_path.c_str());
    return status;
  }
  replacement.handle = fd;
  for (Replacement& old : replacements_) {
    if (old.handle == fd) old.handle = -1;  // a descriptor used again
  }
  replacements_.push_back(std::move(replacement));
  file->handle = fd;
  file->size = 0;
  return {};
}

IoStatus HostVolume::CommitReplacement(const VolumeFile& file,
                                       IoStatus* directory_written) {
  *directory_written = {};
  const Replacement* replacement = ReplacementOf(file);
  if (replacement == nullptr) return {kFileNotOpen};
  if (fsync(static_cast<int>(file.handle)) != 0 ||
      rename(replacement->temp_path.c_str(),
             replacement->target_path.c_str()) != 0) {
    return FromErrno();
  }
  int dir_fd =
      open(replacement->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    *directory_written = FromErrno();
    return {};
  }
  if (fsync(dir_fd) != 0) *directory_written = FromErrno();
  close(dir_fd);
  return {};
}

IoStatus HostVolume::DiscardReplacement(const VolumeFile& file) {
  const Replacement* replacement = ReplacementOf(file);
  if (replacement == nullptr) return {kFileNotOpen};
  if (unlink(replacement->temp_path.c_str()) != 0) return FromErrno();
  return {};
}

IoStatus HostVolume::FindBackup(const VolumeFile& file,
                                std::string_view backup_name, std::string* name,
                                std::string* host_path, bool* beside_name) {
  const Replacement* replacement = ReplacementOf(file);
  if (replacement == nullptr) return {kFileNotOpen};
  if (!replacement->replaces) return {kFileNotFound};
  // A backup there already, in any case, keeps its name.
  int error = 0;
  *name = FirstInAnyCase(replacement->directory, backup_name, &error)
              .value_or(std::string(backup_name));
  if (error != 0) return {ErrorNumber(error)};
  *host_path = JoinHostPath(replacement->directory, *name);
  *beside_name = replacement->beside_name;
  struct stat st;
  if (lstat(host_path->c_str(), &st) != 0) {
    return errno == ENOENT ? IoStatus{} : FromErrno();
  }
  // Only an ordinary file is replaced: never a directory or a link.
  if (!S_ISREG(st.st_mode)) return {kAccessDenied};
  return {};
}

IoStatus HostVolume::CopyReplaced(const VolumeFile& file,
                                  std::string_view temp_name, bool link) {
  const Replacement* replacement = ReplacementOf(file);
  if (replacement == nullptr) return {kFileNotOpen};
  const std::string temp_path = JoinHostPath(replacement->directory, temp_name);
  if (link) {
    if (::link(replacement->target_path.c_str(), temp_path.c_str()) != 0) {
      return FromErrno();
    }
    return {};
  }
  const int from = open(replacement->target_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return FromErrno();
  struct stat st;
  if (fstat(from, &st) != 0) {
    IoStatus status = FromErrno();
    close(from);
    return status;
  }
  const int to = open(temp_path.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      st.st_mode & 07777);
  if (to < 0) {
    IoStatus status = FromErrno();
    close(from);
    return status;
  }
  IoStatus status;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) status = FromErrno();
    if (got <= 0) break;
    for (ssize_t done = 0; done < got && status.ok();) {
      const ssize_t put = write(to, buffer + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) status = FromErrno();
      if (put == 0) status = {kDiskWriteError};
      if (put > 0) done += put;
    }
    if (!status.ok()) break;
  }
  if (status.ok() && fsync(to) != 0) status = FromErrno();
  if (close(to) != 0 && status.ok()) status = FromErrno();
  close(from);
  if (!status.ok()) unlink(temp_path.c_str());
  return status;
}

IoStatus HostVolume::RenameBesideReplaced(const VolumeFile& file,
                                          std::string_view temp_name,
                                          std::string_view name) {
  const Replacement* replacement = ReplacementOf(file);
  if (replacement == nullptr) return {kFileNotOpen};
  const std::string temp_path = JoinHostPath(replacement->directory, temp_name);
  if (rename(temp_path.c_str(),
             JoinHostPath(replacement->directory, name).c_str()) != 0) {
    return FromErrno();
  }
  // Two names of one file: the rename leaves both, and the backup is that
  // file already.
  struct stat st;
  if (lstat(temp_path.c_str(), &st) == 0) unlink(temp_path.c_str());
  return {};
}

IoStatus HostVolume::RemoveBesideReplaced(const VolumeFile& file,
                                          std::string_view temp_name) {
  const Replacement* replacement = ReplacementOf(file);
  if (replacement == nullptr) return {kFileNotOpen};
  if (unlink(JoinHostPath(replacement->directory, temp_name).c_str()) != 0) {
    return FromErrno();
  }
  return {};
}

}  // namespace dosrt
