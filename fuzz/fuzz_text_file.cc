// The text reader on arbitrary bytes. The file is read with TextFile line by
// line and the lines are compared with what the text rules make of the
// bytes, worked out here byte by byte: a line ends at CR (with one LF after
// it), at a lone LF, or before a Ctrl-Z, holds at most 255 bytes (the rest
// of a longer line is skipped), and the text ends at its last byte or at a
// Ctrl-Z. Inputs longer than the reader's buffer cross its refills.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/text_file.h"

namespace dosrt {

namespace {

std::vector<std::string> ExpectedLines(const uint8_t* data, size_t size) {
  constexpr uint8_t kCr = 0x0D, kLf = 0x0A, kCtrlZ = 0x1A;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < size && data[at] != kCtrlZ) {
    std::string line;
    while (at < size && line.size() < 255 && data[at] != kCr &&
           data[at] != kLf && data[at] != kCtrlZ) {
      line += static_cast<char>(data[at++]);
    }
    while (at < size && data[at] != kCtrlZ) {
      uint8_t c = data[at++];
      if (c == kLf) break;
      if (c == kCr) {
        if (at < size && data[at] == kLf) ++at;
        break;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::string file_path;  // the file as this host names it; T:\LIST.BBS

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string directory = ScratchDirectory("text");
  setenv("DOSDRIVE_T", directory.c_str(), 1);
  file_path = directory + "/LIST.BBS";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen(file_path.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, out) == size);
  std::fclose(out);

  const std::vector<std::string> expected = ExpectedLines(data, size);
  TextFile text;
  FUZZ_CHECK(text.TryOpen(ShortString("T:\\LIST.BBS")).ok());
  size_t n = 0;
  while (!text.Eof()) {
    ShortString line = text.ReadLine();
    FUZZ_CHECK(n < expected.size());
    FUZZ_CHECK(line.view() == expected[n]);
    ++n;
  }
  FUZZ_CHECK(n == expected.size());
  FUZZ_CHECK(text.TryClose().ok());
  return 0;
}

}  // namespace dosrt
