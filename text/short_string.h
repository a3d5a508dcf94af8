// ShortString: the 8-bit text value every tool works with, 0 to 255 bytes of
// code page 437 text, and the text operations on it. Positions count from 1;
// every operation whose result would pass 255 characters keeps the first 255.
#ifndef TEXT_SHORT_STRING_H_
#define TEXT_SHORT_STRING_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dosrt {

class ShortString {
 public:
  static constexpr int kMaxLength = 255;

  ShortString() = default;
  // Copies only the bytes of the value, not the whole capacity.
  ShortString(const ShortString& other) : length_(other.length_) {
    std::memcpy(chars_, other.chars_, length_);
  }
  ShortString& operator=(const ShortString& other) {
    length_ = other.length_;
    std::memmove(chars_, other.chars_, length_);
    return *this;
  }
  // Takes the first 255 bytes of `text`.
  ShortString(std::string_view text);  // NOLINT: texts convert freely.
  ShortString(const char* text) : ShortString(std::string_view(text)) {}

  int length() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::string_view view() const { return {chars_, length_}; }
  std::string str() const { return std::string(view()); }
  const char* data() const { return chars_; }
  operator std::string_view() const { return view(); }  // NOLINT

  // The byte at position `pos` (1-based); 0 when `pos` is outside the text.
  uint8_t At(int pos) const {
    return pos >= 1 && pos <= length_ ? static_cast<uint8_t>(chars_[pos - 1])
                                      : 0;
  }
  // Replaces the byte at `pos` (1-based); a position outside the text is
  // ignored.
  void Set(int pos, uint8_t c) {
    if (pos >= 1 && pos <= length_) chars_[pos - 1] = static_cast<char>(c);
  }
  // Appends `c`; nothing happens when the text already holds 255 bytes.
  void Append(uint8_t c) {
    if (length_ < kMaxLength) chars_[length_++] = static_cast<char>(c);
  }
  // Appends `text`, keeping the first 255 bytes of the whole.
  void Append(std::string_view text);
  // Cuts the text to its first `n` bytes (no change when it is shorter).
  void Truncate(int n) {
    if (n >= 0 && n < length_) length_ = static_cast<uint8_t>(n);
  }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }

 private:
  uint8_t length_ = 0;
  char chars_[kMaxLength];  // only the first length_ bytes are the value
};

// Concatenation, cut to 255.
ShortString operator+(const ShortString& a, const ShortString& b);

// copy(s, i, n): up to `n` characters of `s` from position `i` on; empty
// when `i` is beyond the end; a position below 1 counts as 1.
ShortString Copy(const ShortString& s, int index, int count);
// pos(t, s): the position of the first `t` in `s`; 0 when absent or `t` is
// empty.
int Pos(const ShortString& t, const ShortString& s);
// The same for a one-character `t`.
inline int Pos(char c, const ShortString& s) {
  const size_t at = s.view().find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}
// delete(s, i, n): `s` without up to `n` characters from position `i`; `s`
// unchanged when `i` is below 1 or beyond its end.
ShortString Delete(const ShortString& s, int index, int count);
// insert(t, s, i): `s` with `t` placed before position `i`; appended when `i`
// is beyond the end; a position below 1 counts as 1; cut to 255.
ShortString Insert(const ShortString& t, const ShortString& s, int index);
// The one-character text holding `c`.
ShortString CharToString(uint8_t c);
namespace short_string_internal {
extern const std::array<uint8_t, 256> kUpCase;
}  // namespace short_string_internal

// 'a'..'z' and the eight code page 437 small letters with capitals become
// those capitals; every other byte is returned unchanged.
inline uint8_t UpCase(uint8_t c) { return short_string_internal::kUpCase[c]; }
// Decimal digits with a leading '-' for negatives, blanks put in front until
// the text is `width` long.
ShortString NumberToText(int64_t value, int width = 0);

// The outcome of text to number: `status` 0 when the whole text was taken,
// else the position of the first character not accepted (length + 1 when
// the text ended where a digit was needed); `value` is 0 unless status is 0.
struct ParsedNumber {
  int16_t value = 0;
  int status = 0;
};
// Text to number: leading blanks, an optional sign, then decimal digits or
// '$' and hexadecimal digits; the value's low 16 bits as a signed number. A
// decimal value outside the signed 32-bit range, or a hexadecimal one over
// 32 bits, is refused at the digit that overflows.
ParsedNumber TextToNumber(const ShortString& s);

}  // namespace dosrt

#endif  // TEXT_SHORT_STRING_H_
