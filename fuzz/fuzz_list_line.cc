// The import of one list line: which lines count, the looked-up name, the
// padded 8.3 name, the description and the size in blocks, on any line and
// any column. Each result keeps the shape its contract gives it.
#include <cstdint>
#include <string>

#include "discfeed/list_line.h"
#include "fuzz/fuzz_check.h"
#include "text/short_string.h"

namespace discfeed {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the column (0 and over 255 included), the rest is
  // the line as the text reader gives it: at most 255 bytes.
  const int column = data[0] == 0xFF ? 300 : data[0];
  const ShortString line(
      std::string_view(reinterpret_cast<const char*>(data + 1),
                       size - 1 < 255 ? size - 1 : 255));

  const bool skipped = IsSkippedLine(line);
  FUZZ_CHECK(skipped == (line.empty() || line.At(1) == ' ' ||
                         line.view().find('>') != std::string_view::npos));

  const ShortString name = LookupName(line);
  FUZZ_CHECK(name.length() <= 12);
  FUZZ_CHECK(name.view().find(' ') == std::string_view::npos);

  // The padded name is 12 characters, and padding it again changes nothing.
  const ShortString padded = PadFileName(name);
  FUZZ_CHECK(padded.length() == 12);
  FUZZ_CHECK(PadFileName(padded) == padded);
  // A name whose first point stands within its first nine characters: the
  // name part padded to eight, then the point and the rest, padded or cut
  // to twelve in all.
  const std::string_view n = name.view();
  const size_t dot = n.find('.');
  if (dot != std::string_view::npos && dot <= 8) {
    std::string want(n.substr(0, dot));
    want.resize(8, ' ');
    want += n.substr(dot);
    want.resize(12, ' ');
    FUZZ_CHECK(padded.view() == want);
  }
  // Any text at all may be padded, a long one with blanks inside too. At
  // 255 characters the point it appends is lost to the cut, so only a
  // shorter one pads to a name that padding again keeps.
  const ShortString any_padded = PadFileName(line);
  FUZZ_CHECK(any_padded.length() == 12);
  if (line.length() < ShortString::kMaxLength) {
    FUZZ_CHECK(PadFileName(any_padded) == any_padded);
  }
  if (line.empty()) FUZZ_CHECK(any_padded.view() == "        .   ");

  for (int c : {column, 0}) {
    const ShortString description = LineDescription(line, c);
    FUZZ_CHECK(description.length() <= 78);
    FUZZ_CHECK(description.empty() || description.At(1) != ' ');
    // The description is a piece of the line.
    FUZZ_CHECK(line.view().find(description.view()) != std::string_view::npos);
  }

  if (size >= 9) {
    int64_t bytes = 0;
    for (int i = 0; i < 8; ++i) bytes = bytes << 8 | data[1 + i];
    if (bytes >= 0) {
      uint16_t blocks = SizeInBlocks(bytes);
      uint64_t want = static_cast<uint64_t>(bytes) / 128 + (bytes > 0 ? 1 : 0);
      // The most the field holds, from 8 MiB on.
      FUZZ_CHECK(blocks == (want > 0xFFFF ? 0xFFFF : want));
    }
  }
  return 0;
}

}  // namespace discfeed
