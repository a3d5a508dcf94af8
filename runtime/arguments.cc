/*
 * Keeps the run's arguments in one shared list that both SetCommandTail forms replace and
 * DropArguments shortens from the front. Since argv is joined before splitting, an argv element "a
 * b" becomes two arguments.
 */
#include "runtime/arguments.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dosrt {

namespace {

std::vector<ShortString> arguments;

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as
// separators.
bool IsTailSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

void SetCommandTail(std::string_view tail) {
  arguments.clear();
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && IsTailSeparator(tail[i])) ++i;
    size_t start = i;
    while (i < tail.size() && !IsTailSeparator(tail[i])) ++i;
    if (i > start) arguments.emplace_back(tail.substr(start, i - start));
  }
}

void SetCommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  SetCommandTail(tail);
}

int ParamCount() { return static_cast<int>(arguments.size()); }

ShortString ParamStr(int n) {
  // Argument 0 is empty too, not the program's name.
  if (n < 1 || n > ParamCount()) return {};
  return arguments[n - 1];
}

void DropArguments(int n) {
  if (n <= 0) return;
  const size_t dropped = std::min(static_cast<size_t>(n), arguments.size());
  arguments.erase(arguments.begin(), arguments.begin() + dropped);
}

bool HelpAsked() {
  return ParamCount() == 1 && (ParamStr(1) == "--help" || ParamStr(1) == "-h");
}

bool VersionAsked() { return ParamCount() == 1 && ParamStr(1) == "--version"; }

}  // namespace dosrt
