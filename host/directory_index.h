// The names of one directory indexed once, and the run's cache of such
// indexes. An index finds the entries a DOS name may stand for: the same
// name in any case, then the same 8.3 key, each group in a fixed order. The
// cache keys each directory by its identity (NodeKey), so every spelling and
// every drive mapping of a directory shares one index, and a file the run
// creates is found through all of them.
#ifndef HOST_DIRECTORY_INDEX_H_
#define HOST_DIRECTORY_INDEX_H_

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/volume.h"
#include "text/dos_names.h"
#include "text/io_status.h"

namespace dosrt {

class DirectoryIndex {
 public:
  // Indexes `entries` in O(n log n) at worst, however many of the names
  // differ only in case.
  explicit DirectoryIndex(std::vector<VolumeEntry> entries);

  const std::vector<VolumeEntry>& entries() const { return entries_; }
  const VolumeEntry& entry(uint32_t at) const { return entries_[at]; }

  // Calls `visit(at)` for the entries `name` may stand for, in the order
  // DOS tries them: the entry spelt exactly so, the others equal to it
  // without regard to case, then those with its 8.3 key (each group by
  // NameBefore; an entry in both groups may be visited twice). Stops at the
  // first `visit` that returns true and gives that entry's position, else
  // -1.
  template <typename Visit>
  int64_t Find(std::string_view name, Visit visit) const;

  // Adds an entry the run created; nothing when the name is there already.
  void Add(VolumeEntry entry);

 private:
  // A name's group: one entry, or (kGroup | n) for groups_[n], a list of
  // entries sorted by NameBefore.
  static constexpr uint32_t kGroup = 0x80000000;
  using GroupMap = std::unordered_map<std::string, uint32_t>;

  void Insert(GroupMap& map, std::string key, uint32_t at, bool in_order);
  // The entries of `key`'s group in `map`, sorted; empty when none.
  std::span<const uint32_t> Group(const GroupMap& map, const std::string& key,
                                  uint32_t* single) const;

  std::vector<VolumeEntry> entries_;
  GroupMap by_upper_;
  GroupMap by_key_;
  std::vector<std::vector<uint32_t>> groups_;
};

template <typename Visit>
int64_t DirectoryIndex::Find(std::string_view name, Visit visit) const {
  uint32_t single_upper = 0, single_key = 0;
  std::span<const uint32_t> same =
      Group(by_upper_, UpperName(name), &single_upper);
  // The exact spelling first: the group is in order of its bytes.
  auto exact = std::lower_bound(same.begin(), same.end(), name,
                                [this](uint32_t at, std::string_view n) {
                                  return entries_[at].name < n;
                                });
  const bool has_exact = exact != same.end() && entries_[*exact].name == name;
  if (has_exact && visit(*exact)) return *exact;
  for (auto it = same.begin(); it != same.end(); ++it) {
    if (!(has_exact && it == exact) && visit(*it)) return *it;
  }
  for (uint32_t at : Group(by_key_, LookupKey83(name, false), &single_key)) {
    if (visit(at)) return at;
  }
  return -1;
}

// The indexes of the directories a run has read, least recently used out.
class DirectoryCache {
 public:
  explicit DirectoryCache(size_t capacity) : capacity_(capacity) {}

  // The index of `dir` on `volume`, read from the volume at its first use;
  // a listing that fails gives its error and leaves nothing in the cache.
  IoStatus Get(Volume& volume, const Directory& dir,
               const DirectoryIndex** index);
  // The index of `dir` when the cache holds it; null otherwise.
  const DirectoryIndex* Peek(const Directory& dir);
  // Tells the cache of a file the run created in `dir`.
  void Created(const Directory& dir, VolumeEntry entry);
  void Clear();

 private:
  struct KeyHash {
    size_t operator()(const NodeKey& key) const {
      return std::hash<uint64_t>{}(key.device * 0x9E3779B97F4A7C15ULL ^
                                   key.inode ^ (key.sector << 32));
    }
  };
  struct Slot {
    std::unique_ptr<DirectoryIndex> index;
    std::list<NodeKey>::iterator use;
  };
  const DirectoryIndex* Touch(Slot& slot);

  size_t capacity_;
  std::list<NodeKey> uses_;  // most recent first
  std::unordered_map<NodeKey, Slot, KeyHash> slots_;
};

}  // namespace dosrt

#endif  // HOST_DIRECTORY_INDEX_H_
