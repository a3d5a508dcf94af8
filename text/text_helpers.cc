#include "text/text_helpers.h"

#include <string>

#include "text/dos_names.h"

namespace dosrt {

ShortString UpperString(const ShortString& s) {
  char bytes[ShortString::kMaxLength];
  const std::string_view text = s.view();
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[i] = static_cast<char>(UpCase(static_cast<uint8_t>(text[i])));
  }
  return ShortString(std::string_view(bytes, text.size()));
}

ShortString AddBackslash(const ShortString& s) {
  ShortString result = s;
  // For an empty text At(0) gives 0, so nothing is removed.
  if (result.At(result.length()) == '\\') {
    result = Copy(result, 1, result.length() - 1);
  }
  result.Append('\\');
  return result;
}

ShortString RemoveSpaces(const ShortString& s) {
  char bytes[ShortString::kMaxLength];
  size_t n = 0;
  for (char c : s.view()) {
    bytes[n] = c;
    // A blank doesn't advance `n`, so the next byte overwrites it or the final view leaves it out.
    n += c != ' ';
  }
  return ShortString(std::string_view(bytes, n));
}

ShortString Counted(int64_t n, std::string_view one, std::string_view many) {
  return NumberToText(n) + " " + ShortString(n == 1 ? one : many);
}

void AppendCaret(uint8_t c, std::string* out) {
  *out += '^';
  *out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
}

std::string CaretText(std::string_view s) {
  std::string shown;
  for (char c : s) {
    const auto byte = static_cast<uint8_t>(c);
    if (IsControlChar(byte)) {
      AppendCaret(byte, &shown);
    } else {
      shown += c;
    }
  }
  return shown;
}

ShortString CaretControls(const ShortString& s) {
  return ShortString(CaretText(s.view()));
}

bool HoldsControlChar(std::string_view s) {
  for (char c : s) {
    if (IsControlChar(static_cast<uint8_t>(c))) return true;
  }
  return false;
}

}  // namespace dosrt
