// The records of one directory of a disc image, kept for the look-ups of
// its names while the image volume holds them: where they lie, a table of
// record numbers by name, and the records themselves, compactly.
#ifndef HOST_IMAGES_DIRECTORY_RECORDS_H_
#define HOST_IMAGES_DIRECTORY_RECORDS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "host/images/iso9660_records.h"
#include "text/byte_arena.h"
#include "text/io_status.h"

namespace dosrt::iso9660 {

// Where a directory's records lie.
struct Extent {
  uint64_t first = 0;
  int64_t size = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// Record numbers by name, in open addressing (at most 7 in 10 slots
// used): the names are those of whatever holds the records, `name_of(k)`
// giving record k's.
class NameTable {
 public:
  // The number of the record of `name`; -1 when there is none.
  template <typename NameOf>
  int64_t Find(std::string_view name, NameOf name_of) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = Hash(name) & mask;; slot = (slot + 1) & mask) {
      const uint32_t k = slots_[slot];
      if (k == 0) return -1;
      if (name_of(k - 1) == name) return k - 1;
    }
  }
  // Adds record `k`, of `name`, the records before it all added.
  template <typename NameOf>
  void Add(size_t k, std::string_view name, NameOf name_of) {
    if ((k + 2) * 10 > slots_.size() * 7) {
      slots_.assign(std::max<size_t>(16, slots_.size() * 2), 0);
      for (size_t before = 0; before < k; ++before) {
        Place(before, name_of(before));
      }
    }
    Place(k, name);
  }
  size_t memory() const { return slots_.size() * 4; }

 private:
  static size_t Hash(std::string_view name) {
    return std::hash<std::string_view>{}(name);
  }
  void Place(size_t k, std::string_view name) {
    const size_t mask = slots_.size() - 1;
    size_t slot = Hash(name) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(k + 1);
  }

  std::vector<uint32_t> slots_;  // record number + 1; 0 for a free slot
};

// The records of one directory, kept for the look-ups of its names: the
// first record of each name, in the recorded order, each its name, kind,
// extent and size in a ByteArena, and a table of them by name. A record
// costs its name's bytes and 26 to 32 bytes more, less than the 34 and its
// name it takes on the disc.
class DirectoryRecords {
 public:
  explicit DirectoryRecords(const Extent& at) : at_(at) {}

  const Extent& extent() const { return at_; }
  // How many records it holds, and record `k` (from 0) as recorded.
  size_t size() const { return starts_.size(); }
  RecordView record(size_t k) const;
  // The bytes it holds, about.
  size_t memory() const;

  // Adds the records of the directory's next sector (its first
  // `sector.size()` bytes); 154 for records that are not sound.
  IoStatus AddSector(std::span<const uint8_t> sector);

  // The number of the record of `name`; -1 when there is none.
  int64_t Find(std::string_view name) const;

 private:
  // Each record's bytes: the name's length, 1 for a directory, the extent
  // and the size (little-endian), when it was recorded (years since 1900,
  // month, day, hour, minute, second), the name.
  static constexpr size_t kNameAt = 16;

  static uint32_t Load32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  }
  static void Store32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 4);
  }

  Extent at_;
  ByteArena bytes_;
  size_t bytes_blocks_ = 0;  // the arena's blocks begun
  std::vector<uint32_t> starts_;
  NameTable table_;
};

// Adds the records of a whole directory of `size` bytes whose sectors are
// `bytes` (at least `size` bytes) to `records`, sector by sector as
// AddSector does; 154 for a size past the bytes or records not sound.
IoStatus ParseDirectory(std::span<const uint8_t> bytes, int64_t size,
                        DirectoryRecords* records);

}  // namespace dosrt::iso9660

#endif  // HOST_IMAGES_DIRECTORY_RECORDS_H_
