// The screen (standard error) and standard output of the host front.
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/seam/fault_seam.h"

namespace dosrt::host {
namespace {

// Writes all of `bytes` to the descriptor `fd`, again after an interrupted
// write; false when a write fails or puts nothing out.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

IoStatus WriteScreen(std::string_view bytes) {
  Fault fault = EnterOperation(Operation::kConsole, "CON");
  if (fault != Fault::kNone) return {kGeneralFailure};
  return WriteAll(STDERR_FILENO, bytes) ? IoStatus{}
                                        : IoStatus{kGeneralFailure};
}

void WriteOutput(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

IoStatus WriteData(std::string_view bytes) {
  Fault fault = EnterOperation(Operation::kWrite, "standard output");
  if (fault != Fault::kNone) return {kDiskWriteError};
  return WriteAll(STDOUT_FILENO, bytes) ? IoStatus{}
                                        : IoStatus{kDiskWriteError};
}

bool ScreenIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace dosrt::host
