// The listing names areajoin gives disc areas: "@FILES" and a number, cut
// from the right just enough for every digit to fit the 8 characters of a
// ListName ("@FILES99", "@FILE100", "@FIL1000", "@1234567"), and the set
// of numbers a board and its data directory use already. The last number
// that fits is 9,999,999.
#ifndef AREAJOIN_LIST_NUMBERS_H_
#define AREAJOIN_LIST_NUMBERS_H_

#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace areajoin {

using dosrt::ShortString;

constexpr int kLastListNumber = 9999999;

// The disc listing name of number `n` (1 to kLastListNumber).
ShortString DiscListName(int n);
// The number whose DiscListName, without its mark, is `bare` in upper case
// ("FILES12" gives 12, "FIL1000" 1000); 0 for any other name ("FILES012",
// "FILE12", "UPLOADS").
int DiscListNumber(std::string_view bare);

// Which numbers are taken, in one bit each.
class ListNumbers {
 public:
  ListNumbers() : used_(kLastListNumber + 1) {}
  // Marks the number that `bare` (upper case, without the mark) is, if any.
  void MarkName(std::string_view bare) { used_[DiscListNumber(bare)] = true; }
  // The first number from `*n` on that is not taken, marked taken now, in
  // `*n`; false, with `*n` past the last, when none is left.
  bool TakeNext(int* n);

 private:
  std::vector<bool> used_;  // [0] stands for the names that are no number
};

}  // namespace areajoin

#endif  // AREAJOIN_LIST_NUMBERS_H_
