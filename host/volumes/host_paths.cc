/*
 * Turns system errors into DOS error numbers, builds and matches host file names, and reads files
 * through descriptors. Both readers retry a read that a signal interrupts, unless a stop has been
 * noted.
 */
#include "host/volumes/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/volumes/waits.h"
#include "text/dos_names.h"

namespace dosrt {

int ErrorNumber(int system_error) {
  switch (system_error) {
    case 0:
      return 0;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case EIO:
      return kDataError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      return kGeneralFailure;
  }
}

std::string RunTemporaryName(std::string_view name) {
  return std::string(name) + "." + std::to_string(getpid()) + ".tmp";
}

// An empty `dir` gives a path from the root: "" and "A" make "/A".
std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Scans the whole directory, since readdir promises no order, and keeps the match NameBefore puts
// first. No result with `error` at 0 means that nothing matched, not that the directory failed to
// open.
std::optional<std::string> FirstInAnyCase(const std::string& dir,
                                          std::string_view name, int* error) {
  if (error != nullptr) *error = 0;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  const std::string wanted = UpperName(name);
  std::optional<std::string> best;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view found = entry->d_name;
    if (found == "." || found == "..") continue;
    if (UpperName(found) == wanted && (!best || NameBefore(found, *best))) {
      best = std::string(found);
    }
  }
  closedir(stream);
  return best;
}

// Returns the system's own error number, not a DOS one. The end of the file is no error: the
// result is 0 with `*got` below `count`. After a failure `*got` still counts the bytes read before
// it.
int ReadDescriptorAt(int fd, int64_t offset, void* buffer, size_t count,
                     size_t* got) {
  *got = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (*got < count) {
    const ssize_t n = pread(fd, bytes + *got, count - *got,
                            static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR && !host::StopNoted()) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return 0;
}

IoStatus ReadHostFile(const std::string& path, size_t limit,
                      std::string* bytes) {
  bytes->clear();
  // Not blocking at the open, so that a FIFO without a writer cannot hang
  // the run; then read as any stream is, up to its end.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return IoStatus{ErrorNumber(errno)};
  struct stat st;
  IoStatus status;
  if (fstat(fd, &st) != 0) {
    status = IoStatus{ErrorNumber(errno)};
  } else if (S_ISDIR(st.st_mode)) {
    status = {kAccessDenied};
  } else if (!S_ISREG(st.st_mode)) {
    // Blocking is restored for pipes and devices once the open can no longer hang; the loop waits
    // for their data in WaitUntilReady.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  constexpr size_t kPiece = 64 * 1024;
  // Reads up to one byte past `limit`, so a caller can tell a file that is too long: with a limit
  // of 100, a result of 101 bytes means there was more. After a failed fstat the loop does not
  // run, so `st` is not looked at.
  while (status.ok() && bytes->size() <= limit) {
    if (!S_ISREG(st.st_mode) && !host::WaitUntilReady(fd, POLLIN)) {
      status = {kInterrupted};
      break;
    }
    const size_t had = bytes->size();
    bytes->resize(had + std::min(kPiece, limit + 1 - had));
    const ssize_t n = read(fd, bytes->data() + had, bytes->size() - had);
    if (n < 0 && errno == EINTR) {
      // Takes back the room added for this read; otherwise its filler bytes would count as data on
      // the next turn.
      bytes->resize(had);
      if (host::StopNoted()) status = {kInterrupted};
      continue;
    }
    if (n < 0) status = IoStatus{ErrorNumber(errno)};
    // Cuts the buffer to what arrived, which is nothing at the end or on an error.
    bytes->resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n <= 0) break;
  }
  close(fd);
  // A failed or interrupted read hands back no partial content.
  if (!status.ok()) bytes->clear();
  return status;
}

}  // namespace dosrt
