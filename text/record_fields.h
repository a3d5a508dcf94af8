// Fields inside fixed-size records: strings of a given capacity (a length
// byte, then that many character bytes), and little-endian 16- and 32-bit
// numbers.
#ifndef TEXT_RECORD_FIELDS_H_
#define TEXT_RECORD_FIELDS_H_

#include <cstdint>
#include <span>

#include "text/short_string.h"

namespace dosrt {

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
