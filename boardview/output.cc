#include "boardview/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/screen.h"

namespace dosrt {
namespace {

// How much output is held before it is written out.
constexpr size_t kOutputHeld = 64 * 1024;

}  // namespace

void Output::Put(std::string_view text) {
  held_ += text;
  if (held_.size() >= kOutputHeld) Flush();
}

void Output::Flush() {
  if (std::fwrite(held_.data(), 1, held_.size(), stdout) != held_.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "boardview: cannot write: %s\n", std::strerror(errno));
    std::exit(kNotRead);
  }
  held_.clear();
}

void NotRead(Output* out, const std::string& name, const std::string& reason) {
  out->Flush();
  std::fprintf(stderr, "boardview: %s: %s\n", name.c_str(), reason.c_str());
  std::exit(kNotRead);
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AppendGlyphs(std::string_view text, std::string* out) {
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (c >= 0x20 && c < 0x7F) {
      *out += ch;
    } else {
      *out += Cp437Glyph(c);
    }
  }
}

}  // namespace dosrt
