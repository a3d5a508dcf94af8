#include "host/host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "host/directory_index.h"
#include "host/drives.h"
#include "host/fault_seam.h"
#include "host/host_volume.h"
#include "host/waits.h"
#include "text/dos_names.h"

namespace dosrt::host {
namespace {

// How many directories' indexes stay in memory; the least recently used
// goes first. A run works through its areas' directories one after another
// and comes back to the data directory each time.
constexpr size_t kDirectoriesKept = 32;

// A DOS name taken apart: the directory it lies in and its last part as
// spelt (none when the name is the directory itself).
struct Resolved {
  Place place;
  bool has_last = false;
  std::string last;
};

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

// The run's state is never destroyed: files still open at the end close
// through it, whatever order the program's objects go in.
DirectoryCache& cache = *new DirectoryCache(kDirectoriesKept);
// The directory that each directory part of a name on a drive or a host
// path (the name up to its last separator) was found to be. Tools create
// files, never directories, so what was found stays true for the run.
auto& places =
    *new std::unordered_map<std::string, Place, NameHash, std::equal_to<>>;
// The directory part found last in `places`, and its directory.
std::string& last_directory = *new std::string;
Place& last_place = *new Place;

IoStatus Injected(Fault fault) { return {FaultError(fault)}; }

// Forgets every directory the run has found or read (the places its names
// led to, the directories' indexes, the descriptors the volumes keep open
// on them), as another run may have replaced any of them; the drives'
// volumes, open files and locks stay.
void ForgetWhatWasRead() {
  cache.Clear();
  places.clear();
  last_directory.clear();
  last_place = Place{};
  ForgetVolumeDirectories();
}

// Notes the directory a name's directory part (up to and with a separator)
// was found to be. The directories of a million areas' paths are not all
// kept: past a few thousand, the known ones are forgotten.
void Remember(std::string_view directory_part, const Place& place) {
  constexpr size_t kPlacesKept = 4096;
  if (places.size() >= kPlacesKept) places.clear();
  places.emplace(std::string(directory_part), place);
}

// The directory that `part` of `parent` names: the exact spelling first
// while the parent's names are not read, else the first of the entries the
// part may stand for that is a directory.
IoStatus FindDirectory(const Place& parent, std::string_view part,
                       Place* child) {
  child->volume = parent.volume;
  Volume& volume = *parent.volume;
  const DirectoryIndex* index = cache.Peek(parent.dir);
  if (index == nullptr) {
    IoStatus status =
        volume.Child(parent.dir, VolumeEntry(std::string(part)), &child->dir);
    if (!status.absent()) return status;
    status = cache.Get(volume, parent.dir, &index);
    if (!status.ok()) return status;
  }
  IoStatus failure{kPathNotFound};
  int64_t at = index->Find(part, [&](uint32_t candidate) {
    IoStatus status =
        volume.Child(parent.dir, index->entry(candidate), &child->dir);
    if (!status.ok() && !status.absent()) failure = status;
    return status.ok();
  });
  return at >= 0 ? IoStatus{} : failure;
}

// True for a name that a command line may give as a host path: one with
// neither a drive nor a leading '\\'.
bool IsHostPath(std::string_view name) {
  return !(name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') &&
         !(!name.empty() && name[0] == '\\');
}

IoStatus RootOf(std::string_view name, Place* root, bool* on_drive,
                std::string_view* rest) {
  *rest = name;
  *on_drive = false;
  // A name from a file starts with '\\' here where it started with '/'.
  const char letter = DriveOfName(name, NameFrom::kArgument);
  if (letter != 0 && name[0] != '\\') rest->remove_prefix(2);
  if (letter != 0) {
    IoStatus status = DriveVolume(letter, &root->volume);
    if (!status.ok()) return status;
    *on_drive = true;
  } else if (!name.empty() && name[0] == '/') {
    root->volume = &HostRootVolume();
  } else {
    root->volume = &CurrentDirectoryVolume();
  }
  return root->volume->Root(&root->dir);
}

// Takes `dos_name` apart, as it comes `from`. A name from a file that
// starts with '/' is taken as starting with '\\': on drive C.
IoStatus Resolve(std::string_view dos_name, NameFrom from, Resolved* out) {
  out->has_last = false;
  std::string_view name;
  if (from == NameFrom::kArgument && IsHostPath(dos_name)) {
    name = dos_name.substr(0, dos_name.find('\0'));
  } else {
    name = CutFileName(dos_name);
  }
  std::string on_drive_c;
  if (from == NameFrom::kFile && !name.empty() && name[0] == '/') {
    on_drive_c = "\\";
    on_drive_c.append(name.substr(1));
    name = on_drive_c;
  }
  const size_t last_separator = DirectoryPartLength(name);
  // A name whose directory part was found before (drives and host paths
  // only: a relative name depends on the current directory).
  bool remember = false;
  std::string_view last_part;
  if (last_separator > 0 &&
      (IsSeparator(name[0]) || (IsDriveLetter(name[0]) && name[1] == ':'))) {
    last_part = name.substr(last_separator);
    remember = !last_part.empty() && last_part != "." && last_part != "..";
  }
  const std::string_view directory_part = name.substr(0, last_separator);
  if (remember) {
    // Names of one directory come one after another: the last directory
    // part is known without a search.
    if (!last_directory.empty() && directory_part == last_directory) {
      // A caller that keeps its Resolved holds that directory already.
      if (out->place.volume != last_place.volume ||
          out->place.dir.key != last_place.dir.key ||
          out->place.dir.path != last_place.dir.path) {
        out->place = last_place;
      }
      out->has_last = true;
      out->last.assign(last_part);
      return {};
    }
    auto hit = places.find(directory_part);
    if (hit != places.end()) {
      last_directory.assign(directory_part);
      last_place = hit->second;
      out->place = hit->second;
      out->has_last = true;
      out->last.assign(last_part);
      return {};
    }
  }

  std::vector<Place> path(1);
  bool on_drive = false;
  std::string_view rest;
  // The longest part of the directory part found before, when the rest of
  // it does not climb above it; else the whole from the root.
  bool known = false;
  if (remember) {
    for (size_t end = last_separator - 1; end > 0 && !known; --end) {
      if (!IsSeparator(name[end - 1])) continue;
      const std::string_view after = directory_part.substr(end);
      if (after.find("..") != std::string_view::npos) break;
      auto hit = places.find(name.substr(0, end));
      if (hit == places.end()) continue;
      path[0] = hit->second;
      rest = name.substr(end);
      known = true;
    }
  }
  IoStatus status;
  if (!known) {
    status = RootOf(name, &path[0], &on_drive, &rest);
    if (!status.ok()) return status;
    if (remember && !rest.empty() && IsSeparator(rest[0])) {
      Remember(name.substr(0, rest.data() - name.data() + 1), path[0]);
    }
  }
  std::vector<std::string_view> parts;
  for (size_t i = 0; i < rest.size();) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    const size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    std::string_view part = rest.substr(start, i - start);
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string_view part = parts[k];
    if (part == "..") {
      if (path.size() > 1) {
        path.pop_back();
      } else if (from == NameFrom::kArgument && !on_drive &&
                 path[0].volume == &CurrentDirectoryVolume()) {
        // A command line's relative name above the current directory: the
        // host's own parent.
        status =
            path[0].volume->Child(path[0].dir, VolumeEntry(".."), &path[0].dir);
        if (!status.ok()) return status;
      }
      continue;
    }
    if (k + 1 == parts.size()) {
      out->place = path.back();
      out->has_last = true;
      out->last.assign(part);
      if (remember) Remember(directory_part, out->place);
      return {};
    }
    Place child;
    status = FindDirectory(path.back(), part, &child);
    if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
    path.push_back(child);
    // Each directory on the way is known by the name up to it, for the
    // names of its other subdirectories.
    const size_t end =
        static_cast<size_t>(part.data() - name.data()) + part.size();
    if (remember && end < name.size() && IsSeparator(name[end])) {
      Remember(name.substr(0, end + 1), child);
    }
  }
  out->place = path.back();
  return {};
}

// Resolve for a name that must name a file: 5 when it is a directory
// itself ("D:\").
IoStatus ResolveFileName(std::string_view dos_name, NameFrom from,
                         Resolved* out) {
  IoStatus status = Resolve(dos_name, from, out);
  if (status.ok() && !out->has_last) return {kAccessDenied};
  return status;
}

// The entry of `place` that `name` finds, the first that `accept` takes:
// asked of the volume by its exact spelling first while the directory's
// names are not read (no listing when the name is spelt as stored).
// `*stated`, when asked for, tells whether the volume's Stat gave the entry
// (its kind, size and key filled in) rather than the directory's names.
template <typename Accept>
IoStatus FindEntry(const Place& place, std::string_view name, Accept accept,
                   VolumeEntry* found, bool* stated = nullptr) {
  if (stated != nullptr) *stated = false;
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

IoStatus FindAny(const Place& place, std::string_view name, VolumeEntry* found,
                 bool* stated = nullptr) {
  return FindEntry(
      place, name, [](const VolumeEntry&) { return true; }, found, stated);
}

// The identity of the entry of `place` that `name` finds, links followed:
// the one Stat gave when it found the entry, else asked of the volume.
IoStatus FindKey(const Place& place, std::string_view name, NodeKey* key) {
  VolumeEntry entry;
  bool stated = false;
  IoStatus status = FindAny(place, name, &entry, &stated);
  if (status.ok() && !stated) status = place.volume->Stat(place.dir, &entry);
  if (status.ok()) *key = entry.key;
  return status;
}

// The entry that the name `dos_name` (no wildcards) finds, and where: a
// directory search, through the seam.
IoStatus FindNamed(std::string_view dos_name, NameFrom from, Resolved* resolved,
                   VolumeEntry* entry) {
  Fault fault = EnterOperation(Operation::kFind, dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  IoStatus status = Resolve(dos_name, from, resolved);
  if (!status.ok()) return status;
  if (!resolved->has_last) return {kFileNotFound};
  return FindAny(resolved->place, resolved->last, entry);
}

void Opened(const Place& place, std::string_view dos_name, NameFrom from,
            File* file) {
  file->volume = place.volume;
  file->name.assign(dos_name);
  file->from = from;
  file->size = file->handle.size;
  file->stream = file->handle.stream;
}

// The first ordinary file of `place` that `name` finds: its last part may
// hold wildcards, matched by 8.3 rules (the first in sorted order).
IoStatus FindIn(const Place& place, std::string_view name, FoundFile* found) {
  // A search reads the directory: every candidate is one of its names.
  const DirectoryIndex* index = nullptr;
  IoStatus status = cache.Get(*place.volume, place.dir, &index);
  if (!status.ok()) return status;
  IoStatus failure{kFileNotFound};
  int64_t size = 0;
  static VolumeEntry asked;  // reused: a search is made for every line
  const EntryList& entries = index->entries();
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

// The files and subdirectories of `place`, hidden ones left out, sorted.
IoStatus ListIn(const Place& place, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  const DirectoryIndex* index = nullptr;
  IoStatus status = cache.Get(*place.volume, place.dir, &index);
  if (!status.ok()) return status;
  // Room for them all at once: a list grown piece by piece would hold
  // three times a large directory's names for a moment.
  entries->reserve(index->size());
  for (uint32_t at = 0; at < index->size(); ++at) {
    VolumeEntry known = index->entry(at);
    if (known.name.empty() || known.name[0] == '.') continue;
    if (known.kind == VolumeEntry::Kind::kUnknown) {
      status = place.volume->Stat(place.dir, &known);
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

// The directory a name leads to: the place it resolves to, and its last
// part found as a directory there.
IoStatus ResolveDirectory(std::string_view dos_dir, NameFrom from,
                          Place* place) {
  Resolved resolved;
  IoStatus status = Resolve(dos_dir, from, &resolved);
  if (!status.ok()) return status;
  *place = resolved.place;
  if (resolved.has_last) {
    status = FindDirectory(resolved.place, resolved.last, place);
    if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
  }
  return {};
}

}  // namespace

IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file,
                  NameFrom from) {
  Fault fault = EnterOperation(Operation::kOpen, dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = ResolveFileName(dos_name, from, &resolved);
  if (!status.ok()) return status;
  const Place& place = resolved.place;
  // Most names are spelt as the volume has them: while the directory's
  // names are not read, the exact name is tried first, and the directory
  // is read only when it is not there.
  const DirectoryIndex* index = cache.Peek(place.dir);
  const bool exact_tried = index == nullptr;
  if (exact_tried) {
    status = place.volume->Open(place.dir, VolumeEntry(resolved.last),
                                for_writing, &file->handle);
    if (status.code() != kFileNotFound) {
      if (status.ok()) Opened(place, dos_name, from, file);
      return status;
    }
    status = cache.Get(*place.volume, place.dir, &index);
    if (!status.ok()) return status;
  }
  // The first entry the name stands for that is there to open; an exact
  // one that has gone gives way to the next.
  status = {kFileNotFound};
  index->Find(resolved.last, [&](uint32_t candidate) {
    const bool exact = index->name(candidate) == resolved.last;
    if (exact && exact_tried) return false;
    status = place.volume->Open(place.dir, index->entry(candidate), for_writing,
                                &file->handle);
    return !exact || status.code() != kFileNotFound;
  });
  if (status.ok()) Opened(place, dos_name, from, file);
  return status;
}

IoStatus CreateFile(std::string_view dos_name, File* file, NameFrom from) {
  Fault fault = EnterOperation(Operation::kCreate, dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = ResolveFileName(dos_name, from, &resolved);
  if (!status.ok()) return status;
  const Place& place = resolved.place;
  VolumeEntry existing;
  status = FindAny(place, resolved.last, &existing);
  if (status.ok()) {
    status = place.volume->Create(place.dir, existing.name, &file->handle);
  } else if (status.absent()) {
    const std::string name = NewFileName(resolved.last);
    status = place.volume->Create(place.dir, name, &file->handle);
    if (status.ok()) {
      cache.Created(place.dir, VolumeEntry(name, VolumeEntry::Kind::kFile));
    }
  }
  if (status.ok()) Opened(place, dos_name, from, file);
  return status;
}

namespace {

// CreateReplacement and CreateOwnReplacement: `temp_name` empty for the
// run's own temporary name; `temp_dos_name` names the file made.
IoStatus MakeReplacement(std::string_view dos_name, std::string_view temp_name,
                         const std::string& temp_dos_name, NameFrom from,
                         File* file, bool* not_ordinary) {
  if (not_ordinary != nullptr) *not_ordinary = false;
  Fault fault = EnterOperation(Operation::kCreate, temp_dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = ResolveFileName(dos_name, from, &resolved);
  if (!status.ok()) return status;
  const Place& place = resolved.place;
  VolumeEntry target;
  bool stated = false;
  status = FindAny(place, resolved.last, &target, &stated);
  if (status.absent()) {
    // A new file: it will have the name as DOS gives it.
    target = VolumeEntry(NewFileName(resolved.last), VolumeEntry::Kind::kFile);
  } else if (!status.ok()) {
    return status;
  } else {
    // What the name leads to, a link followed, must be an ordinary file: a
    // device, a FIFO or a directory is never put aside for a new file.
    VolumeEntry real = target;
    status = stated ? IoStatus{} : place.volume->Stat(place.dir, &real);
    if (!status.ok() && !status.absent()) return status;
    if (status.ok() && real.kind != VolumeEntry::Kind::kFile) {
      if (not_ordinary != nullptr) *not_ordinary = true;
      return {kAccessDenied};
    }
  }
  status = place.volume->CreateReplacement(place.dir, target, temp_name,
                                           &file->handle);
  if (status.ok()) Opened(place, temp_dos_name, from, file);
  return status;
}

}  // namespace

IoStatus CreateReplacement(std::string_view dos_name,
                           std::string_view temp_name, File* file,
                           NameFrom from, bool* not_ordinary) {
  const std::string_view cut = CutFileName(dos_name);
  const std::string temp_dos_name =
      std::string(cut.substr(0, DirectoryPartLength(cut))) +
      std::string(temp_name);
  return MakeReplacement(dos_name, temp_name, temp_dos_name, from, file,
                         not_ordinary);
}

IoStatus CreateOwnReplacement(std::string_view dos_name, File* file,
                              NameFrom from, bool* not_ordinary) {
  return MakeReplacement(dos_name, {}, std::string(dos_name), from, file,
                         not_ordinary);
}

IoStatus CommitReplacement(const File& file, IoStatus* directory_written) {
  *directory_written = {};
  Fault fault = EnterOperation(Operation::kRename, file.name);
  if (fault != Fault::kNone) return Injected(fault);
  if (!file.is_open()) return {kFileNotOpen};
  IoStatus status =
      file.volume->CommitReplacement(file.handle, directory_written);
  if (!status.ok()) return status;
  fault = EnterOperation(Operation::kSyncDirectory, file.name);
  if (fault != Fault::kNone) *directory_written = Injected(fault);
  return {};
}

IoStatus DiscardReplacement(const File& file) {
  Fault fault = EnterOperation(Operation::kRemove, file.name);
  if (fault != Fault::kNone) return Injected(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->DiscardReplacement(file.handle);
}

IoStatus KeepReplaced(const File& file, std::string_view backup_name,
                      KeptBackup* kept) {
  if (!file.is_open()) return {kFileNotOpen};
  Volume& volume = *file.volume;
  IoStatus status = volume.FindBackup(file.handle, backup_name, &kept->name,
                                      &kept->host_path, &kept->beside_name);
  if (!status.ok()) return status;
  const std::string temp_name = TemporaryNameFor(kept->name);
  // The seam sees the names beside the replacement's, as the tool spells
  // that.
  const std::string_view dir =
      std::string_view(file.name).substr(0, DirectoryPartLength(file.name));
  const std::string temp_dos_name = std::string(dir) + temp_name;
  const std::string backup_dos_name = std::string(dir) + kept->name;
  // A link costs nothing; a copy is made where the file system has none.
  Fault fault = EnterOperation(Operation::kBackup, temp_dos_name);
  status = fault != Fault::kNone ? Injected(fault)
                                 : volume.CopyReplaced(file.handle, temp_name,
                                                       /*link=*/true);
  if (!status.ok()) {
    fault = EnterOperation(Operation::kBackup, temp_dos_name);
    status = fault != Fault::kNone ? Injected(fault)
                                   : volume.CopyReplaced(file.handle, temp_name,
                                                         /*link=*/false);
    if (!status.ok()) return status;
  }
  fault = EnterOperation(Operation::kBackup, backup_dos_name);
  status = fault != Fault::kNone ? Injected(fault)
                                 : volume.RenameBesideReplaced(
                                       file.handle, temp_name, kept->name);
  if (!status.ok()) {
    IgnoreStatus(volume.RemoveBesideReplaced(file.handle, temp_name));
  }
  return status;
}

IoStatus TryLockBoard(std::string_view dos_board, bool exclusive, bool* taken,
                      NameFrom from) {
  *taken = false;
  Fault fault = EnterOperation(Operation::kLock, dos_board);
  if (fault != Fault::kNone) return Injected(fault);
  // A directory replaced while it was being locked is found again, a few
  // times at most.
  constexpr int kTries = 8;
  IoStatus status;
  for (int tried = 1; tried <= kTries; ++tried) {
    // Nothing found before counts: the directory may have been replaced
    // (a restore, a move) since the last try.
    ForgetWhatWasRead();
    Resolved resolved;
    status = ResolveFileName(dos_board, from, &resolved);
    if (!status.ok()) break;
    const Place& place = resolved.place;
    VolumeEntry board;
    status = FindAny(place, resolved.last, &board);
    if (status.absent()) {
      board.name = resolved.last;
    } else if (!status.ok()) {
      break;
    }
    status =
        place.volume->TryLockBeside(place.dir, board.name, exclusive, taken);
    if (!status.absent()) break;
  }
  // What was read of the directories before the lock was held may be what
  // another run changed since: it is read again.
  ForgetWhatWasRead();
  return status.absent() ? IoStatus{kPathNotFound} : status;
}

IoStatus ReadAt(const File& file, int64_t offset, void* buffer, size_t count,
                size_t* got) {
  *got = 0;
  Fault fault = EnterOperation(Operation::kRead, file.name);
  if (fault == Fault::kShortRead)
    count /= 2;  // the read comes back short
  else if (fault != Fault::kNone)
    return Injected(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->ReadAt(file.handle, offset, buffer, count, got);
}

IoStatus WriteAt(const File& file, int64_t offset, const void* buffer,
                 size_t count, size_t* put) {
  *put = 0;
  Fault fault = EnterOperation(Operation::kWrite, file.name);
  if (fault != Fault::kNone && fault != Fault::kShortWrite) {
    return Injected(fault);
  }
  if (!file.is_open()) return {kFileNotOpen};
  if (fault == Fault::kShortWrite) {
    // Half the bytes go out, as on a disk that fills up mid-write.
    IgnoreStatus(
        file.volume->WriteAt(file.handle, offset, buffer, count / 2, put));
    return {kDiskWriteError};
  }
  return file.volume->WriteAt(file.handle, offset, buffer, count, put);
}

IoStatus Truncate(const File& file, int64_t size) {
  Fault fault = EnterOperation(Operation::kTruncate, file.name);
  if (fault != Fault::kNone) return Injected(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->Truncate(file.handle, size);
}

IoStatus FileSize(const File& file, int64_t* size) {
  Fault fault = EnterOperation(Operation::kSize, file.name);
  if (fault != Fault::kNone) return Injected(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->Size(file.handle, size);
}

IoStatus CloseFile(File* file) {
  if (!file->is_open()) return {};
  Fault fault = EnterOperation(Operation::kClose, file->name);
  Volume* volume = file->volume;
  file->volume = nullptr;
  IoStatus status = volume->Close(&file->handle);
  return fault != Fault::kNone ? Injected(fault) : status;
}

IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found,
                   NameFrom from) {
  Fault fault = EnterOperation(Operation::kFind, dos_pattern);
  if (fault != Fault::kNone) return Injected(fault);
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

void KeepTimeZone() {
  if (getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
  tzset();
}

std::string TemporaryNameFor(std::string_view last_part) {
  return std::string(last_part) + "." + std::to_string(getpid()) + ".tmp";
}

IoStatus ListDirectory(std::string_view dos_dir,
                       std::vector<DirectoryEntry>* entries, NameFrom from) {
  entries->clear();
  Fault fault = EnterOperation(Operation::kFind, dos_dir);
  if (fault != Fault::kNone) return Injected(fault);
  Place place;
  IoStatus status = ResolveDirectory(dos_dir, from, &place);
  if (!status.ok()) return status;
  return ListIn(place, entries);
}

IoStatus FindPlace(std::string_view dos_dir, Place* place, NameFrom from) {
  Fault fault = EnterOperation(Operation::kFind, dos_dir);
  if (fault != Fault::kNone) return Injected(fault);
  IoStatus status = ResolveDirectory(dos_dir, from, place);
  if (status.ok()) place->name.assign(dos_dir);
  return status;
}

IoStatus ListPlace(const Place& place, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  Fault fault = EnterOperation(Operation::kFind, place.name);
  if (fault != Fault::kNone) return Injected(fault);
  return ListIn(place, entries);
}

IoStatus EnterPlace(const Place& parent, const DirectoryEntry& entry,
                    Place* child) {
  const std::string name = parent.name + UpperName(entry.name) + "\\";
  Fault fault = EnterOperation(Operation::kFind, name);
  if (fault != Fault::kNone) return Injected(fault);
  child->volume = parent.volume;
  // The entry as the parent's index holds it, when it does: an image's
  // tells where the child's records lie, so that the parent's are not
  // read again for each of its children.
  VolumeEntry known(entry.name, VolumeEntry::Kind::kDirectory);
  if (const DirectoryIndex* index = cache.Peek(parent.dir)) {
    const int64_t at = index->Find(entry.name, [&](uint32_t candidate) {
      return index->name(candidate) == entry.name;
    });
    if (at >= 0) known = index->entry(static_cast<uint32_t>(at));
  }
  IoStatus status = parent.volume->Child(parent.dir, known, &child->dir);
  if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
  child->name = name;
  return {};
}

IoStatus FindFirstIn(const Place& place, std::string_view pattern,
                     FoundFile* found) {
  Fault fault =
      EnterOperation(Operation::kFind, place.name + std::string(pattern));
  if (fault != Fault::kNone) return Injected(fault);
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
      IoStatus injected = Injected(fault);
      return injected.absent() ? IoStatus{} : injected;
    }
    Resolved resolved;
    IoStatus status = Resolve(names[i], from, &resolved);
    if (status.ok() && !resolved.has_last) {
      keys[i] = resolved.place.dir.key;
      continue;
    }
    if (status.ok()) status = FindKey(resolved.place, resolved.last, &keys[i]);
    if (!status.ok()) return status.absent() ? IoStatus{} : status;
  }
  *same = keys[0] == keys[1];
  return {};
}

IoStatus WriteScreen(std::string_view bytes, size_t* put) {
  *put = 0;
  Fault fault = EnterOperation(Operation::kConsole, "CON");
  if (fault != Fault::kNone) return {kGeneralFailure};
  IoStatus status = WriteWaiting(STDERR_FILENO, bytes, put);
  if (status.ok() || status.code() == kInterrupted) return status;
  return {kGeneralFailure};
}

void WriteScreenNow(std::string_view bytes) {
  Fault fault = EnterOperation(Operation::kConsole, "CON");
  if (fault != Fault::kNone) return;
  WriteWithoutWaiting(STDERR_FILENO, bytes);
}

void WriteOutput(std::string_view bytes) {
  size_t put = 0;
  IgnoreStatus(WriteWaiting(STDOUT_FILENO, bytes, &put));
}

IoStatus WriteData(std::string_view bytes) {
  Fault fault = EnterOperation(Operation::kWrite, "standard output");
  if (fault != Fault::kNone) return {kDiskWriteError};
  size_t put = 0;
  IoStatus status = WriteWaiting(STDOUT_FILENO, bytes, &put);
  if (status.ok() || status.code() == kInterrupted) return status;
  return {kDiskWriteError};
}

bool ScreenIsTerminal() { return isatty(STDERR_FILENO) == 1; }

PlainRead OpenPlainFile(const std::string& path, bool any_case, File* file,
                        int* system_error) {
  VolumeEntry::Kind kind;
  VolumeFile handle;
  *system_error = OpenPlainHostFile(path, any_case, &handle, &kind);
  if (*system_error != 0) return PlainRead::kSystemError;
  if (kind == VolumeEntry::Kind::kDirectory) return PlainRead::kDirectory;
  if (kind != VolumeEntry::Kind::kFile) return PlainRead::kNotOrdinary;
  file->volume = &HostRootVolume();
  file->handle = handle;
  file->name = path;
  file->from = NameFrom::kArgument;  // a host path
  file->size = handle.size;
  return PlainRead::kRead;
}

void ForgetDirectories() {
  ForgetWhatWasRead();
  ForgetDrives();
}

std::string_view HostDirectoryFiles::name(size_t k) const {
  return listed->name(files[k]);
}

IoStatus ListHostFiles(std::string_view dir, bool host_path,
                       std::string_view suffix, std::string* absolute,
                       HostDirectoryFiles* files) {
  absolute->clear();
  *files = HostDirectoryFiles{};
  Fault fault = EnterOperation(Operation::kFind, dir);
  if (fault != Fault::kNone) return Injected(fault);
  Place place;
  IoStatus status;
  if (host_path) {
    // The path as spelt, from the host's root or the current directory.
    const bool from_root = !dir.empty() && dir[0] == '/';
    place.volume = from_root ? &HostRootVolume() : &CurrentDirectoryVolume();
    Directory root;
    status = place.volume->Root(&root);
    if (!status.ok()) return status;
    std::string_view rest = dir;
    while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    place.dir = root;
    if (!rest.empty()) {
      status =
          place.volume->Child(root, VolumeEntry(std::string(rest)), &place.dir);
    }
  } else {
    status = ResolveDirectory(dir, NameFrom::kArgument, &place);
  }
  if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
  // An image's nodes are known by their sectors; a host's have none.
  if (place.dir.key.sector != 0) return {kWriteProtected};
  char* real = realpath(place.dir.path.c_str(), nullptr);
  if (real == nullptr) return {ErrorNumber(errno)};
  absolute->assign(real);
  std::free(real);
  // The directory's index is read as the run's look-ups read it, and
  // shared with them: a data directory of a million listings is held once.
  status = cache.Share(*place.volume, place.dir, &files->listed);
  if (!status.ok()) return status;
  const DirectoryIndex& listed = *files->listed;
  files->files.reserve(listed.size());
  files->keys.reserve(listed.size());
  VolumeEntry asked;
  for (uint32_t at = 0; at < listed.size(); ++at) {
    const std::string_view name = listed.name(at);
    if (!EndsInAnyCase(name, suffix)) continue;
    asked.name.assign(name);
    status = place.volume->Stat(place.dir, &asked);
    if (status.absent()) continue;  // a link that leads nowhere
    if (!status.ok()) {
      *files = HostDirectoryFiles{};
      return status;
    }
    if (asked.kind == VolumeEntry::Kind::kFile) {
      files->files.push_back(at);
      files->keys.push_back({asked.key.device, asked.key.inode});
    }
  }
  return {};
}

IoStatus FindIdentity(std::string_view dos_name, NodeKey* key, NameFrom from) {
  Fault fault = EnterOperation(Operation::kFind, dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = Resolve(dos_name, from, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) {
    *key = resolved.place.dir.key;
    return {};
  }
  return FindKey(resolved.place, resolved.last, key);
}

bool HostPathOf(const File& file, std::string* path) {
  if (dynamic_cast<HostVolume*>(file.volume) == nullptr ||
      !file.handle.is_open()) {
    return false;
  }
  const std::string link =
      "/proc/self/fd/" + std::to_string(file.handle.handle);
  char target[4096];
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) == sizeof target || target[0] != '/') {
    return false;
  }
  path->assign(target, static_cast<size_t>(n));
  return true;
}

char DriveOfName(std::string_view dos_name, NameFrom from) {
  if (dos_name.size() >= 2 && IsDriveLetter(dos_name[0]) &&
      dos_name[1] == ':') {
    return static_cast<char>(dos_name[0] & ~0x20);
  }
  if (dos_name.empty()) return 0;
  const bool root =
      dos_name[0] == '\\' || (from == NameFrom::kFile && dos_name[0] == '/');
  return root ? 'C' : 0;
}

}  // namespace dosrt::host
