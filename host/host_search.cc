// The searches of the host front: a file by a name or a pattern, a
// directory's listing, the places of a directory walk, a file's date and
// identity, each through the fault seam, then a name's resolution, then
// the volume.
#include <string>

#include "host/host.h"
#include "host/names/entry_search.h"
#include "host/names/name_resolution.h"
#include "host/names/run_directories.h"
#include "host/seam/fault_seam.h"
#include "text/dos_names.h"

namespace dosrt::host {
namespace {

// The entry that the name `dos_name` (no wildcards) finds, and where: a
// directory search, through the seam.
IoStatus FindNamed(std::string_view dos_name, NameFrom from, Resolved* resolved,
                   VolumeEntry* entry) {
  // The seam is asked before any look-up, so an injected fault returns with `resolved` and `entry`
  // untouched.
  Fault fault = EnterOperation(Operation::kFind, dos_name);
  if (fault != Fault::kNone) return FaultStatus(fault);
  IoStatus status = Resolve(dos_name, from, resolved);
  if (!status.ok()) return status;
  // Resolving can succeed with no last part, as for a name that ends in a separator. The name then
  // stands for the directory itself, so there is no entry to search for and the answer is 2.
  if (!resolved->has_last) return {kFileNotFound};
  return FindAny(resolved->place, resolved->last, entry);
}

}  // namespace

IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found,
                   NameFrom from) {
  Fault fault = EnterOperation(Operation::kFind, dos_pattern);
  if (fault != Fault::kNone) return FaultStatus(fault);
  // Being static, this one object serves every call, so two calls must not overlap; Resolve has to
  // set afresh whatever is read below.
  static Resolved resolved;  // reused, as its strings are: one per line
  IoStatus status = Resolve(dos_pattern, from, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) return {kFileNotFound};
  return FindIn(resolved.place, resolved.last, found);
}

IoStatus FindFileTime(std::string_view dos_name, FileTime* time,
                      NameFrom from) {
  Resolved resolved;
  VolumeEntry entry;
  IoStatus status = FindNamed(dos_name, from, &resolved, &entry);
  if (!status.ok()) return status;
  // The entry means something only together with the directory it was found in, so the volume gets
  // both from the same FindNamed call.
  return resolved.place.volume->TimeOf(resolved.place.dir, entry, time);
}

IoStatus IsFileOfItsOwn(std::string_view dos_name, bool* own, NameFrom from) {
  *own = false;
  Resolved resolved;
  VolumeEntry entry;
  IoStatus status = FindNamed(dos_name, from, &resolved, &entry);
  if (!status.ok()) return status;
  return resolved.place.volume->IsFileOfItsOwn(resolved.place.dir, entry, own);
}

IoStatus ListDirectory(std::string_view dos_dir,
                       std::vector<DirectoryEntry>* entries, NameFrom from) {
  // Emptied before the seam and the resolution, so that a failure in either leaves no entries of
  // an earlier listing behind.
  entries->clear();
  Fault fault = EnterOperation(Operation::kFind, dos_dir);
  if (fault != Fault::kNone) return FaultStatus(fault);
  Place place;
  IoStatus status = ResolveDirectory(dos_dir, from, &place);
  if (!status.ok()) return status;
  return ListIn(place, entries);
}

IoStatus FindPlace(std::string_view dos_dir, Place* place, NameFrom from) {
  Fault fault = EnterOperation(Operation::kFind, dos_dir);
  if (fault != Fault::kNone) return FaultStatus(fault);
  IoStatus status = ResolveDirectory(dos_dir, from, place);
  // The name is kept as spelt, with no separator added. EnterPlace and FindFirstIn append to it
  // directly, so a place they are given needs a name that already ends in one, or is empty.
  if (status.ok()) place->name.assign(dos_dir);
  return status;
}

IoStatus ListPlace(const Place& place, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  Fault fault = EnterOperation(Operation::kFind, place.name);
  if (fault != Fault::kNone) return FaultStatus(fault);
  return ListIn(place, entries);
}

IoStatus EnterPlace(const Place& parent, const DirectoryEntry& entry,
                    Place* child) {
  // With a parent named "D:\GAMES\" and an entry "Sub" this is "D:\GAMES\SUB\"; the closing
  // backslash lets the child serve as a parent in turn. The upper-case form goes only to the seam
  // and the child's name: the look-up below uses the entry's own spelling.
  const std::string name = parent.name + UpperName(entry.name) + "\\";
  Fault fault = EnterOperation(Operation::kFind, name);
  if (fault != Fault::kNone) return FaultStatus(fault);
  child->volume = parent.volume;
  // The entry as the parent's index holds it, when it does: an image's
  // tells where the child's records lie, so that the parent's are not
  // read again for each of its children.
  VolumeEntry known(entry.name, VolumeEntry::Kind::kDirectory);
  // Without an index, or without the entry in it, `known` keeps just the name and the directory
  // kind, and Child has to work from those.
  if (const DirectoryIndex* index = RunDirectories().Peek(parent.dir)) {
    // Only the exact spelling is accepted: a host directory may hold both "Sub" and "SUB", and the
    // record of one must not be used for the other.
    const int64_t at = index->Find(entry.name, [&](uint32_t candidate) {
      return index->name(candidate) == entry.name;
    });
    if (at >= 0) known = index->entry(static_cast<uint32_t>(at));
  }
  IoStatus status = parent.volume->Child(parent.dir, known, &child->dir);
  // A subdirectory that has gone since it was listed gives 3 rather than 2. `child` already has
  // its volume by now but not its name, so it is usable only after success.
  if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
  child->name = name;
  return {};
}

IoStatus FindFirstIn(const Place& place, std::string_view pattern,
                     FoundFile* found) {
  Fault fault =
      EnterOperation(Operation::kFind, place.name + std::string(pattern));
  if (fault != Fault::kNone) return FaultStatus(fault);
  return FindIn(place, pattern, found);
}

IoStatus SameFile(std::string_view dos_name_a, std::string_view dos_name_b,
                  bool* same, NameFrom from) {
  *same = false;
  NodeKey keys[2];
  std::string_view names[2] = {dos_name_a, dos_name_b};
  for (int i = 0; i < 2; ++i) {
    Fault fault = EnterOperation(Operation::kFind, names[i]);
    if (fault != Fault::kNone) {
      IoStatus injected = FaultStatus(fault);
      // An injected "not found" is treated like a real one: success, with `*same` still false.
      return injected.absent() ? IoStatus{} : injected;
    }
    Resolved resolved;
    IoStatus status = Resolve(names[i], from, &resolved);
    // A name that stands for a directory itself is compared by that directory's identity.
    if (status.ok() && !resolved.has_last) {
      keys[i] = resolved.place.dir.key;
      continue;
    }
    if (status.ok()) status = FindKey(resolved.place, resolved.last, &keys[i]);
    // The first name that finds nothing settles the answer, so when it is `dos_name_a`, the second
    // is neither looked up nor shown to the seam.
    if (!status.ok()) return status.absent() ? IoStatus{} : status;
  }
  *same = keys[0] == keys[1];
  return {};
}

IoStatus FindIdentity(std::string_view dos_name, NodeKey* key, NameFrom from) {
  Fault fault = EnterOperation(Operation::kFind, dos_name);
  if (fault != Fault::kNone) return FaultStatus(fault);
  Resolved resolved;
  IoStatus status = Resolve(dos_name, from, &resolved);
  if (!status.ok()) return status;
  // Unlike FindNamed, which gives 2 here, a name without a last part succeeds with the directory's
  // own key.
  if (!resolved.has_last) {
    *key = resolved.place.dir.key;
    return {};
  }
  return FindKey(resolved.place, resolved.last, key);
}

}  // namespace dosrt::host
