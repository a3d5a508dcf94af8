/*
 * Builds the JSON text for strings, board records and listing entries. The record forms walk a
 * table of fields, which supplies each key and says whether the value is text or a number; text
 * values pass through Json for quoting and escapes.
 */
#include "boardview/json.h"

#include <cstdio>
#include <span>

#include "boardview/output.h"
#include "runtime/screen.h"
#include "text/dos_names.h"

namespace dosrt {
namespace {

// A field's member of a JSON object, with its ", " before it.
std::string FieldJson(std::span<const uint8_t> record,
                      const RecordField& field) {
  const std::string value = field.kind == FieldKind::kString
                                ? Json(GetString(record, field))
                                : std::to_string(GetNumber(record, field));
  return ", \"" + std::string(field.key) + "\": " + value;
}

}  // namespace

std::string Json(std::string_view text, bool cp437) {
  std::string result = "\"";
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += ch;
    } else if (IsControlChar(c)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      result += escape;
    } else if (c >= 0x80 && cp437) {
      result += Cp437Glyph(c);
    } else {
      // Without `cp437`, bytes from 0x80 up pass unchanged, so the caller's text must already be
      // UTF-8.
      result += ch;
    }
  }
  return result + "\"";
}

// Leaves the braces to the caller, which can then add members of its own.
std::string BoardMembers(int64_t k, const BoardRecord& board,
                         const ShortString& data_dir) {
  std::string json = "\"number\": " + std::to_string(k);
  for (const RecordField& field : kBoardFields) json += FieldJson(board, field);
  return json + ", \"disc_area\": " +
         (IsDiscMark(ListName(board)) ? "true" : "false") +
         ", \"listing_file\": " + Json(ListingFileName(board, data_dir));
}

std::string EntryJson(int64_t k, const ListingRecord& entry) {
  std::string json = "{\"number\": " + std::to_string(k);
  for (const RecordField& field : kListingFields) {
    json += FieldJson(entry, field);
  }
  return json + "}";
}

}  // namespace dosrt
