/*
 * Brings names into forms that can be compared byte by byte. An entry's name goes through
 * EntryKey83, which refuses what is not 8.3, while a name looked up goes through LookupKey83,
 * which cuts it to fit; KeyMatches then compares the two 11-byte keys. Upper case comes from
 * UpCase throughout, so the functions agree on which letters are equal.
 */
#include "text/dos_names.h"

#include <cstdint>

#include "text/short_string.h"

namespace dosrt {
namespace {

// A byte that may stand in an 8.3 name on a disc.
bool Is83Char(uint8_t c) {
  switch (c) {
    case '"':
    case '*':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '|':
    // Callers split at the first point, so one met here is a second point, and the name is not
    // 8.3.
    case '.':
      return false;
    default:
      // Blanks and control bytes below them fail, but 0x7F and higher pass, which is why
      // IsDosNamePart tests for control characters as well.
      return c > 0x20;
  }
}

// One field of a looked-up name: cut to `width`, '*' filling the rest with
// '?' when wildcards count, blank-padded, upper case.
std::string LookupField(std::string_view field, size_t width, bool wildcards) {
  std::string result;
  for (char c : field) {
    if (result.size() == width) break;
    if (wildcards && c == '*') {
      result.resize(width, '?');
      break;
    }
    result += static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  }
  result.resize(width, ' ');
  return result;
}

}  // namespace

std::string_view CutFileName(std::string_view name) {
  // The result is a view into the caller's bytes, which must outlive it.
  name = name.substr(0, name.find('\0'));
  return name.substr(0, kMaxFileName);
}

size_t DirectoryPartLength(std::string_view name) {
  size_t length = name.size();
  while (length > 0 && !IsSeparator(name[length - 1])) --length;
  return length;
}

std::string UpperName(std::string_view name) {
  std::string result(name);
  for (char& c : result) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return result;
}

std::string NewFileName(std::string_view name) {
  const std::string upper = UpperName(name);
  const size_t dot = upper.find('.');
  std::string_view base = std::string_view(upper).substr(0, dot);
  std::string_view ext = dot == std::string::npos
                             ? std::string_view()
                             : std::string_view(upper).substr(dot + 1);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  while (!ext.empty() && ext.back() == ' ') ext.remove_suffix(1);
  std::string result(base);
  if (dot != std::string::npos) (result += '.') += ext;
  // Only an 8.3 name is one DOS pads; any other keeps its blanks.
  return EntryKey83(result).empty() ? upper : result;
}

bool EndsInAnyCase(std::string_view name, std::string_view ending) {
  // Must come before the subtraction, which would wrap around for a name shorter than the ending.
  if (name.size() < ending.size()) return false;
  const size_t from = name.size() - ending.size();
  for (size_t i = 0; i < ending.size(); ++i) {
    if (UpCase(static_cast<uint8_t>(name[from + i])) !=
        UpCase(static_cast<uint8_t>(ending[i]))) {
      return false;
    }
  }
  return true;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("?*") != std::string_view::npos;
}

// Only bytes are judged, not lengths or the number of points, so "..", "A.B.C" and long names
// pass.
bool IsDosNamePart(std::string_view part) {
  for (char c : part) {
    const auto byte = static_cast<uint8_t>(c);
    // The bytes of an 8.3 name, and the point between its fields.
    if (byte != '.' && (!Is83Char(byte) || IsControlChar(byte))) return false;
  }
  return true;
}

// The name must already be in upper case, as nothing is converted here. "AB.C" gives "AB      C
// "; "AB." is refused, because a point needs an extension of one to three bytes after it.
std::string EntryKey83(std::string_view upper_name) {
  size_t dot = upper_name.find('.');
  std::string_view base = upper_name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos
                             ? std::string_view()
                             : upper_name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return {};
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) {
    return {};
  }
  for (char c : base) {
    if (!Is83Char(static_cast<uint8_t>(c))) return {};
  }
  for (char c : ext) {
    if (!Is83Char(static_cast<uint8_t>(c))) return {};
  }
  std::string key(base);
  key.resize(8, ' ');
  key += ext;
  key.resize(11, ' ');
  return key;
}

// Unlike EntryKey83 this never refuses a name: "LONGFILENAME.TXT" gives "LONGFILETXT", and
// "README" and "README." give the same key.
std::string LookupKey83(std::string_view name, bool wildcards) {
  size_t dot = name.find('.');
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return LookupField(name.substr(0, dot), 8, wildcards) +
         LookupField(ext, 3, wildcards);
}

bool KeyMatches(std::string_view pattern, std::string_view key) {
  // An entry without an 8.3 key has an empty one, so this keeps it from matching an 11-byte
  // pattern.
  if (pattern.size() != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    // '?' also matches the padding blanks, so "A*" finds an entry named just "A".
    if (pattern[i] != '?' && pattern[i] != key[i]) return false;
  }
  return true;
}

bool NameBefore(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    uint8_t upper_a = UpCase(static_cast<uint8_t>(a[i]));
    uint8_t upper_b = UpCase(static_cast<uint8_t>(b[i]));
    if (upper_a != upper_b) return upper_a < upper_b;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only when the names differ at most in case; comparing the raw bytes keeps the order
  // definite, with "README" before "readme".
  return a < b;
}

}  // namespace dosrt
