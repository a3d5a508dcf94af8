/*
 * Serves requests from the last block and opens a new one when the rest is too small, numbering
 * each piece by block and offset.
 */
#include "text/byte_arena.h"

#include <cstring>

namespace dosrt {

char* ByteArena::Allocate(size_t count, uint32_t* place) {
  if (used_ + count > kBlockBytes) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    used_ = 0;
  }
  *place = static_cast<uint32_t>(((blocks_.size() - 1) << kBlockBits) | used_);
  char* at = blocks_.back().get() + used_;
  used_ += count;
  return at;
}

uint32_t ByteArena::AddShort(std::string_view text) {
  text = text.substr(0, 255);
  uint32_t place;
  char* at = Allocate(text.size() + 1, &place);
  at[0] = static_cast<char>(text.size());
  if (!text.empty()) std::memcpy(at + 1, text.data(), text.size());
  return place;
}

void ByteArena::Clear() {
  if (blocks_.size() > 1) {
    blocks_.resize(1);
    blocks_.shrink_to_fit();
  }
  // With no block, used_ must read as full, so that the next Allocate makes one.
  used_ = blocks_.empty() ? kBlockBytes : 0;
}

}  // namespace dosrt
