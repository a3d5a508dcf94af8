/*
 * Finds directory entries by upper-case name or 8.3 key through hash tables of entry numbers, and
 * keeps such indexes for the directories used most recently. Building fills a table first and
 * sorts its groups at the end, while an entry added later goes straight to its sorted place. Both
 * tables keep their groups in the one groups_ vector. The cache pairs a map with a list in order
 * of use; the two change together, and last_ is reset whenever its index may be dropped.
 */
#include "host/volumes/directory_index.h"

#include <utility>

#include "text/name_set.h"
#include "text/short_string.h"

namespace dosrt {
namespace {

// A table holds at most 7 keys in 10 slots, so that every probe ends soon.
bool Full(size_t used, size_t slots) { return (used + 1) * 10 > slots * 7; }

// Takes the top byte because the slot comes from the low bits: keys that meet in one slot can
// still differ here, which saves making a key again.
uint8_t MarkOf(uint64_t hash) { return static_cast<uint8_t>(hash >> 56); }

}  // namespace

DirectoryIndex::DirectoryIndex(EntryList entries)
    : entries_(std::move(entries)) {
  // Sized up front so that no Insert below has to grow the table: 10 entries fit 16 slots (110 <=
  // 112), 11 need 32 (120 > 112). The size stays a power of two, as the mask in SlotOf requires.
  size_t slots = 16;
  while (Full(entries_.size(), slots)) slots *= 2;
  by_upper_.slots.assign(slots, 0);
  by_upper_.marks.assign(slots, 0);
  for (uint32_t at = 0; at < entries_.size(); ++at) {
    Insert(by_upper_, By::kUpper, KeyOf(at, By::kUpper), at, false);
  }
  SortGroups(0);
}

void DirectoryIndex::SortGroups(size_t first) const {
  // Only names that share a group need an order: each group is sorted
  // once, so the whole costs O(n log n) however large the groups are.
  for (size_t g = first; g < groups_.size(); ++g) {
    std::sort(groups_[g].begin(), groups_[g].end(),
              [this](uint32_t a, uint32_t b) {
                return NameBefore(entries_.name(a), entries_.name(b));
              });
  }
}

const DirectoryIndex::Table& DirectoryIndex::KeyTable() const {
  if (has_key_table_) return by_key_;
  has_key_table_ = true;
  size_t slots = 16;
  while (Full(entries_.size(), slots)) slots *= 2;
  by_key_.slots.assign(slots, 0);
  by_key_.marks.assign(slots, 0);
  // Groups before this one belong to by_upper_ and are sorted already, so only those added below
  // need sorting.
  const size_t first_group = groups_.size();
  for (uint32_t at = 0; at < entries_.size(); ++at) {
    const std::string key = KeyOf(at, By::kKey83);
    if (!key.empty()) Insert(by_key_, By::kKey83, key, at, false);
  }
  SortGroups(first_group);
  return by_key_;
}

std::string DirectoryIndex::KeyOf(uint32_t at, By by) const {
  const std::string_view name = entries_.name(at);
  if (by == By::kUpper) return UpperName(name);
  // No name longer than "NAMENAME.EXT" has an 8.3 key.
  return name.size() > 12 ? std::string() : EntryKey83(UpperName(name));
}

// Takes a slot's value less one. Any member would do for making the key again, since a group's
// members share it; this holds before the group is sorted too.
uint32_t DirectoryIndex::FirstOf(uint32_t group) const {
  return (group & kGroup) == 0 ? group : groups_[group & ~kGroup].front();
}

// Probes one slot after another and stops at the first empty one, which Full makes sure exists.
// For kUpper, `key` must already be in upper case, because only the stored name is converted while
// comparing.
size_t DirectoryIndex::SlotOf(const Table& table, By by, std::string_view key,
                              uint64_t hash) const {
  const size_t mask = table.slots.size() - 1;
  const uint8_t mark = MarkOf(hash);
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t held = table.slots[slot];
    if (held == 0) return slot;
    if (table.marks[slot] != mark) continue;
    const std::string_view name = entries_.name(FirstOf(held - 1));
    if (by == By::kUpper) {
      // Compared byte by byte, with no key made.
      if (name.size() != key.size()) continue;
      size_t i = 0;
      while (i < key.size() && UpCase(static_cast<uint8_t>(name[i])) ==
                                   static_cast<uint8_t>(key[i])) {
        ++i;
      }
      if (i == key.size()) return slot;
    } else if (KeyOf(FirstOf(held - 1), by) == key) {
      return slot;
    }
  }
}

// Moves each slot's value as it is, so group numbers stay valid and `used` does not change. The
// keys are distinct, so each search ends at an empty slot.
void DirectoryIndex::Grow(Table& table, By by) const {
  std::vector<uint32_t> old = std::move(table.slots);
  table.slots.assign(old.size() * 2, 0);
  table.marks.assign(old.size() * 2, 0);
  for (uint32_t held : old) {
    if (held == 0) continue;
    const std::string key = KeyOf(FirstOf(held - 1), by);
    const uint64_t hash = NameHash(key);
    const size_t slot = SlotOf(table, by, key, hash);
    table.slots[slot] = held;
    table.marks[slot] = MarkOf(hash);
  }
}

void DirectoryIndex::Insert(Table& table, By by, const std::string& key,
                            uint32_t at, bool in_order) const {
  // Growing moves the slots, so it has to come before the slot is looked up.
  if (Full(table.used, table.slots.size())) Grow(table, by);
  const uint64_t hash = NameHash(key);
  const size_t slot = SlotOf(table, by, key, hash);
  uint32_t& held = table.slots[slot];
  if (held == 0) {
    held = at + 1;
    table.marks[slot] = MarkOf(hash);
    ++table.used;
    return;
  }
  uint32_t group = held - 1;
  // A second entry with the same key turns the single entry into a group. With no groups yet,
  // entry 5 is held as 6; when entry 9 joins it, groups_[0] becomes {5, 9} and the slot
  // 0x80000001. Entry numbers must therefore stay below kGroup.
  if ((group & kGroup) == 0) {
    groups_.push_back({group});
    group = kGroup | static_cast<uint32_t>(groups_.size() - 1);
    held = group + 1;
  }
  std::vector<uint32_t>& members = groups_[group & ~kGroup];
  if (!in_order) {
    members.push_back(at);
    return;
  }
  auto place = std::lower_bound(
      members.begin(), members.end(), at, [this](uint32_t a, uint32_t b) {
        return NameBefore(entries_.name(a), entries_.name(b));
      });
  members.insert(place, at);
}

// The span points either at the caller's `single` or into groups_, so it must not be used after an
// Insert or a first KeyTable call, which may move the groups.
std::span<const uint32_t> DirectoryIndex::Group(const Table& table, By by,
                                                const std::string& key,
                                                uint32_t* single) const {
  const uint32_t held = table.slots[SlotOf(table, by, key, NameHash(key))];
  if (held == 0) return {};
  const uint32_t group = held - 1;
  if ((group & kGroup) == 0) {
    *single = group;
    return {single, 1};
  }
  return groups_[group & ~kGroup];
}

void DirectoryIndex::Add(const VolumeEntry& entry) {
  const std::string upper = UpperName(entry.name);
  uint32_t single = 0;
  // Only the exact spelling counts as present; a name that differs in case is added to the same
  // group.
  for (uint32_t at : Group(by_upper_, By::kUpper, upper, &single)) {
    if (entries_.name(at) == entry.name) return;
  }
  // The entry goes into the list before the tables, since Insert reads its name by number.
  entries_.Add(entry);
  const uint32_t at = entries_.size() - 1;
  Insert(by_upper_, By::kUpper, upper, at, true);
  // A key table not made yet needs nothing here: KeyTable will take the new entry from entries_.
  if (has_key_table_) {
    const std::string key = KeyOf(at, By::kKey83);
    if (!key.empty()) Insert(by_key_, By::kKey83, key, at, true);
  }
}

const DirectoryIndex* DirectoryCache::Touch(Slot& slot) {
  // Splicing moves the list node without invalidating slot.use.
  uses_.splice(uses_.begin(), uses_, slot.use);
  last_key_ = *slot.use;
  last_ = slot.index.get();
  return last_;
}

IoStatus DirectoryCache::Get(Volume& volume, const Directory& dir,
                             const DirectoryIndex** index) {
  // A run asks about one directory many times in a row.
  if (last_ != nullptr && dir.key == last_key_) {
    *index = last_;
    return {};
  }
  auto hit = slots_.find(dir.key);
  if (hit != slots_.end()) {
    *index = Touch(hit->second);
    return {};
  }
  EntryList entries;
  // Listed before anything is evicted, so a failure leaves the cache as it was.
  IoStatus status = volume.ListInto(dir, &entries);
  if (!status.ok()) return status;
  if (slots_.size() >= capacity_) {
    // The map entry goes first, while the list still holds its key. The evicted index may be the
    // one last_ points to, hence the reset. The capacity must be at least 1.
    slots_.erase(uses_.back());
    uses_.pop_back();
    last_ = nullptr;
  }
  uses_.push_front(dir.key);
  Slot& slot = slots_[dir.key];
  slot.index = std::make_shared<DirectoryIndex>(std::move(entries));
  slot.use = uses_.begin();
  *index = Touch(slot);
  return {};
}

// The holder shares the cached object itself, so files reported through Created appear in it for
// as long as the cache keeps it.
IoStatus DirectoryCache::Share(Volume& volume, const Directory& dir,
                               std::shared_ptr<const DirectoryIndex>* index) {
  const DirectoryIndex* got = nullptr;
  IoStatus status = Get(volume, dir, &got);
  if (!status.ok()) return status;
  *index = slots_.at(dir.key).index;
  return {};
}

const DirectoryIndex* DirectoryCache::Peek(const Directory& dir) {
  if (last_ != nullptr && dir.key == last_key_) return last_;
  auto hit = slots_.find(dir.key);
  return hit == slots_.end() ? nullptr : Touch(hit->second);
}

// A directory not held is skipped, as its first Get will list it from the volume; the order of use
// is left alone.
void DirectoryCache::Created(const Directory& dir, const VolumeEntry& entry) {
  auto hit = slots_.find(dir.key);
  if (hit != slots_.end()) hit->second.index->Add(entry);
}

void DirectoryCache::Clear() {
  slots_.clear();
  uses_.clear();
  last_ = nullptr;
}

}  // namespace dosrt
