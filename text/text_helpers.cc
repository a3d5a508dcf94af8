#include "text/text_helpers.h"

namespace dosrt {

ShortString UpperString(const ShortString& s) {
  ShortString result;
  for (char c : s.view()) result.Append(UpCase(static_cast<uint8_t>(c)));
  return result;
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
  ShortString result;
  for (char c : s.view()) {
    if (c != ' ') result.Append(static_cast<uint8_t>(c));
  }
  return result;
}

}  // namespace dosrt
