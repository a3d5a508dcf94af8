// Waits that a signal ends. The runtime names the signals that stop a run
// and the flag their handler sets; from then on every wait of the host
// layer (a pipe, FIFO or terminal that takes no bytes yet, or has none to
// give yet) waits in ppoll with those signals let through only there, so a
// signal that comes before or during the wait ends it, and the call that
// waited gives kInterrupted. Ordinary files are never waited for; a call on
// one that a signal interrupts (EINTR) gives kInterrupted once a stop is
// noted, and is made again otherwise. No descriptor is ever made
// non-blocking here.
#ifndef HOST_VOLUMES_WAITS_H_
#define HOST_VOLUMES_WAITS_H_

#include <poll.h>
#include <signal.h>

#include <cstddef>
#include <string_view>

#include "text/io_status.h"

namespace dosrt::host {

// `signals` stop a run; `*noted` is not 0 once one has come. Until this is
// called no stop is ever noted.
void SetStopSignals(const sigset_t& signals,
                    const volatile sig_atomic_t* noted);
// True once a signal that stops the run has come.
bool StopNoted();
// True when `fd` is an ordinary file (or cannot be asked), which is never
// waited for; a pipe, FIFO, socket or device is waited for.
bool NeverWaits(int fd);
// Waits until `fd` is ready for `events` (POLLIN or POLLOUT; an error or a
// hang-up on it counts as ready, for the call that follows to say); false
// when a stop is noted first.
bool WaitUntilReady(int fd, short events);
// Writes all of `bytes` to `fd`: on one that waits, in pieces of at most
// PIPE_BUF bytes, each once WaitUntilReady says `fd` takes it. `*put` is how
// many went out. kInterrupted when a stop ends a wait; the errno's error
// number for a write that fails (0 bytes put counts as 162).
IoStatus WriteWaiting(int fd, std::string_view bytes, size_t* put);
// Writes what `fd` takes now, never waiting: pieces of at most PIPE_BUF
// bytes, each only when poll with no wait says `fd` takes it; from the
// first piece it does not take, the rest is dropped.
void WriteWithoutWaiting(int fd, std::string_view bytes);

}  // namespace dosrt::host

#endif  // HOST_VOLUMES_WAITS_H_
