/*
 * Maps the upper-case name of each directory entry, and its 8.3 key where it has one, to a
 * position in one entry list, and caches such indexes by directory key. Entries are only appended,
 * so stored positions stay valid. A listing builds the index and later creations are added in
 * place.
 */
#include "host/directory_index.h"

#include <utility>

namespace dosrt {

DirectoryIndex::DirectoryIndex(std::vector<VolumeEntry> entries)
    : entries_(std::move(entries)) {
  by_upper_.reserve(entries_.size());
  by_key_.reserve(entries_.size());
  for (uint32_t at = 0; at < entries_.size(); ++at) {
    std::string upper = UpperName(entries_[at].name);
    std::string key = EntryKey83(upper);
    // Order does not matter yet; the loop below sorts the groups before any lookup.
    Insert(by_upper_, std::move(upper), at, false);
    if (!key.empty()) Insert(by_key_, std::move(key), at, false);
  }
  // Only names that share a group need an order: each group is sorted
  // once, so the whole costs O(n log n) however large the groups are.
  for (std::vector<uint32_t>& group : groups_) {
    std::sort(group.begin(), group.end(), [this](uint32_t a, uint32_t b) {
      return NameBefore(entries_[a].name, entries_[b].name);
    });
  }
}

void DirectoryIndex::Insert(GroupMap& map, std::string key, uint32_t at,
                            bool in_order) {
  auto [it, added] = map.try_emplace(std::move(key), at);
  if (added) return;
  uint32_t& slot = it->second;
  // A second entry under one key turns the slot from a position into a group number with the top
  // bit set. With no groups yet, slot 3 and new position 7 give slot 0x80000000 and groups_[0] =
  // {3, 7}.
  if ((slot & kGroup) == 0) {
    groups_.push_back({slot});
    slot = kGroup | static_cast<uint32_t>(groups_.size() - 1);
  }
  std::vector<uint32_t>& group = groups_[slot & ~kGroup];
  if (!in_order) {
    group.push_back(at);
    return;
  }
  // The comparison reads entries_[at], so the entry must be in the list before this call.
  auto place = std::lower_bound(
      group.begin(), group.end(), at, [this](uint32_t a, uint32_t b) {
        return NameBefore(entries_[a].name, entries_[b].name);
      });
  group.insert(place, at);
}

std::span<const uint32_t> DirectoryIndex::Group(const GroupMap& map,
                                                const std::string& key,
                                                uint32_t* single) const {
  auto it = map.find(key);
  if (it == map.end()) return {};
  // A lone position has no array behind it, so the span points at the caller's variable and must
  // not outlive it.
  if ((it->second & kGroup) == 0) {
    *single = it->second;
    return {single, 1};
  }
  return groups_[it->second & ~kGroup];
}

void DirectoryIndex::Add(VolumeEntry entry) {
  std::string upper = UpperName(entry.name);
  uint32_t single = 0;
  for (uint32_t at : Group(by_upper_, upper, &single)) {
    if (entries_[at].name == entry.name) return;
  }
  std::string key = EntryKey83(upper);
  entries_.push_back(std::move(entry));
  const auto at = static_cast<uint32_t>(entries_.size() - 1);
  Insert(by_upper_, std::move(upper), at, true);
  if (!key.empty()) Insert(by_key_, std::move(key), at, true);
}

const DirectoryIndex* DirectoryCache::Touch(Slot& slot) {
  // splice relinks the node without copying it, so slot.use stays valid.
  uses_.splice(uses_.begin(), uses_, slot.use);
  return slot.index.get();
}

IoStatus DirectoryCache::Get(Volume& volume, const Directory& dir,
                             const DirectoryIndex** index) {
  auto hit = slots_.find(dir.key);
  if (hit != slots_.end()) {
    *index = Touch(hit->second);
    return {};
  }
  std::vector<VolumeEntry> entries;
  IoStatus status = volume.List(dir, &entries);
  if (!status.ok()) return status;
  // A failed listing has returned already and evicts nothing. Evicting destroys the index, so
  // pointers to it from earlier calls dangle.
  if (slots_.size() >= capacity_) {
    slots_.erase(uses_.back());
    uses_.pop_back();
  }
  uses_.push_front(dir.key);
  Slot& slot = slots_[dir.key];
  slot.index = std::make_unique<DirectoryIndex>(std::move(entries));
  slot.use = uses_.begin();
  *index = slot.index.get();
  return {};
}

const DirectoryIndex* DirectoryCache::Peek(const Directory& dir) {
  auto hit = slots_.find(dir.key);
  return hit == slots_.end() ? nullptr : Touch(hit->second);
}

void DirectoryCache::Created(const Directory& dir, VolumeEntry entry) {
  auto hit = slots_.find(dir.key);
  if (hit != slots_.end()) hit->second.index->Add(std::move(entry));
}

void DirectoryCache::Clear() {
  slots_.clear();
  uses_.clear();
}

}  // namespace dosrt
