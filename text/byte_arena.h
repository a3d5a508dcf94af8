// ByteArena: short strings of bytes kept in blocks of 64 KiB that never
// move. A string added is found again by the number Allocate gave for it,
// and growing copies nothing that is there, so a million names cost their
// bytes and no more than a block beside them, with no moment of twice that
// while a single buffer would grow.
#ifndef TEXT_BYTE_ARENA_H_
#define TEXT_BYTE_ARENA_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace dosrt {

class ByteArena {
 public:
  static constexpr size_t kBlockBytes = size_t{1} << 16;

  // Room for `count` bytes (at most kBlockBytes) in one piece; `*place` is
  // the number that finds them again. Up to 4 GiB can be held.
  char* Allocate(size_t count, uint32_t* place);
  const char* At(uint32_t place) const {
    return blocks_[place >> kBlockBits].get() + (place & (kBlockBytes - 1));
  }
  // Keeps `text`, cut to 255 bytes, as its length byte and its bytes;
  // returns the number that finds it again.
  uint32_t AddShort(std::string_view text);
  // The text AddShort kept at `place`.
  std::string_view ShortAt(uint32_t place) const {
    const char* at = At(place);
    return std::string_view(at + 1, static_cast<uint8_t>(at[0]));
  }
  // Forgets every string and gives back every block but the first.
  void Clear();

 private:
  static constexpr int kBlockBits = 16;

  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kBlockBytes;  // the bytes used of the last block
};

}  // namespace dosrt

#endif  // TEXT_BYTE_ARENA_H_
