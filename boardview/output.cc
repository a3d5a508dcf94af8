/*
 * Gathers standard output in memory for large writes, sends messages to standard error, and turns
 * code page 437 bytes into UTF-8. Put only writes once enough is held, so a run must end with
 * Flush; NotRead flushes first, so that output precedes its message.
 */
#include "boardview/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/screen.h"
#include "text/dos_names.h"
#include "text/text_helpers.h"

namespace dosrt {
namespace {

// How much output is held before it is written out.
constexpr size_t kOutputHeld = 64 * 1024;

}  // namespace

void Output::Put(std::string_view text) {
  held_ += text;
  // Tested after the append, so a text is never split and the buffer may pass the limit by one
  // text's length.
  if (held_.size() >= kOutputHeld) Flush();
}

void Output::Flush() {
  // An empty buffer passes, 0 bytes written of 0; fflush brings out errors stdio's own buffer
  // would delay.
  if (std::fwrite(held_.data(), 1, held_.size(), stdout) != held_.size() ||
      std::fflush(stdout) != 0) {
    Say(std::string("cannot write: ") + std::strerror(errno));
    std::exit(kNotRead);
  }
  held_.clear();
}

void NotRead(Output* out, const std::string& name, const std::string& reason) {
  out->Flush();
  // Each as a C string: a name from a board record ends at a NUL, as it
  // does when it is opened.
  Say(std::string(name.c_str()) + ": " + reason.c_str());
  std::exit(kNotRead);
}

int ListingsStatus(int64_t unreadable, const char* output) {
  if (unreadable == 0) return kShown;
  Say(Plural(unreadable, "listing", "listings") + " could not be read; the " +
      output + " tells");
  return kNotRead;
}

void Say(std::string_view text) {
  std::string line = "boardview: ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AppendGlyphs(std::string_view text, std::string* out) {
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    // Control bytes and 0x7F become glyphs here, where BoardText writes carets.
    if (c >= 0x20 && c < 0x7F) {
      *out += ch;
    } else {
      *out += Cp437Glyph(c);
    }
  }
}

std::string BoardText(std::string_view text) {
  std::string shown;
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (IsControlChar(c)) {
      AppendCaret(c, &shown);
    } else if (c >= 0x80) {
      shown += Cp437Glyph(c);
    } else {
      shown += ch;
    }
  }
  return shown;
}

int Utf8Columns(std::string_view text) {
  int columns = 0;
  for (char c : text) {
    // Counting lead bytes only, "é" (0xC3 0xA9) is one column.
    if (!IsUtf8Continuation(c)) ++columns;
  }
  return columns;
}

}  // namespace dosrt
