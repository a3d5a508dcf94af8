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
    n += c != ' ';
  }
  return ShortString(std::string_view(bytes, n));
}

ShortString Counted(int64_t n, std::string_view one, std::string_view many) {
  return NumberToText(n) + " " + ShortString(n == 1 ? one : many);
}

ShortString CaretControls(const ShortString& s) {
  std::string shown;
  for (char c : s.view()) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControlChar(byte)) {
      shown += '^';
      shown += byte == 0x7F ? '?' : static_cast<char>(byte + 0x40);
    } else {
      shown += c;
    }
  }
  return ShortString(shown);
}

}  // namespace dosrt
