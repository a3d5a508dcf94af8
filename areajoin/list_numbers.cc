/*
 * Turns listing numbers into names and back, and hands out free numbers; a name counts as numbered
 * only in the exact spelling DiscListName gives it.
 */
#include "areajoin/list_numbers.h"

#include "text/short_string.h"

namespace areajoin {

ShortString DiscListName(int n) {
  ShortString digits = dosrt::NumberToText(n);
  return "@" + dosrt::Copy("FILES", 1, 7 - digits.length()) + digits;
}

int DiscListNumber(std::string_view bare) {
  size_t first_digit = bare.size();
  while (first_digit > 0 && bare[first_digit - 1] >= '0' &&
         bare[first_digit - 1] <= '9') {
    --first_digit;
  }
  const std::string_view digits = bare.substr(first_digit);
  // Eight or more digits stop here, so 7 - digits.size() below cannot wrap and the result stays a
  // valid index into used_.
  if (digits.empty() || digits.size() > 7 || digits[0] == '0') return 0;
  if (bare.substr(0, first_digit) !=
      std::string_view("FILES").substr(0, 7 - digits.size())) {
    return 0;
  }
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool ListNumbers::TakeNext(int* n) {
  if (*n < 1) *n = 1;
  while (*n <= kLastListNumber && used_[*n]) ++*n;
  if (*n > kLastListNumber) return false;
  used_[*n] = true;
  return true;
}

}  // namespace areajoin
