#include "text/text_helpers.h"

namespace dosrt {

ShortString UpperString(const ShortString& s) {
  ShortString result = s;
  for (int i = 1; i <= result.length(); ++i) result.Set(i, UpCase(s.At(i)));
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
  for (int i = 1; i <= s.length(); ++i) {
    if (s.At(i) != ' ') result.Append(s.At(i));
  }
  return result;
}

}  // namespace dosrt
