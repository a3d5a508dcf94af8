#include "text/name_set.h"

#include <algorithm>
#include <cstring>

namespace dosrt {

uint64_t NameHash(std::string_view bytes) {
  // Eight bytes at a time, each word mixed in by a multiplication, then the
  // whole mixed again so that the low bits, which pick a table's slot,
  // depend on every byte.
  uint64_t hash = 0x9E3779B97F4A7C15ULL ^ bytes.size();
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 31;
  }
  uint64_t tail = 0;
  if (at < bytes.size()) {
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  }
  hash = (hash ^ tail) * 0x94D049BB133111EBULL;
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ULL;
  return hash ^ (hash >> 32);
}

std::string_view NameSet::At(uint32_t place) const {
  return bytes_.ShortAt(place - 1);
}

size_t NameSet::SlotOf(std::string_view name, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (slots_[slot] == kEmpty || At(slots_[slot]) == name) return slot;
  }
}

void NameSet::Grow() {
  std::vector<uint32_t> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, kEmpty);
  for (uint32_t place : old) {
    if (place != kEmpty) slots_[SlotOf(At(place), NameHash(At(place)))] = place;
  }
}

bool NameSet::Insert(std::string_view name) {
  name = name.substr(0, 255);
  // At most half the slots are taken, so every probe ends soon.
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  const size_t slot = SlotOf(name, NameHash(name));
  if (slots_[slot] != kEmpty) return false;
  slots_[slot] = bytes_.AddShort(name) + 1;
  ++size_;
  return true;
}

bool NameSet::Contains(std::string_view name) const {
  if (size_ == 0) return false;
  name = name.substr(0, 255);
  return slots_[SlotOf(name, NameHash(name))] != kEmpty;
}

void NameSet::Clear() {
  // A small table is kept for the next set; a large one is given back.
  constexpr size_t kSlotsKept = 4096;
  bytes_.Clear();
  if (slots_.size() > kSlotsKept) {
    slots_.clear();
    slots_.shrink_to_fit();
  } else {
    std::fill(slots_.begin(), slots_.end(), kEmpty);
  }
  size_ = 0;
}

}  // namespace dosrt
