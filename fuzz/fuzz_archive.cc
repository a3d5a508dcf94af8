// The archive reader on arbitrary bytes. The bytes are an archive file on a
// drive of their own, searched for its description through the host layer
// as the tools search one; whatever it holds, the search ends with an
// outcome, reads of a host file never fail, and a description taken is one
// that the text rules could give: 1 to 78 bytes, beginning with a letter or
// digit, without control bytes, drawing bytes, a blank at its end, two
// blanks together or three of one sign in a row. The text rules are then
// held to the same on the bytes themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/archive_description.h"
#include "fuzz/fuzz_check.h"

namespace dosrt {

namespace {

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

void CheckText(std::string_view text) {
  FUZZ_CHECK(text.size() <= kArchiveTextLength);
  if (text.empty()) return;
  const auto first = static_cast<unsigned char>(text.front());
  FUZZ_CHECK(IsAsciiLetterOrDigit(first) || (first >= 0x80 && first <= 0xA5));
  FUZZ_CHECK(text.back() != ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    FUZZ_CHECK(!(c >= 0xB0 && c <= 0xDF) && c != 0xF9 && c != 0xFA &&
               c != 0xFE);
    if (i >= 1 && c == ' ') FUZZ_CHECK(text[i - 1] != ' ');
    if (i >= 2 && !IsAsciiLetterOrDigit(c)) {
      FUZZ_CHECK(!(text[i - 1] == text[i] && text[i - 2] == text[i]));
    }
  }
}

std::string file_path;  // the archive as this host names it; A:\TEST.ZIP

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string directory = ScratchDirectory("archive");
  setenv("DOSDRIVE_A", directory.c_str(), 1);
  file_path = directory + "/TEST.ZIP";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen(file_path.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, out) == size);
  std::fclose(out);

  const ArchiveDescription found = ReadArchiveDescription("A:\\TEST.ZIP");
  FUZZ_CHECK(found.outcome != ArchiveOutcome::kReadFailed);
  if (found.outcome == ArchiveOutcome::kTaken) {
    FUZZ_CHECK(!found.text.empty());
    CheckText(found.text);
  } else {
    FUZZ_CHECK(found.text.empty());
  }
  CheckText(DescriptionText(
      std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}

}  // namespace dosrt
