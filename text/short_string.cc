/*
 * Builds, cuts, searches and converts length-counted texts. The constructor and Append enforce the
 * 255-byte limit, and the other operations build their results through them, so they need no limit
 * check of their own. Positions count from 1 and become 0-based only where a string_view is
 * indexed.
 */
#include "text/short_string.h"

#include <algorithm>

namespace dosrt {

ShortString::ShortString(std::string_view text) {
  // The minimum is taken before narrowing; a 256-byte text would otherwise wrap to length 0.
  length_ = static_cast<uint8_t>(std::min<size_t>(text.size(), kMaxLength));
  if (length_ > 0) std::memcpy(chars_, text.data(), length_);
}

void ShortString::Append(std::string_view text) {
  size_t room = kMaxLength - length_;
  size_t n = std::min(room, text.size());
  if (n > 0) std::memcpy(chars_ + length_, text.data(), n);
  length_ = static_cast<uint8_t>(length_ + n);
}

ShortString operator+(const ShortString& a, const ShortString& b) {
  ShortString result = a;
  result.Append(b.view());
  return result;
}

ShortString Copy(const ShortString& s, int index, int count) {
  if (index < 1) index = 1;
  if (index > s.length() || count <= 0) return {};
  // From position 4 of a 5-character text, 5 - 4 + 1 = 2 characters remain.
  int n = std::min(count, s.length() - index + 1);
  return ShortString(s.view().substr(index - 1, n));
}

int Pos(const ShortString& t, const ShortString& s) {
  // find would report an empty `t` at index 0, which would come out as position 1.
  if (t.empty()) return 0;
  size_t at = s.view().find(t.view());
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

ShortString Delete(const ShortString& s, int index, int count) {
  if (index < 1 || index > s.length() || count <= 0) return s;
  int n = std::min(count, s.length() - index + 1);
  ShortString result(s.view().substr(0, index - 1));
  // For "abcdef", index 3, count 2, this adds "ef" to "ab". The start is at most the length, where
  // substr gives an empty view.
  result.Append(s.view().substr(index - 1 + n));
  return result;
}

ShortString Insert(const ShortString& t, const ShortString& s, int index) {
  if (index < 1) index = 1;
  if (index > s.length()) return s + t;
  ShortString result(s.view().substr(0, index - 1));
  result.Append(t.view());
  // The tail of `s` goes in last, so it is the first to be lost past 255.
  result.Append(s.view().substr(index - 1));
  return result;
}

ShortString CharToString(uint8_t c) {
  char one = static_cast<char>(c);
  return ShortString(std::string_view(&one, 1));
}

namespace short_string_internal {
namespace {

constexpr uint8_t UpCaseOf(int c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x84:
      return 0x8E;
    case 0x81:
      return 0x9A;
    case 0x94:
      return 0x99;
    case 0x86:
      return 0x8F;
    case 0x91:
      return 0x92;
    case 0x82:
      return 0x90;
    case 0xA4:
      return 0xA5;
    case 0x87:
      return 0x80;
    default:
      return static_cast<uint8_t>(c);
  }
}

constexpr std::array<uint8_t, 256> MakeUpCaseTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = UpCaseOf(c);
  return table;
}

}  // namespace

// The header's extern declaration gives this constant external linkage, which the inline UpCase
// needs. It is computed at compile time, so it is ready before any dynamic initializer runs.
constexpr std::array<uint8_t, 256> kUpCase = MakeUpCaseTable();

}  // namespace short_string_internal

ShortString NumberToText(int64_t value, int width) {
  const std::string digits = std::to_string(value);
  ShortString text;
  // No text is longer than 255 characters, so neither is the padding.
  for (int pad = std::min(width, ShortString::kMaxLength) -
                 static_cast<int>(digits.size());
       pad > 0; --pad) {
    text.Append(' ');
  }
  // The digits always fit after the padding: -42 at width 5 gets two blanks, and a width of 300
  // pads to 255 in all.
  text.Append(digits);
  return text;
}

namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ParsedNumber Refused(int status) { return ParsedNumber{0, status}; }

}  // namespace

ParsedNumber TextToNumber(const ShortString& s) {
  // One past the last position, and also the status when the text ends too early.
  const int end = s.length() + 1;
  int i = 1;
  while (i < end && s.At(i) == ' ') ++i;
  bool negative = false;
  if (i < end && (s.At(i) == '+' || s.At(i) == '-')) {
    negative = s.At(i) == '-';
    ++i;
  }
  bool hex = false;
  if (i < end && s.At(i) == '$') {
    hex = true;
    ++i;
  }
  // Catches an empty or blank text and a lone sign or '$': "-" gives status 2.
  if (i == end) return Refused(end);
  int64_t magnitude = 0;
  for (; i < end; ++i) {
    uint8_t c = s.At(i);
    if (hex) {
      int d = HexDigit(c);
      if (d < 0) return Refused(i);
      magnitude = magnitude * 16 + d;
      // Checking after each digit keeps the 64-bit magnitude from overflowing, however long the
      // text.
      if (magnitude > 0xFFFFFFFFLL) return Refused(i);
    } else {
      if (c < '0' || c > '9') return Refused(i);
      magnitude = magnitude * 10 + (c - '0');
      // The negative limit is one higher, so -2147483648 is accepted.
      if (magnitude > (negative ? 2147483648LL : 2147483647LL)) {
        return Refused(i);
      }
    }
  }
  int64_t signed_value = negative ? -magnitude : magnitude;
  // "70000" gives 4464 and "$FFFF" gives -1, both with status 0.
  return ParsedNumber{
      static_cast<int16_t>(static_cast<uint16_t>(signed_value & 0xFFFF)), 0};
}

}  // namespace dosrt
