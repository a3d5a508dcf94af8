// The names of one directory indexed once, and the run's cache of such
// indexes. An index finds the entries a DOS name may stand for: the same
// name in any case, then the same 8.3 key, each group in a fixed order. The
// cache keys each directory by its identity (NodeKey), so every spelling and
// every drive mapping of a directory shares one index, and a file the run
// creates is found through all of them.
//
// An index is compact, as a data directory of a million listings needs it:
// the names as an EntryList, and open-addressing tables of entry numbers,
// one by upper-case name and, when a look-up needs it, one by 8.3 key:
// about 13 bytes an entry beside its name, 25 with both.
#ifndef HOST_VOLUMES_DIRECTORY_INDEX_H_
#define HOST_VOLUMES_DIRECTORY_INDEX_H_

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/volumes/entry_list.h"
#include "host/volumes/volume.h"
#include "text/dos_names.h"
#include "text/io_status.h"

namespace dosrt {

class DirectoryIndex {
 public:
  // Indexes `entries` in O(n log n) at worst, however many of the names
  // differ only in case.
  explicit DirectoryIndex(EntryList entries);

  const EntryList& entries() const { return entries_; }
  uint32_t size() const { return entries_.size(); }
  std::string_view name(uint32_t at) const { return entries_.name(at); }
  // The entry as the volume listed it.
  VolumeEntry entry(uint32_t at) const { return entries_.entry(at); }

  // Calls `visit(at)` for the entries `name` may stand for, in the order
  // DOS tries them: the entry spelt exactly so, the others equal to it
  // without regard to case, then, for a name not in its 8.3 form
  // ("readme.", "LONGFILE.TXTX"), those with its 8.3 key (each group by
  // NameBefore; an entry in both groups may be visited twice). Stops at the
  // first `visit` that returns true and gives that entry's position, else
  // -1.
  template <typename Visit>
  int64_t Find(std::string_view name, Visit visit) const;

  // Adds an entry the run created; nothing when the name is there already.
  void Add(const VolumeEntry& entry);

 private:
  // A key's group in a table: one entry, or (kGroup | n) for groups_[n],
  // entries sorted by NameBefore.
  static constexpr uint32_t kGroup = 0x80000000;
  enum class By { kUpper, kKey83 };

  // A table from keys to groups. Its slots hold a group plus one (0 is an
  // empty slot) and a byte of the key's hash beside it; the keys are not
  // kept but made again from a group's first entry when a slot is looked
  // at.
  struct Table {
    std::vector<uint32_t> slots;
    std::vector<uint8_t> marks;
    uint32_t used = 0;
  };

  // The key `at` has in the table `by`: its upper-case name, or its 8.3
  // key (empty for a name that has none).
  std::string KeyOf(uint32_t at, By by) const;
  uint32_t FirstOf(uint32_t group) const;
  // The slot of `key` in `table`: the one that holds it, or the empty one
  // where it would go.
  size_t SlotOf(const Table& table, By by, std::string_view key,
                uint64_t hash) const;
  void Insert(Table& table, By by, const std::string& key, uint32_t at,
              bool in_order) const;
  void Grow(Table& table, By by) const;
  // Sorts each group by NameBefore, from group `first` on.
  void SortGroups(size_t first) const;
  // The table by 8.3 key, made at its first use: most look-ups find their
  // entry, or none, by the name's case alone.
  const Table& KeyTable() const;
  // The entries of `key`'s group, sorted; empty when none.
  std::span<const uint32_t> Group(const Table& table, By by,
                                  const std::string& key,
                                  uint32_t* single) const;

  EntryList entries_;
  Table by_upper_;
  // Made by KeyTable, when a look-up first needs it.
  mutable Table by_key_;
  mutable bool has_key_table_ = false;
  mutable std::vector<std::vector<uint32_t>> groups_;
};

template <typename Visit>
int64_t DirectoryIndex::Find(std::string_view name, Visit visit) const {
  uint32_t single_upper = 0, single_key = 0;
  const std::string upper = UpperName(name);
  std::span<const uint32_t> same =
      Group(by_upper_, By::kUpper, upper, &single_upper);
  // The exact spelling first: the group is in order of its bytes.
  auto exact = std::lower_bound(same.begin(), same.end(), name,
                                [this](uint32_t at, std::string_view n) {
                                  return entries_.name(at) < n;
                                });
  const bool has_exact = exact != same.end() && entries_.name(*exact) == name;
  if (has_exact && visit(*exact)) return *exact;
  for (auto it = same.begin(); it != same.end(); ++it) {
    if (!(has_exact && it == exact) && visit(*it)) return *it;
  }
  // A name already in its 8.3 form finds by its key only the entries its
  // case group held: those were visited.
  const std::string key = LookupKey83(name, false);
  if (name.size() <= 12 && EntryKey83(upper) == key) return -1;
  for (uint32_t at : Group(KeyTable(), By::kKey83, key, &single_key)) {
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
  // The same index, kept for as long as the caller holds it, even once the
  // cache has let it go.
  IoStatus Share(Volume& volume, const Directory& dir,
                 std::shared_ptr<const DirectoryIndex>* index);
  // The index of `dir` when the cache holds it; null otherwise.
  const DirectoryIndex* Peek(const Directory& dir);
  // Tells the cache of a file the run created in `dir`.
  void Created(const Directory& dir, const VolumeEntry& entry);
  void Clear();

 private:
  struct KeyHash {
    size_t operator()(const NodeKey& key) const {
      return std::hash<uint64_t>{}(key.device * 0x9E3779B97F4A7C15ULL ^
                                   key.inode ^ (key.sector << 32));
    }
  };
  struct Slot {
    std::shared_ptr<DirectoryIndex> index;
    std::list<NodeKey>::iterator use;
  };
  const DirectoryIndex* Touch(Slot& slot);

  size_t capacity_;
  std::list<NodeKey> uses_;  // most recent first
  std::unordered_map<NodeKey, Slot, KeyHash> slots_;
  // The index used last, the first of uses_, and its directory.
  NodeKey last_key_;
  const DirectoryIndex* last_ = nullptr;
};

}  // namespace dosrt

#endif  // HOST_VOLUMES_DIRECTORY_INDEX_H_
