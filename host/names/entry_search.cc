/*
 * Looks a name up among one directory's entries, and lists a directory. FindAny and FindKey go
 * through FindEntry, which the volume's Stat can answer without the directory being read, while
 * FindIn and ListIn work on the index taken from RunDirectories. The index may not know an entry's
 * kind or size, so these two ask Stat only about entries where that is so.
 */
#include "host/names/entry_search.h"

#include <algorithm>
#include <optional>

#include "text/dos_names.h"

namespace dosrt::host {

IoStatus FindAny(const Place& place, std::string_view name, VolumeEntry* found,
                 bool* stated) {
  return FindEntry(
      place, name, [](const VolumeEntry&) { return true; }, found, stated);
}

IoStatus FindKey(const Place& place, std::string_view name, NodeKey* key) {
  VolumeEntry entry;
  bool stated = false;
  IoStatus status = FindAny(place, name, &entry, &stated);
  // An entry taken from the index has not been through Stat, so its key is asked for here under
  // the stored spelling; one that Stat gave needs no second call.
  if (status.ok() && !stated) status = place.volume->Stat(place.dir, &entry);
  if (status.ok()) *key = entry.key;
  return status;
}

IoStatus FindIn(const Place& place, std::string_view name, FoundFile* found) {
  // A search reads the directory: every candidate is one of its names.
  const DirectoryIndex* index = nullptr;
  IoStatus status = RunDirectories().Get(*place.volume, place.dir, &index);
  if (!status.ok()) return status;
  IoStatus failure{kFileNotFound};
  int64_t size = 0;
  static VolumeEntry asked;  // reused: a search is made for every line
  const EntryList& entries = index->entries();
  // Takes a candidate that is an ordinary file and leaves its size in `size`. The search stops at
  // the first one taken, so `size` belongs to entry `at`.
  auto ordinary = [&](uint32_t at) {
    const std::string_view entry_name = entries.name(at);
    if (entry_name.empty() || entry_name[0] == '.') return false;
    VolumeEntry::Kind kind = entries.kind(at);
    if (kind == VolumeEntry::Kind::kDirectory) return false;
    std::optional<int64_t> entry_size = entries.entry_size(at);
    if (kind == VolumeEntry::Kind::kUnknown || !entry_size) {
      asked.name.assign(entry_name);
      IoStatus stat = place.volume->Stat(place.dir, &asked);
      if (!stat.ok()) {
        // An absent candidate is simply no match; any other error is kept, and returned only when
        // no candidate is taken.
        if (!stat.absent()) failure = stat;
        return false;
      }
      kind = asked.kind;
      entry_size = asked.size;
    }
    if (kind != VolumeEntry::Kind::kFile) return false;
    size = entry_size.value_or(0);
    return true;
  };
  int64_t at = -1;
  if (HasWildcard(name)) {
    const std::string pattern = LookupKey83(name, true);
    std::vector<uint32_t> matches;
    for (uint32_t i = 0; i < index->size(); ++i) {
      std::string key = EntryKey83(UpperName(index->name(i)));
      if (!key.empty() && KeyMatches(pattern, key)) matches.push_back(i);
    }
    // Sorted before any is asked about, so that the directory's own order does not matter and Stat
    // runs no further than the first ordinary file.
    std::sort(matches.begin(), matches.end(), [&](uint32_t a, uint32_t b) {
      return NameBefore(index->name(a), index->name(b));
    });
    for (uint32_t match : matches) {
      if (ordinary(match)) {
        at = match;
        break;
      }
    }
  } else {
    at = index->Find(name, ordinary);
  }
  if (at < 0) return failure;
  found->name = index->name(static_cast<uint32_t>(at));
  found->size = size;
  return {};
}

IoStatus ListIn(const Place& place, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  const DirectoryIndex* index = nullptr;
  IoStatus status = RunDirectories().Get(*place.volume, place.dir, &index);
  if (!status.ok()) return status;
  // Room for them all at once: a list grown piece by piece would hold
  // three times a large directory's names for a moment.
  entries->reserve(index->size());
  for (uint32_t at = 0; at < index->size(); ++at) {
    VolumeEntry known = index->entry(at);
    if (known.name.empty() || known.name[0] == '.') continue;
    if (known.kind == VolumeEntry::Kind::kUnknown) {
      status = place.volume->Stat(place.dir, &known);
      // An entry that is gone by now is left out; any other error ends the listing, with `entries`
      // holding what was gathered so far, unsorted.
      if (status.absent()) continue;
      if (!status.ok()) return status;
    }
    if (known.kind == VolumeEntry::Kind::kFile ||
        known.kind == VolumeEntry::Kind::kDirectory) {
      const bool is_directory = known.kind == VolumeEntry::Kind::kDirectory;
      entries->push_back(DirectoryEntry{std::move(known.name), is_directory});
    }
  }
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) {
              return NameBefore(a.name, b.name);
            });
  return {};
}

}  // namespace dosrt::host
