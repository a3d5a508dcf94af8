#include "board/board_lock.h"

#include <time.h>

#include "board/board_record.h"
#include "runtime/console.h"
#include "runtime/run.h"

namespace dosrt {
namespace {

// How long a waiting run sleeps between its tries.
constexpr long kWaitNanoseconds = 20 * 1000 * 1000;

// One try; true when the run may go on (the lock taken, or none to be had).
bool TryLock(std::string_view board_name, bool exclusive, host::NameFrom from,
             LockWaiter* waiter) {
  bool taken = false;
  IoStatus status = host::TryLockBoard(board_name, exclusive, &taken, from);
  if (status.ok()) return taken;
  // A directory or drive that is not there is said by the open of the
  // board, which fails for the same reason.
  if (!status.absent() && status.code() != kDriveNotReady) {
    waiter->SayCannotLock(status.code());
  }
  return true;
}

// The tools' own waiter: their lines on the DOS screen, and the run's
// signals looked at between the tries.
class ConsoleWaiter : public LockWaiter {
 public:
  explicit ConsoleWaiter(const ShortString& data_dir) : data_dir_(data_dir) {}
  void SayWaiting() override {
    WriteLine("Waiting for another run to finish with " + data_dir_ +
              kBoardFileTitle + "...");
  }
  void SayCannotLock(int error) override {
    WriteLine("Cannot lock " + data_dir_ + ": " +
              ShortString(ErrorMeaning(error)) + "; going on without.");
  }
  void Pause() override {
    const timespec pause{0, kWaitNanoseconds};
    nanosleep(&pause, nullptr);
    PollSignals();
  }

 private:
  const ShortString& data_dir_;
};

}  // namespace

void TakeBoardLock(std::string_view board_name, bool exclusive,
                   host::NameFrom from, LockWaiter* waiter) {
  if (TryLock(board_name, exclusive, from, waiter)) return;
  waiter->SayWaiting();
  for (;;) {
    waiter->Pause();
    if (TryLock(board_name, exclusive, from, waiter)) return;
  }
}

void LockBoard(const ShortString& data_dir, bool exclusive) {
  ConsoleWaiter waiter(data_dir);
  TakeBoardLock((data_dir + kBoardFileName).view(), exclusive,
                host::NameFrom::kArgument, &waiter);
}

}  // namespace dosrt
