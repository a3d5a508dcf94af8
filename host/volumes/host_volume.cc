#include "host/volumes/host_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "host/volumes/entry_list.h"
#include "host/volumes/host_paths.h"
#include "host/volumes/waits.h"
#include "text/dos_names.h"

namespace dosrt {
namespace {

NodeKey KeyOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          0};
}

VolumeEntry::Kind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return VolumeEntry::Kind::kFile;
  if (S_ISDIR(st.st_mode)) return VolumeEntry::Kind::kDirectory;
  return VolumeEntry::Kind::kOther;
}

IoStatus DirectoryAt(const std::string& path, Directory* dir) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FromErrno();
  if (!S_ISDIR(st.st_mode)) return {kPathNotFound};
  dir->key = KeyOf(st);
  dir->path = path;
  dir->locator.reset();
  dir->size.reset();
  return {};
}

}  // namespace

int OpenPlainHostFile(const std::string& path, bool any_case, VolumeFile* file,
                      VolumeEntry::Kind* kind) {
  *kind = VolumeEntry::Kind::kUnknown;
  std::string found = path;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT && any_case) {
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::optional<std::string> best =
        FirstInAnyCase(dir, std::string_view(path).substr(
                                slash == std::string::npos ? 0 : slash + 1));
    errno = ENOENT;
    if (best) {
      fd = open(JoinHostPath(dir, *best).c_str(),
                O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
  }
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    return error;
  }
  *kind = KindOf(st);
  if (*kind != VolumeEntry::Kind::kFile) {
    close(fd);
    return 0;
  }
  file->handle = fd;
  file->size = st.st_size;
  return 0;
}

HostVolume::HostVolume(std::string root) : root_(std::move(root)) {}

HostVolume::~HostVolume() {
  ForgetDirectories();
  for (int fd : locks_) close(fd);
}

int HostVolume::KeptDescriptor(const std::string& path) {
  for (size_t i = 0; i < kept_.size(); ++i) {
    if (kept_[i].path == path) {
      std::rotate(kept_.begin(), kept_.begin() + i, kept_.begin() + i + 1);
      return kept_.front().fd;
    }
  }
  return -1;
}

void HostVolume::Keep(const std::string& path, int fd) {
  kept_.insert(kept_.begin(), KeptDirectory{path, fd});
  if (kept_.size() > kDirectoriesKept) {
    close(kept_.back().fd);
    kept_.pop_back();
  }
}

void HostVolume::Drop(const std::string& path) {
  for (size_t i = 0; i < kept_.size(); ++i) {
    if (kept_[i].path == path) {
      close(kept_[i].fd);
      kept_.erase(kept_.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
  }
}

int HostVolume::OpenDirectory(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (path.size() <= kPathPiece) return open(path.c_str(), kFlags);
  // From the longest directory kept open that the path starts with, else
  // from the start of the path, a piece of it at a time.
  int at = AT_FDCWD;
  size_t from = 0;
  for (const KeptDirectory& kept : kept_) {
    const std::string& known = kept.path;
    if (known.size() > from && known.size() < path.size() &&
        path.compare(0, known.size(), known) == 0 &&
        (path[known.size()] == '/' || known.back() == '/')) {
      at = kept.fd;
      from = known.size();
    }
  }
  bool own = false;  // whether `at` is a descriptor opened here
  while (from < path.size()) {
    if (at != AT_FDCWD) {
      while (from < path.size() && path[from] == '/') ++from;
      if (from == path.size()) break;
    }
    // The next piece ends at a '/', unless it is the path's last.
    size_t end = std::min(path.size(), from + kPathPiece);
    if (end < path.size()) {
      const size_t slash = path.rfind('/', end);
      if (slash == std::string::npos || slash <= from) {
        if (own) close(at);
        errno = ENAMETOOLONG;
        return -1;
      }
      end = slash;
    }
    const int next = openat(at, path.substr(from, end - from).c_str(), kFlags);
    const int error = errno;
    if (own) close(at);
    if (next < 0) {
      errno = error;
      return -1;
    }
    at = next;
    own = true;
    from = end;
  }
  // A path that only ends in separators after a directory kept: that one
  // again, on a descriptor of its own.
  return own ? at : fcntl(at, F_DUPFD_CLOEXEC, 0);
}

int HostVolume::DirectoryDescriptor(const std::string& path) {
  int fd = KeptDescriptor(path);
  if (fd >= 0) return fd;
  fd = OpenDirectory(path);
  if (fd >= 0) Keep(path, fd);
  return fd;
}

bool HostVolume::Reach(const Directory& dir, std::string_view name,
                       Reached* reached) {
  int fd = KeptDescriptor(dir.path);
  if (fd < 0 && dir.path.size() + 1 + name.size() > kPathPiece) {
    fd = DirectoryDescriptor(dir.path);
    if (fd < 0) return false;
  }
  reached->fd = fd >= 0 ? fd : AT_FDCWD;
  reached->name = fd >= 0 ? std::string(name) : JoinHostPath(dir.path, name);
  return true;
}

int HostVolume::OpenIn(const Directory& dir, std::string_view name, int flags,
                       mode_t mode) {
  Reached reached;
  if (!Reach(dir, name, &reached)) return -1;
  return openat(reached.fd, reached.name.c_str(), flags, mode);
}

IoStatus HostVolume::Root(Directory* root) {
  IoStatus status = DirectoryAt(root_, root);
  // A drive whose directory is not there is a drive without its disc.
  return status.ok() ? status : IoStatus{kDriveNotReady};
}

IoStatus HostVolume::Child(const Directory& parent, const VolumeEntry& entry,
                           Directory* child) {
  Reached reached;
  struct stat st;
  if (!Reach(parent, entry.name, &reached) ||
      fstatat(reached.fd, reached.name.c_str(), &st, 0) != 0) {
    return errno == ENOENT ? IoStatus{kPathNotFound} : FromErrno();
  }
  if (!S_ISDIR(st.st_mode)) return {kPathNotFound};
  child->key = KeyOf(st);
  child->path = JoinHostPath(parent.path, entry.name);
  child->locator.reset();
  child->size.reset();
  return {};
}

IoStatus HostVolume::ListInto(const Directory& dir, EntryList* entries) {
  entries->Clear();
  // The directory is most often one just opened to ask for a name in it:
  // it is read again from its start through that descriptor, unless it is
  // no longer the directory `dir` is. Any other is opened while those kept
  // stay open, and is kept once it is read.
  int fd = KeptDescriptor(dir.path);
  bool kept = fd >= 0;
  if (kept) {
    struct stat st;
    kept = fstat(fd, &st) == 0 && KeyOf(st) == dir.key &&
           lseek(fd, 0, SEEK_SET) == 0;
    if (!kept) Drop(dir.path);
  }
  if (!kept) fd = OpenDirectory(dir.path);
  if (fd < 0) return FromErrno();
  IoStatus status;
  alignas(8) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) status = FromErrno();
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // The kind the listing tells saves a question per entry; a link is
      // asked about, as what it leads to counts.
      entries->Add(name, entry->d_type == DT_REG ? VolumeEntry::Kind::kFile
                         : entry->d_type == DT_DIR
                             ? VolumeEntry::Kind::kDirectory
                             : VolumeEntry::Kind::kUnknown);
    }
  }
  if (!status.ok()) {
    if (kept) {
      Drop(dir.path);
    } else {
      close(fd);
    }
    entries->Clear();
    return status;
  }
  // The directory just read is the one whose files are asked about next.
  if (!kept) Keep(dir.path, fd);
  return {};
}

IoStatus HostVolume::List(const Directory& dir,
                          std::vector<VolumeEntry>* entries) {
  EntryList listed;
  IoStatus status = ListInto(dir, &listed);
  entries->clear();
  if (!status.ok()) return status;
  entries->reserve(listed.size());
  for (uint32_t at = 0; at < listed.size(); ++at) {
    entries->push_back(listed.entry(at));
  }
  return {};
}

int HostVolume::StatIn(const Directory& dir, const std::string& name,
                       bool follow, struct stat* st) {
  const int fd = DirectoryDescriptor(dir.path);
  if (fd >= 0) {
    return fstatat(fd, name.c_str(), st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
  }
  const std::string path = JoinHostPath(dir.path, name);
  return follow ? stat(path.c_str(), st) : lstat(path.c_str(), st);
}

IoStatus HostVolume::Stat(const Directory& dir, VolumeEntry* entry) {
  struct stat st;
  if (StatIn(dir, entry->name, true, &st) != 0) return FromErrno();
  entry->kind = KindOf(st);
  entry->size = st.st_size;
  entry->key = KeyOf(st);
  return {};
}

IoStatus HostVolume::TimeOf(const Directory& dir, const VolumeEntry& entry,
                            FileTime* time) {
  struct stat st;
  if (StatIn(dir, entry.name, true, &st) != 0) return FromErrno();
  struct tm local {};
  if (localtime_r(&st.st_mtime, &local) == nullptr) return {kFileNotFound};
  *time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour,        local.tm_min,     local.tm_sec};
  return {};
}

IoStatus HostVolume::IsFileOfItsOwn(const Directory& dir,
                                    const VolumeEntry& entry, bool* own) {
  struct stat st;
  if (StatIn(dir, entry.name, false, &st) != 0) return FromErrno();
  *own = S_ISREG(st.st_mode) && st.st_nlink == 1;
  return {};
}

IoStatus HostVolume::Open(const Directory& dir, const VolumeEntry& entry,
                          bool for_writing, VolumeFile* file) {
  int fd = OpenIn(dir, entry.name,
                  (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FromErrno();
  struct stat st;
  IoStatus status;
  if (fstat(fd, &st) != 0) {
    status = FromErrno();
  } else if (S_ISDIR(st.st_mode) ||
             (for_writing &&
              (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0))) {
    status = {kAccessDenied};
  }
  if (!status.ok()) {
    close(fd);
    return status;
  }
  if (!S_ISREG(st.st_mode))
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file->handle = fd;
  file->size = st.st_size;
  file->stream = !S_ISREG(st.st_mode);
  return {};
}

IoStatus HostVolume::Create(const Directory& dir, std::string_view name,
                            VolumeFile* file) {
  // Most files a tool creates are new; one that is there is emptied unless
  // it is a directory or read-only.
  int fd = OpenIn(dir, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    struct stat st;
    Reached reached;
    if (Reach(dir, name, &reached) &&
        fstatat(reached.fd, reached.name.c_str(), &st, 0) == 0 &&
        (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0)) {
      return {kAccessDenied};
    }
    fd = OpenIn(dir, name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) return FromErrno();
  file->handle = fd;
  file->size = 0;
  return {};
}

IoStatus HostVolume::ReadAt(const VolumeFile& file, int64_t offset,
                            void* buffer, size_t count, size_t* got) {
  const int fd = static_cast<int>(file.handle);
  if (file.stream) {
    *got = 0;
    // Waited for in ppoll, so that a signal ends the wait; the read
    // after it finds bytes, or the end, at once.
    for (;;) {
      if (!host::WaitUntilReady(fd, POLLIN)) return {kInterrupted};
      const ssize_t n = read(fd, buffer, count);
      if (n >= 0) {
        *got = static_cast<size_t>(n);
        return {};
      }
      if (errno == EINTR && host::StopNoted()) return {kInterrupted};
      if (errno != EINTR && errno != EAGAIN) return FromErrno();
    }
  }
  const int error = ReadDescriptorAt(fd, offset, buffer, count, got);
  if (error == EINTR) return {kInterrupted};
  return {ErrorNumber(error)};
}

IoStatus HostVolume::WriteAt(const VolumeFile& file, int64_t offset,
                             const void* buffer, size_t count, size_t* put) {
  *put = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (*put < count) {
    ssize_t n = pwrite(static_cast<int>(file.handle), bytes + *put,
                       count - *put, static_cast<off_t>(offset + *put));
    if (n < 0 && errno == EINTR) {
      if (host::StopNoted()) return {kInterrupted};
      continue;
    }
    if (n < 0) return FromErrno();
    if (n == 0) return {kDiskWriteError};
    *put += static_cast<size_t>(n);
  }
  return {};
}

IoStatus HostVolume::Truncate(const VolumeFile& file, int64_t size) {
  if (ftruncate(static_cast<int>(file.handle), static_cast<off_t>(size)) != 0) {
    return FromErrno();
  }
  return {};
}

IoStatus HostVolume::TryLockBeside(const Directory& dir, std::string_view name,
                                   bool exclusive, bool* taken) {
  *taken = false;
  // The directory the file really lies in: two directories whose files
  // are links to one board share its lock.
  const std::string named = JoinHostPath(dir.path, name);
  auto lock_directory = [&](std::string* lock_dir) -> IoStatus {
    *lock_dir = dir.path;
    if (char* real = realpath(named.c_str(), nullptr)) {
      *lock_dir = real;
      std::free(real);
      const size_t slash = lock_dir->rfind('/');
      *lock_dir = slash == 0 ? "/" : lock_dir->substr(0, slash);
    } else if (errno != ENOENT && errno != ENOTDIR) {
      return FromErrno();
    }
    return {};
  };
  std::string lock_dir;
  IoStatus status = lock_directory(&lock_dir);
  if (!status.ok()) return status;
  int fd = open(lock_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FromErrno();
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    status = errno == EWOULDBLOCK ? IoStatus{} : FromErrno();
    close(fd);
    return status;
  }
  // Held: the directory locked must still be the one the path leads to,
  // and `dir` the one its own path does, else one of them was replaced
  // while it was being locked.
  std::string lock_dir_now;
  struct stat locked, there, named_dir;
  status = lock_directory(&lock_dir_now);
  const bool same =
      status.ok() && lock_dir_now == lock_dir && fstat(fd, &locked) == 0 &&
      stat(lock_dir.c_str(), &there) == 0 && KeyOf(locked) == KeyOf(there) &&
      stat(dir.path.c_str(), &named_dir) == 0 && KeyOf(named_dir) == dir.key;
  if (!same) {
    close(fd);  // and with it the lock
    return status.ok() ? IoStatus{kPathNotFound} : status;
  }
  // The descriptor stays open, and the lock held, until the run ends.
  locks_.push_back(fd);
  *taken = true;
  return {};
}

void HostVolume::ForgetDirectories() {
  for (const KeptDirectory& kept : kept_) close(kept.fd);
  kept_.clear();
}

IoStatus HostVolume::Size(const VolumeFile& file, int64_t* size) {
  struct stat st;
  if (fstat(static_cast<int>(file.handle), &st) != 0) return FromErrno();
  *size = st.st_size;
  return {};
}

IoStatus HostVolume::Close(VolumeFile* file) {
  if (!file->is_open()) return {};
  int fd = static_cast<int>(file->handle);
  file->handle = -1;
  if (close(fd) != 0) return FromErrno();
  return {};
}

}  // namespace dosrt
