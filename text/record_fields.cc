/*
 * Reads and writes strings and 16-bit numbers in place in a record's bytes. The calls taking a
 * RecordField pass its offset and capacity to the plain-offset calls, and numbers all go through
 * GetWord or SetWord. Offsets index the span directly, so the record must hold the whole field.
 */
#include "text/record_fields.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace dosrt {

ShortString GetStringField(std::span<const uint8_t> record, int offset,
                           int capacity) {
  // With capacity 12, a length byte of 200 gives 12, so the copy stops at the field's end.
  int length = std::min<int>(record[offset], capacity);
  return ShortString(std::string_view(
      reinterpret_cast<const char*>(record.data() + offset + 1), length));
}

void SetStringField(std::span<uint8_t> record, int offset, int capacity,
                    const ShortString& value) {
  int length = std::min(value.length(), capacity);
  record[offset] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(record.data() + offset + 1, value.data(), length);
}

uint16_t GetWord(std::span<const uint8_t> record, int offset) {
  // Low byte first: 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}

void SetWord(std::span<uint8_t> record, int offset, uint16_t value) {
  record[offset] = static_cast<uint8_t>(value & 0xFF);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

int16_t GetInteger(std::span<const uint8_t> record, int offset) {
  return static_cast<int16_t>(GetWord(record, offset));
}

void SetInteger(std::span<uint8_t> record, int offset, int16_t value) {
  SetWord(record, offset, static_cast<uint16_t>(value));
}

ShortString GetString(std::span<const uint8_t> record,
                      const RecordField& field) {
  return GetStringField(record, field.offset, field.capacity);
}

void SetString(std::span<uint8_t> record, const RecordField& field,
               const ShortString& value) {
  SetStringField(record, field.offset, field.capacity, value);
}

int32_t GetNumber(std::span<const uint8_t> record, const RecordField& field) {
  // The kind decides the sign: bytes FF FF give -1 for kInteger, otherwise 65535.
  return field.kind == FieldKind::kInteger ? GetInteger(record, field.offset)
                                           : GetWord(record, field.offset);
}

void SetNumber(std::span<uint8_t> record, const RecordField& field,
               int32_t value) {
  // The kind doesn't matter here, as -1 and 65535 both store FF FF.
  SetWord(record, field.offset, static_cast<uint16_t>(value));
}

}  // namespace dosrt
