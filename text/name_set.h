// NameSet: a set of short byte strings (names and paths of up to 255 bytes)
// kept compactly, for the sets a tool builds over a whole board or a whole
// listing: the strings in a ByteArena, found through an open-addressing
// table of their places in it. A string costs its own bytes, one length
// byte and about 8 bytes of table; nothing is allocated per string.
#ifndef TEXT_NAME_SET_H_
#define TEXT_NAME_SET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_arena.h"

namespace dosrt {

// A 64-bit hash of the bytes, every bit of it depending on every byte.
uint64_t NameHash(std::string_view bytes);

class NameSet {
 public:
  // Adds `name`, cut to 255 bytes; false when it was there already.
  bool Insert(std::string_view name);
  // True when `name`, cut to 255 bytes, is in the set.
  bool Contains(std::string_view name) const;
  size_t size() const { return size_; }
  // Empties the set; the memory of a large one is given back.
  void Clear();

 private:
  static constexpr uint32_t kEmpty = 0;  // a slot holds a place plus one
  static constexpr size_t kFirstSlots = 16;

  // The slot that holds `name`, or the empty slot where it would go.
  size_t SlotOf(std::string_view name, uint64_t hash) const;
  std::string_view At(uint32_t place) const;
  void Grow();

  ByteArena bytes_;              // each name: its length byte, its bytes
  std::vector<uint32_t> slots_;  // a name's place in bytes_ plus one
  size_t size_ = 0;
};

}  // namespace dosrt

#endif  // TEXT_NAME_SET_H_
