// The host's files by their paths and descriptors, outside any volume: the
// error number of a system error, host paths joined and a name found in
// any case, and the reads of a descriptor and of a whole file, which a
// signal that stops the run ends (host/volumes/waits.h).
#ifndef HOST_VOLUMES_HOST_PATHS_H_
#define HOST_VOLUMES_HOST_PATHS_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/io_status.h"

namespace dosrt {

// The error number of a system error (errno) on a file operation: 2, 3, 4,
// 5, 101 (a full disk, a file-size limit), 150, 152, 154; 162 for any other.
int ErrorNumber(int system_error);
// The status of the system error in errno, as ErrorNumber gives it.
inline IoStatus FromErrno() { return {ErrorNumber(errno)}; }

// The name of a temporary file of this run beside the file `name`
// ("FILES1.DIR.4242.tmp"): the file's name, the process number and ".tmp",
// so that runs side by side never share one.
std::string RunTemporaryName(std::string_view name);

// The host path of `name` in the host directory `dir`: the two with a '/'
// between them, unless `dir` ends in one.
std::string JoinHostPath(const std::string& dir, std::string_view name);

// The entry of the host directory `dir` equal to `name` without regard to
// case, the first by NameBefore when several are ("." and ".." never); none
// when there is none or the directory cannot be read (then, when `error`
// is given, `*error` is the system error; else it is 0).
std::optional<std::string> FirstInAnyCase(const std::string& dir,
                                          std::string_view name,
                                          int* error = nullptr);

// Reads up to `count` bytes at `offset` from the descriptor `fd` with
// pread, again after an interrupted read unless a stop is noted
// (host/volumes/waits.h), fewer only at the file's end: `*got` is how many
// came. Gives 0, or the errno of a read that fails (EINTR once a stop is noted;
// `*got` then the bytes read before it).
int ReadDescriptorAt(int fd, int64_t offset, void* buffer, size_t count,
                     size_t* got);

// The bytes of the file at the host path `path`, read to its end whatever
// it is (a FIFO, a link, a device), but no more than `limit` + 1 of them:
// more than `limit` means the file is larger. A directory gives 5; a wait
// that a signal ends, kInterrupted; on a failure `*bytes` is empty.
IoStatus ReadHostFile(const std::string& path, size_t limit,
                      std::string* bytes);

}  // namespace dosrt

#endif  // HOST_VOLUMES_HOST_PATHS_H_
