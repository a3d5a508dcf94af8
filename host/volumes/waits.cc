/*
 * Moves bytes to descriptors that may block while letting a stop signal end the wait.
 * SetStopSignals stores the signal set and flag that the waits share, so it has to run before they
 * can notice a stop. WriteWaiting asks NeverWaits once, then alternates WaitUntilReady with write;
 * WriteWithoutWaiting polls for itself and gives up instead.
 */
#include "host/volumes/waits.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/volumes/host_paths.h"

namespace dosrt::host {
namespace {

sigset_t stop_signals;
bool stop_signals_set = false;
const volatile sig_atomic_t* stop_noted = nullptr;

// Which of the standard descriptors never wait, once asked: 0 not asked,
// 1 never waits, 2 waits.
int standard_kinds[3] = {0, 0, 0};

}  // namespace

void SetStopSignals(const sigset_t& signals,
                    const volatile sig_atomic_t* noted) {
  stop_signals = signals;
  stop_signals_set = true;
  stop_noted = noted;
}

bool StopNoted() { return stop_noted != nullptr && *stop_noted != 0; }

bool NeverWaits(int fd) {
  const bool standard = fd >= 0 && fd < 3;
  // The first answer for descriptors 0 to 2 is kept, so redirecting one of them later does not
  // change it.
  if (standard && standard_kinds[fd] != 0) return standard_kinds[fd] == 1;
  struct stat st;
  const bool never = fstat(fd, &st) != 0 || S_ISREG(st.st_mode);
  if (standard) standard_kinds[fd] = never ? 1 : 2;
  return never;
}

bool WaitUntilReady(int fd, short events) {
  sigset_t old;
  if (stop_signals_set) {
    sigprocmask(SIG_BLOCK, &stop_signals, &old);
  } else {
    sigprocmask(SIG_BLOCK, nullptr, &old);
  }
  // With the stop signals held back, a signal that came before is seen
  // here, and one that comes later ends ppoll, which lets them through.
  bool ready = false;
  while (!StopNoted()) {
    pollfd waited{fd, events, 0};
    // ppoll swaps in the old mask and sleeps as one step, so a signal cannot slip in between the
    // StopNoted test and the sleep.
    const int n = ppoll(&waited, 1, nullptr, &old);
    // Errors other than EINTR count as ready too; the caller's own read or write then reports
    // them.
    if (n > 0 || (n < 0 && errno != EINTR)) {
      ready = true;
      break;
    }
  }
  if (stop_signals_set) sigprocmask(SIG_SETMASK, &old, nullptr);
  return ready;
}

IoStatus WriteWaiting(int fd, std::string_view bytes, size_t* put) {
  *put = 0;
  const bool waits = !NeverWaits(fd);
  while (*put < bytes.size()) {
    size_t piece = bytes.size() - *put;
    if (waits) {
      if (!WaitUntilReady(fd, POLLOUT)) return {kInterrupted};
      // A blocking write larger than the pipe's free room would sleep outside ppoll. With a
      // PIPE_BUF of 4096, 10000 bytes go out as 4096, 4096 and 1808.
      piece = std::min<size_t>(piece, PIPE_BUF);
    }
    const ssize_t n = write(fd, bytes.data() + *put, piece);
    if (n < 0 && errno == EINTR) {
      if (StopNoted()) return {kInterrupted};
      continue;
    }
    if (n < 0) return {ErrorNumber(errno)};
    // Without this, a write that takes nothing would loop forever.
    if (n == 0) return {kGeneralFailure};
    *put += static_cast<size_t>(n);
  }
  return {};
}

void WriteWithoutWaiting(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    pollfd asked{fd, POLLOUT, 0};
    if (poll(&asked, 1, 0) != 1 || (asked.revents & POLLOUT) == 0 ||
        (asked.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      return;
    }
    const size_t piece = std::min<size_t>(bytes.size(), PIPE_BUF);
    const ssize_t n = write(fd, bytes.data(), piece);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace dosrt::host
