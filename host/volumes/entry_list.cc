/*
 * Stores entries as parallel arrays in which one number selects the same entry everywhere. The
 * size and locator arrays are either empty or as long as kinds_, so their readers test for empty
 * before indexing.
 */
#include "host/volumes/entry_list.h"

namespace dosrt {

void EntryList::Add(std::string_view name, VolumeEntry::Kind kind,
                    std::optional<int64_t> size,
                    std::optional<uint64_t> locator) {
  starts_.push_back(names_.AddShort(name));
  kinds_.push_back(kind);
  // Sizes and locators are kept from the first entry that has one on; the
  // entries before it had none.
  if (size || !sizes_.empty()) {
    // kinds_ already counts the new entry, hence the minus one. If the third entry is the first
    // with a size, 40, sizes_ becomes {-1, -1, 40}.
    sizes_.resize(kinds_.size() - 1, kNoSize);
    sizes_.push_back(size.value_or(kNoSize));
  }
  if (locator || !locators_.empty()) {
    locators_.resize(kinds_.size() - 1, kNoLocator);
    locators_.push_back(locator.value_or(kNoLocator));
  }
}

void EntryList::Clear() {
  names_.Clear();
  starts_.clear();
  kinds_.clear();
  sizes_.clear();
  locators_.clear();
}

std::optional<int64_t> EntryList::entry_size(uint32_t at) const {
  if (sizes_.empty() || sizes_[at] == kNoSize) return std::nullopt;
  return sizes_[at];
}

std::optional<uint64_t> EntryList::locator(uint32_t at) const {
  if (locators_.empty() || locators_[at] == kNoLocator) return std::nullopt;
  return locators_[at];
}

VolumeEntry EntryList::entry(uint32_t at) const {
  return VolumeEntry(std::string(name(at)), kind(at), entry_size(at),
                     locator(at));
}

}  // namespace dosrt
