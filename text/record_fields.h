// Fields inside fixed-size records: strings of a given capacity (a length
// byte, then that many character bytes), and little-endian 16-bit numbers.
// A kind of record describes its fields as a table of RecordFields, from
// which its accessors, the viewer's columns and keys, and the tests' and
// fuzzers' records are all made.
#ifndef TEXT_RECORD_FIELDS_H_
#define TEXT_RECORD_FIELDS_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "text/short_string.h"

namespace dosrt {

// What a field of a record holds.
enum class FieldKind : uint8_t {
  kString,   // a length byte and `capacity` characters
  kWord,     // 16 bits unsigned
  kInteger,  // 16 bits signed
};

// One field of a record: its name as a table and the warnings show it, its
// key in JSON, where it lies and what it holds. A table shows a `wide` text
// after the other fields.
struct RecordField {
  std::string_view title;
  std::string_view key;
  int offset = 0;
  FieldKind kind = FieldKind::kString;
  int capacity = 0;  // a string's characters; 0 for a number
  bool wide = false;
};

// A string field's value, cut to its capacity (a length byte over it is
// taken as the capacity), and its storing (cut to the capacity; the bytes
// after it are left as they are).
ShortString GetString(std::span<const uint8_t> record,
                      const RecordField& field);
void SetString(std::span<uint8_t> record, const RecordField& field,
               const ShortString& value);
// A number field's value (0 to 65535 for a word, -32768 to 32767 for an
// integer), and its storing (its low 16 bits).
int32_t GetNumber(std::span<const uint8_t> record, const RecordField& field);
void SetNumber(std::span<uint8_t> record, const RecordField& field,
               int32_t value);

// The string field at `offset` of capacity `capacity`. A length byte over
// the capacity is taken as the capacity: nothing outside the field is read.
ShortString GetStringField(std::span<const uint8_t> record, int offset,
                           int capacity);
// Stores `value` cut to `capacity`; the bytes after it are left as they are.
void SetStringField(std::span<uint8_t> record, int offset, int capacity,
                    const ShortString& value);
uint16_t GetWord(std::span<const uint8_t> record, int offset);
void SetWord(std::span<uint8_t> record, int offset, uint16_t value);
int16_t GetInteger(std::span<const uint8_t> record, int offset);
void SetInteger(std::span<uint8_t> record, int offset, int16_t value);

}  // namespace dosrt

#endif  // TEXT_RECORD_FIELDS_H_
