// Text to number and the numbers made from text. A text of blanks, a sign
// and decimal digits (or '$' and hexadecimal digits) is read as the C
// library reads it, and must give that value's low 16 bits when it fits
// the range, or be refused; any other text must be refused, with value 0
// and the position of a character of the text (or one past its end). The
// description column of discfeed's sixth argument is 1 to 255 for digits
// alone and 0 otherwise; a number written as text reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "discfeed/list_line.h"
#include "fuzz/fuzz_check.h"
#include "text/short_string.h"

namespace dosrt {

namespace {

bool AllOf(const std::string& s, size_t from, const char* set) {
  return from < s.size() && s.find_first_not_of(set, from) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data),
                         size < 255 ? size : 255);
  const ShortString s(text);
  const ParsedNumber parsed = TextToNumber(s);

  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) at = text.size();
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  const bool hex = at < text.size() && text[at] == '$';
  const size_t digits = hex ? at + 1 : at;
  const bool well_formed =
      AllOf(text, digits, hex ? "0123456789abcdefABCDEF" : "0123456789");
  bool fits = false;
  int64_t value = 0;
  if (well_formed) {
    // At most 10 decimal or 8 hexadecimal digits after leading zeros can
    // fit; longer ones are out of range whatever strtoull says.
    size_t first = text.find_first_not_of('0', digits);
    size_t length = first == std::string::npos ? 0 : text.size() - first;
    if (length <= (hex ? 8u : 10u)) {
      uint64_t magnitude =
          std::strtoull(text.c_str() + digits, nullptr, hex ? 16 : 10);
      fits = hex ? magnitude <= 0xFFFFFFFFull
                 : magnitude <= (negative ? 2147483648ull : 2147483647ull);
      value = negative ? -static_cast<int64_t>(magnitude)
                       : static_cast<int64_t>(magnitude);
    }
  }
  if (fits) {
    FUZZ_CHECK(parsed.status == 0);
    FUZZ_CHECK(parsed.value ==
               static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)));
  } else {
    FUZZ_CHECK(parsed.status >= 1 && parsed.status <= s.length() + 1);
    FUZZ_CHECK(parsed.value == 0);
  }

  // Argument 6 of discfeed.
  const int column = discfeed::DescriptionColumn(s);
  const bool only_digits = AllOf(text, 0, "0123456789");
  long wanted = 0;
  if (only_digits) {
    size_t first = text.find_first_not_of('0');
    bool short_enough = first == std::string::npos || text.size() - first <= 3;
    long n = short_enough ? std::strtol(text.c_str(), nullptr, 10) : 0;
    wanted = n >= 1 && n <= 255 ? n : 0;
  }
  FUZZ_CHECK(column == wanted);

  // A number of the input's first bytes, written and read back.
  if (size >= 3) {
    int16_t n = static_cast<int16_t>(data[0] | data[1] << 8);
    int width = data[2] % 12;
    ShortString written = NumberToText(n, width);
    FUZZ_CHECK(written.length() >= width);
    ParsedNumber back = TextToNumber(written);
    FUZZ_CHECK(back.status == 0 && back.value == n);
  }
  return 0;
}

}  // namespace dosrt
