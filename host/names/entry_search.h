// The entries of a directory found on a drive (a Place) by a DOS name's
// last part: by its exact spelling, else without regard to case, else by
// 8.3 rules (DirectoryIndex::Find), the first in a fixed order when several
// match; and the directory's listing. Each directory's names are read once
// while they stay in the run's directories (host/names/run_directories.h).
#ifndef HOST_NAMES_ENTRY_SEARCH_H_
#define HOST_NAMES_ENTRY_SEARCH_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/names/places.h"
#include "host/names/run_directories.h"
#include "text/io_status.h"

namespace dosrt::host {

// The entry of `place` that `name` finds, the first that `accept` takes:
// asked of the volume by its exact spelling first while the directory's
// names are not read (no listing when the name is spelt as stored); 2 when
// none is. `*stated`, when asked for, tells whether the volume's Stat gave
// the entry (its kind, size and key filled in) rather than the directory's
// names.
template <typename Accept>
IoStatus FindEntry(const Place& place, std::string_view name, Accept accept,
                   VolumeEntry* found, bool* stated = nullptr) {
  if (stated != nullptr) *stated = false;
  DirectoryCache& cache = RunDirectories();
  const DirectoryIndex* index = cache.Peek(place.dir);
  if (index == nullptr) {
    VolumeEntry exact{std::string(name)};
    IoStatus status = place.volume->Stat(place.dir, &exact);
    if (status.ok() && accept(exact)) {
      *found = std::move(exact);
      if (stated != nullptr) *stated = true;
      return {};
    }
    if (!status.ok() && !status.absent()) return status;
    status = cache.Get(*place.volume, place.dir, &index);
    if (!status.ok()) return status;
  }
  int64_t at = index->Find(name, [&](uint32_t candidate) {
    return accept(index->entry(candidate));
  });
  if (at < 0) return {kFileNotFound};
  *found = index->entry(static_cast<uint32_t>(at));
  return {};
}

// FindEntry of any entry, file or directory.
IoStatus FindAny(const Place& place, std::string_view name, VolumeEntry* found,
                 bool* stated = nullptr);

// The identity of the entry of `place` that `name` finds, links followed:
// the one Stat gave when it found the entry, else asked of the volume.
IoStatus FindKey(const Place& place, std::string_view name, NodeKey* key);

// The first ordinary file of `place` that `name` finds: its last part may
// hold the wildcards '?' and '*', matched by 8.3 rules only (the first in
// sorted order); directories and hidden files (a name starting with '.')
// are never found. 2 when none matches; an entry that cannot be asked
// about gives its own error when nothing else matches.
IoStatus FindIn(const Place& place, std::string_view name, FoundFile* found);

// The files and subdirectories of `place`, hidden ones (a name starting
// with '.') and what is neither left out, in the order of NameBefore.
IoStatus ListIn(const Place& place, std::vector<DirectoryEntry>* entries);

}  // namespace dosrt::host

#endif  // HOST_NAMES_ENTRY_SEARCH_H_
