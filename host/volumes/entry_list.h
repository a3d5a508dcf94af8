// EntryList: the names of one directory kept compactly, as a directory of a
// million files needs them: the names in a ByteArena, a kind for each, and
// a size and a locator only where the volume gives them. An entry costs its
// name's bytes and about 6 bytes more. A name is at most 255 bytes (a
// longer one is cut), as every volume's are.
#ifndef HOST_VOLUMES_ENTRY_LIST_H_
#define HOST_VOLUMES_ENTRY_LIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/volumes/volume.h"
#include "text/byte_arena.h"

namespace dosrt {

class EntryList {
 public:
  // Appends an entry; the names are the volume's own, in its order.
  void Add(std::string_view name, VolumeEntry::Kind kind,
           std::optional<int64_t> size = std::nullopt,
           std::optional<uint64_t> locator = std::nullopt);
  void Add(const VolumeEntry& entry) {
    Add(entry.name, entry.kind, entry.size, entry.locator);
  }
  void Clear();

  uint32_t size() const { return static_cast<uint32_t>(kinds_.size()); }
  std::string_view name(uint32_t at) const {
    return names_.ShortAt(starts_[at]);
  }
  VolumeEntry::Kind kind(uint32_t at) const { return kinds_[at]; }
  std::optional<int64_t> entry_size(uint32_t at) const;
  std::optional<uint64_t> locator(uint32_t at) const;
  // The entry whole, as the volume listed it.
  VolumeEntry entry(uint32_t at) const;

 private:
  static constexpr int64_t kNoSize = -1;
  static constexpr uint64_t kNoLocator = UINT64_MAX;

  ByteArena names_;               // each name: its length byte, its bytes
  std::vector<uint32_t> starts_;  // each name's place in names_
  std::vector<VolumeEntry::Kind> kinds_;
  std::vector<int64_t> sizes_;      // empty while no entry has a size
  std::vector<uint64_t> locators_;  // empty while no entry has a locator
};

}  // namespace dosrt

#endif  // HOST_VOLUMES_ENTRY_LIST_H_
