/*
 * Tests the marks and drives of board records, and brings area paths to one normal form so that
 * they can be compared as plain text.
 */
#include "board/board_record.h"

#include <string>
#include <string_view>
#include <vector>

#include "text/dos_names.h"
#include "text/text_helpers.h"

namespace dosrt {

bool IsDiscMark(const ShortString& list_name) {
  return list_name.At(1) == '@' || list_name.At(1) == '`';
}

bool AreaOnDrive(const ShortString& area_path, uint8_t letter) {
  return !area_path.empty() && UpCase(area_path.At(1)) == UpCase(letter);
}

ShortString AreaPathKey(const ShortString& area_path) {
  std::string_view rest = area_path.view();
  std::string key;
  // The drive is set apart before the path is split, so a ".." cannot take it away.
  if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
    key.assign(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  const bool rooted = !rest.empty() && IsSeparator(rest[0]);
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    while (!rest.empty() && IsSeparator(rest[0])) rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With no part left to take away, ".." is simply dropped: "C:\..\A" gives "C:\A\".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // A path relative to its drive stays distinct from a rooted one: "C:A" gives "C:A\", not
  // "C:\A\".
  if (rooted || parts.empty()) key += '\\';
  for (std::string_view part : parts) {
    key.append(part);
    key += '\\';
  }
  return UpperString(ShortString(key));
}

}  // namespace dosrt
