/*
 * Turns one line of a disc's list into the parts of a listing entry, without shared state. The
 * caller drops skipped lines first, passes LookupName's result to PadFileName, and gives
 * LineDescription the whole line again. Positions count from 1, and 0 from Pos means not found.
 */
#include "discfeed/list_line.h"

#include <algorithm>
#include <string>

#include "text/text_helpers.h"

namespace discfeed {

using dosrt::Copy;
using dosrt::Delete;
using dosrt::Insert;
using dosrt::Pos;
using dosrt::RemoveSpaces;

namespace {

constexpr int kNameColumns = 12;
constexpr int kDescriptionLength = 78;
// The description starts this many characters after the name's point.
constexpr int kAfterPoint = 5;
constexpr int64_t kBlockBytes = 128;
constexpr int64_t kMostBlocks = 0xFFFF;

}  // namespace

bool IsSkippedLine(const ShortString& line) {
  return line.At(1) == ' ' || Pos('>', line) != 0 || line.empty();
}

ShortString LookupName(const ShortString& line) {
  return RemoveSpaces(Copy(line, 1, kNameColumns));
}

ShortString PadFileName(const ShortString& name) {
  if (name.empty()) return "        .   ";
  ShortString padded = name;
  if (Pos('.', padded) == 0) padded.Append('.');
  // Tested before blanks are removed, so "A B     .TXT" keeps its inner blank.
  if (padded.length() == kNameColumns && Pos('.', padded) == 9) return padded;
  padded = RemoveSpaces(padded);
  int point = Pos('.', padded);
  if (point >= 1 && point <= 8) {
    // Pushes the point to column 9: "A.B" has it at 2 and gets 7 blanks.
    padded = Insert(Copy("        ", 1, 9 - point), padded, point);
  }
  while (padded.length() < kNameColumns) padded.Append(' ');
  // A long name part loses extension letters: "LONGNAME1.TXT" becomes "LONGNAME1.TX".
  padded.Truncate(kNameColumns);
  return padded;
}

int DescriptionColumn(const ShortString& argument) {
  if (argument.empty()) return 0;
  int value = 0;
  for (int i = 1; i <= argument.length(); ++i) {
    uint8_t c = argument.At(i);
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps value small, so a long digit string cannot overflow it.
    if (value > ShortString::kMaxLength) return 0;
  }
  return value;
}

ShortString LineDescription(const ShortString& line, int column) {
  int start = column;
  if (start == 0) {
    int point = Pos('.', line);
    if (point >= 1 && point <= kNameColumns) {
      // In "FOO.ZIP Text" the point is at 4, so the start is 9, the "T".
      start = point + kAfterPoint;
    } else {
      int blank = Pos(' ', line);
      start = blank == 0 ? line.length() + 1 : blank + 1;
    }
  }
  // The cut comes before blanks are removed, so three leading blanks leave at most 75 characters.
  ShortString description = Copy(line, start, kDescriptionLength);
  int blanks = 0;
  while (description.At(blanks + 1) == ' ') ++blanks;
  return Delete(description, 1, blanks);
}

uint16_t SizeInBlocks(int64_t size) {
  const int64_t blocks = size / kBlockBytes + (size > 0 ? 1 : 0);
  // The cap must precede the narrowing: 8 MiB gives 65537 blocks, which would wrap to 1.
  return static_cast<uint16_t>(std::min(blocks, kMostBlocks));
}

}  // namespace discfeed
