// The screen (standard error) and standard output of the host front: each
// write waits while a pipe or a terminal takes no more, and a signal that
// stops the run ends the wait (host/volumes/waits.h).
#include <unistd.h>

#include "host/host.h"
#include "host/seam/fault_seam.h"
#include "host/volumes/waits.h"

namespace dosrt::host {

IoStatus WriteScreen(std::string_view bytes, size_t* put) {
  *put = 0;
  Fault fault = EnterOperation(Operation::kConsole, "CON");
  if (fault != Fault::kNone) return {kGeneralFailure};
  IoStatus status = WriteWaiting(STDERR_FILENO, bytes, put);
  if (status.ok() || status.code() == kInterrupted) return status;
  return {kGeneralFailure};
}

void WriteScreenNow(std::string_view bytes) {
  Fault fault = EnterOperation(Operation::kConsole, "CON");
  if (fault != Fault::kNone) return;
  WriteWithoutWaiting(STDERR_FILENO, bytes);
}

void WriteOutput(std::string_view bytes) {
  size_t put = 0;
  IgnoreStatus(WriteWaiting(STDOUT_FILENO, bytes, &put));
}

IoStatus WriteData(std::string_view bytes) {
  Fault fault = EnterOperation(Operation::kWrite, "standard output");
  if (fault != Fault::kNone) return {kDiskWriteError};
  size_t put = 0;
  IoStatus status = WriteWaiting(STDOUT_FILENO, bytes, &put);
  if (status.ok() || status.code() == kInterrupted) return status;
  return {kDiskWriteError};
}

bool ScreenIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace dosrt::host
