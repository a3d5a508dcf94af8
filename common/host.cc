/*
 * Turns DOS names into a volume, a directory on it and a last part, then runs the file operations
 * there. Resolve walks the directory parts with FindDirectory but leaves the last part unchecked;
 * each operation matches it by its own rule, through FindEntry or the directory's index. `cache`
 * keeps directory listings and `places` keeps directories already reached; both last for the run,
 * until ForgetDirectories empties them. An opened File carries its volume and handle, so later
 * reads, writes and closing do not resolve the name again. Operations with a fault point pass
 * EnterOperation before they touch a volume, so tests can make them fail there.
 */
#include "common/host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "common/directory_index.h"
#include "common/dos_names.h"
#include "common/drives.h"
#include "common/fault_seam.h"
#include "common/host_volume.h"

namespace dosrt::host {
namespace {

// How many directories' indexes stay in memory; the least recently used
// goes first. A run works through its areas' directories one after another
// and comes back to the data directory each time.
constexpr size_t kDirectoriesKept = 32;

// A directory of a volume.
struct Place {
  // Not owned: nothing here deletes it. The copies kept in `places` hold the same pointer until
  // ForgetDirectories clears them.
  Volume* volume = nullptr;
  Directory dir;
};

// A DOS name taken apart: the directory it lies in and its last part as
// spelt (none when the name is the directory itself).
struct Resolved {
  Place place;
  bool has_last = false;
  std::string last;
};

// Together with std::equal_to<>, the transparent hash lets `places` be searched with a
// string_view, so a lookup builds no std::string.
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

IoStatus Injected(Fault fault) { return {FaultError(fault)}; }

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
    // Success and real failures both end here. Only an absent name goes on to the listing, as it
    // may be stored in another spelling.
    if (!status.absent()) return status;
    status = cache.Get(volume, parent.dir, &index);
    if (!status.ok()) return status;
  }
  // What is returned when no candidate turns out to be a directory. A candidate that fails for a
  // reason other than absence replaces it, but the search goes on, and a later directory still
  // wins over that failure.
  IoStatus failure{kPathNotFound};
  int64_t at = index->Find(part, [&](uint32_t candidate) {
    IoStatus status =
        volume.Child(parent.dir, index->entry(candidate), &child->dir);
    if (!status.ok() && !status.absent()) failure = status;
    return status.ok();
  });
  return at >= 0 ? IoStatus{} : failure;
}

// Picks the volume a name starts on and what is left to walk. "D:\GAMES" gives drive D and
// "\GAMES"; "D:GAMES" gives "GAMES" and also starts at the root, as drives have no current
// directory of their own here. "\GAMES" is on drive C, "/srv/a" starts at the host's root, and
// anything else, the empty name included, at the current directory.
IoStatus RootOf(std::string_view name, Place* root, bool* on_drive,
                std::string_view* rest) {
  *rest = name;
  *on_drive = false;
  char letter = 0;
  if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') {
    letter = name[0];
    rest->remove_prefix(2);
  } else if (!name.empty() && name[0] == '\\') {
    letter = 'C';
  }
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

// Walks the name from its root, keeping the directories passed on a stack, and stops before the
// last part. That part is not looked up, so a file yet to be created resolves too. For
// "D:\GAMES\..\A.ZIP" the stack is root, then root and GAMES, then root again; the place is the
// root and the last part "A.ZIP". GAMES must exist all the same.
IoStatus Resolve(std::string_view dos_name, Resolved* out) {
  out->has_last = false;
  // The parts below are views into the caller's name, which is why `last` is assigned as a copy.
  const std::string_view name = CutFileName(dos_name);
  const size_t last_separator = DirectoryPartLength(name);
  // A name whose directory part was found before (drives and host paths
  // only: a relative name depends on the current directory).
  bool remember = false;
  std::string_view last_part;
  if (last_separator > 0 &&
      (IsSeparator(name[0]) || (IsDriveLetter(name[0]) && name[1] == ':'))) {
    last_part = name.substr(last_separator);
    // With these endings the directory part is not where the last part lies. "D:\GAMES\" resolves
    // to the last part GAMES in the root; stored under "D:\GAMES\", that root would later be taken
    // as the directory of "D:\GAMES\A.ZIP".
    remember = !last_part.empty() && last_part != "." && last_part != "..";
  }
  const std::string_view directory_part = name.substr(0, last_separator);
  if (remember) {
    // A hit skips the drive lookup and the whole walk. Keys are compared as spelt, so "D:\games\"
    // and "D:\GAMES\" are separate entries for one directory.
    auto hit = places.find(directory_part);
    if (hit != places.end()) {
      out->place = hit->second;
      out->has_last = true;
      out->last.assign(last_part);
      return {};
    }
  }

  // path[0] is the starting directory and path.back() the one reached so far. The stack is never
  // empty, since '..' pops only while more than one is left.
  std::vector<Place> path(1);
  bool on_drive = false;
  std::string_view rest;
  IoStatus status = RootOf(name, &path[0], &on_drive, &rest);
  if (!status.ok()) return status;
  std::vector<std::string_view> parts;
  for (size_t i = 0; i < rest.size();) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    const size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    std::string_view part = rest.substr(start, i - start);
    // Repeated separators and "." vanish here: "A\\.\B" becomes A and B.
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string_view part = parts[k];
    if (part == "..") {
      // Going up returns to the directory the name came through, without asking the volume, so
      // '..' after a linked directory does not lead to the link target's parent. At the root of a
      // drive or of the host, neither branch applies and '..' is dropped.
      if (path.size() > 1) {
        path.pop_back();
      } else if (!on_drive && path[0].volume == &CurrentDirectoryVolume()) {
        // Above the current directory: the host's own parent.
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
      // Stored only after every directory on the way was found, so a failed walk is tried afresh
      // next time.
      if (remember) places.emplace(std::string(directory_part), out->place);
      return {};
    }
    Place child;
    status = FindDirectory(path.back(), part, &child);
    // A directory missing on the way is a path error, whichever form of absence was reported, and
    // so differs from a missing file.
    if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
    path.push_back(child);
  }
  // Reached when the name has no parts or ends in '..': the place is then the directory meant, and
  // `has_last` stays false.
  out->place = path.back();
  return {};
}

// Resolve for a name that must name a file: 5 when it is a directory
// itself ("D:\").
IoStatus ResolveFileName(std::string_view dos_name, Resolved* out) {
  IoStatus status = Resolve(dos_name, out);
  // "D:\GAMES\" passes this test, because its last part is GAMES.
  if (status.ok() && !out->has_last) return {kAccessDenied};
  return status;
}

// The entry of `place` that `name` finds, the first that `accept` takes:
// asked of the volume by its exact spelling first while the directory's
// names are not read (no listing when the name is spelt as stored).
template <typename Accept>
IoStatus FindEntry(const Place& place, std::string_view name, Accept accept,
                   VolumeEntry* found) {
  const DirectoryIndex* index = cache.Peek(place.dir);
  if (index == nullptr) {
    VolumeEntry exact{std::string(name)};
    IoStatus status = place.volume->Stat(place.dir, &exact);
    if (status.ok() && accept(exact)) {
      *found = std::move(exact);
      return {};
    }
    // A name that is absent and one that `accept` refused both go on to the index, where another
    // entry may match. Other failures end the search.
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

// Takes an entry of any kind, directories included; callers get no check that it is a file.
IoStatus FindAny(const Place& place, std::string_view name,
                 VolumeEntry* found) {
  return FindEntry(
      place, name, [](const VolumeEntry&) { return true; }, found);
}

// Fills in the rest of a File once the volume has set its handle. The size is a snapshot from the
// opening.
void Opened(const Place& place, std::string_view dos_name, File* file) {
  file->volume = place.volume;
  file->name.assign(dos_name);
  file->size = file->handle.size;
}

}  // namespace

IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file) {
  Fault fault = EnterOperation(Operation::kOpen, dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = ResolveFileName(dos_name, &resolved);
  if (!status.ok()) return status;
  const Place& place = resolved.place;
  // Most names are spelt as the volume has them: the exact name is tried
  // first, and the directory is read only when it is not there.
  status = place.volume->Open(place.dir, VolumeEntry(resolved.last),
                              for_writing, &file->handle);
  // Only a missing name leads to the listing; a refusal such as access denied is final, even if
  // another spelling would match.
  if (status.code == kFileNotFound) {
    const DirectoryIndex* index = nullptr;
    status = cache.Get(*place.volume, place.dir, &index);
    if (!status.ok()) return status;
    // The exact spelling has just failed, so it is passed over. Asking for "readme.txt" can then
    // open a stored "README.TXT".
    int64_t at = index->Find(resolved.last, [&](uint32_t candidate) {
      return index->entry(candidate).name != resolved.last;
    });
    if (at < 0) return {kFileNotFound};
    status =
        place.volume->Open(place.dir, index->entry(static_cast<uint32_t>(at)),
                           for_writing, &file->handle);
  }
  if (status.ok()) Opened(place, dos_name, file);
  return status;
}

// Looks for an existing entry first, since creating straight away could put a second file beside
// one that differs only in case. An existing file keeps its stored name; a new one is made in
// upper case, so "sffiles.bbs" becomes "SFFILES.BBS".
IoStatus CreateFile(std::string_view dos_name, File* file) {
  Fault fault = EnterOperation(Operation::kCreate, dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = ResolveFileName(dos_name, &resolved);
  if (!status.ok()) return status;
  const Place& place = resolved.place;
  VolumeEntry existing;
  status = FindAny(place, resolved.last, &existing);
  if (status.ok()) {
    status = place.volume->Create(place.dir, existing.name, &file->handle);
  } else if (status.absent()) {
    const std::string name = UpperName(resolved.last);
    status = place.volume->Create(place.dir, name, &file->handle);
    if (status.ok()) {
      // The index may already be in memory, and without this later lookups through it would miss
      // the new file.
      cache.Created(place.dir, VolumeEntry(name, VolumeEntry::Kind::kFile));
    }
  }
  if (status.ok()) Opened(place, dos_name, file);
  return status;
}

// Opens a temporary file beside the one to be replaced, which must already exist. `dos_name` is
// what gets resolved, while the fault point and the File's name use the temporary one:
// "D:\DATA\A.BBS" with "A.TMP" gives "D:\DATA\A.TMP". The caller then calls CommitReplacement or
// DiscardReplacement while the file is still open.
IoStatus CreateReplacement(std::string_view dos_name,
                           std::string_view temp_name, File* file) {
  const std::string_view cut = CutFileName(dos_name);
  const std::string temp_dos_name =
      std::string(cut.substr(0, DirectoryPartLength(cut))) +
      std::string(temp_name);
  Fault fault = EnterOperation(Operation::kCreate, temp_dos_name);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = ResolveFileName(dos_name, &resolved);
  if (!status.ok()) return status;
  const Place& place = resolved.place;
  VolumeEntry existing;
  status = FindAny(place, resolved.last, &existing);
  if (!status.ok()) return status;
  status = place.volume->CreateReplacement(place.dir, existing, temp_name,
                                           &file->handle);
  if (status.ok()) Opened(place, temp_dos_name, file);
  return status;
}

// Needs the handle, so it must come before CloseFile. The File is left as it is, and closing it
// remains the caller's task.
IoStatus CommitReplacement(const File& file) {
  Fault fault = EnterOperation(Operation::kRename, file.name);
  if (fault != Fault::kNone) return Injected(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->CommitReplacement(file.handle);
}

IoStatus DiscardReplacement(const File& file) {
  Fault fault = EnterOperation(Operation::kRemove, file.name);
  if (fault != Fault::kNone) return Injected(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->DiscardReplacement(file.handle);
}

IoStatus TryLockDirectory(std::string_view dos_dir, bool exclusive,
                          bool* taken) {
  *taken = false;
  Fault fault = EnterOperation(Operation::kLock, dos_dir);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = Resolve(dos_dir, &resolved);
  if (!status.ok()) return status;
  // A separate copy, because FindDirectory may read the parent again after it has begun to write
  // the child.
  Place place = resolved.place;
  // "D:\DATA" resolves to DATA in the root and needs one more step down; "D:\" is already the
  // directory.
  if (resolved.has_last) {
    status = FindDirectory(resolved.place, resolved.last, &place);
    if (!status.ok()) return status;
  }
  return place.volume->TryLock(place.dir, exclusive, taken);
}

IoStatus ReadAt(const File& file, int64_t offset, void* buffer, size_t count,
                size_t* got) {
  *got = 0;
  Fault fault = EnterOperation(Operation::kRead, file.name);
  // A short read is a success with fewer bytes: 512 asked for become 256, and 1 becomes 0.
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
  // A short write is let through to the open test, as it still has to put real bytes in the file.
  if (fault != Fault::kNone && fault != Fault::kShortWrite) {
    return Injected(fault);
  }
  if (!file.is_open()) return {kFileNotOpen};
  if (fault == Fault::kShortWrite) {
    // Half the bytes go out, as on a disk that fills up mid-write.
    file.volume->WriteAt(file.handle, offset, buffer, count / 2, put);
    // The volume's own status is dropped: the caller gets the disk error, with `*put` telling how
    // much was written, at most 50 of 101 bytes.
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

// Asks the volume for the present size. File::size keeps its value from the opening, even after
// WriteAt or Truncate.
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
  // Cleared before the volume closes the handle, so the File lets go of its volume even if closing
  // fails. An injected fault changes only the result returned; the handle is closed either way.
  file->volume = nullptr;
  IoStatus status = volume->Close(&file->handle);
  return fault != Fault::kNone ? Injected(fault) : status;
}

// The static scratch objects and the shared cache allow one call at a time. `found` is written
// only on success.
IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found) {
  Fault fault = EnterOperation(Operation::kFind, dos_pattern);
  if (fault != Fault::kNone) return Injected(fault);
  static Resolved resolved;  // reused, as its strings are: one per line
  IoStatus status = Resolve(dos_pattern, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) return {kFileNotFound};
  const Place& place = resolved.place;
  // A search reads the directory: every candidate is one of its names.
  const DirectoryIndex* index = nullptr;
  // The index stays in the cache, which drops old ones when it needs room, so no other cache call
  // is made while it is in use.
  status = cache.Get(*place.volume, place.dir, &index);
  if (!status.ok()) return status;
  IoStatus failure{kFileNotFound};
  int64_t size = 0;
  static VolumeEntry asked;  // reused: a search is made for every line
  // Accepts ordinary files only and, on accepting one, leaves its size in `size`. The cheap
  // refusals come first; the volume is asked only when the listing lacks the kind or the size.
  auto ordinary = [&](uint32_t at) {
    const VolumeEntry& entry = index->entry(at);
    if (entry.name.empty() || entry.name[0] == '.') return false;
    if (entry.kind == VolumeEntry::Kind::kDirectory) return false;
    const VolumeEntry* known = &entry;
    if (entry.kind == VolumeEntry::Kind::kUnknown || !entry.size) {
      asked.name = entry.name;
      IoStatus stat = place.volume->Stat(place.dir, &asked);
      if (!stat.ok()) {
        // Remembered while the search goes on; it is reported only if no other candidate is
        // accepted.
        if (!stat.absent()) failure = stat;
        return false;
      }
      known = &asked;
    }
    if (known->kind != VolumeEntry::Kind::kFile) return false;
    size = known->size.value_or(0);
    return true;
  };
  int64_t at = -1;
  if (HasWildcard(resolved.last)) {
    const std::string pattern = LookupKey83(resolved.last, true);
    std::vector<uint32_t> matches;
    for (uint32_t i = 0; i < index->entries().size(); ++i) {
      std::string key = EntryKey83(UpperName(index->entry(i).name));
      if (!key.empty() && KeyMatches(pattern, key)) matches.push_back(i);
    }
    // Sorting before the test makes the result independent of the listing's order, and entries
    // after the first ordinary file are never asked about. If the first match is a directory, the
    // next one is tried.
    std::sort(matches.begin(), matches.end(), [&](uint32_t a, uint32_t b) {
      return NameBefore(index->entry(a).name, index->entry(b).name);
    });
    for (uint32_t match : matches) {
      if (ordinary(match)) {
        at = match;
        break;
      }
    }
  } else {
    at = index->Find(resolved.last, ordinary);
  }
  if (at < 0) return failure;
  found->name = index->entry(static_cast<uint32_t>(at)).name;
  found->size = size;
  return {};
}

IoStatus ListDirectory(std::string_view dos_dir,
                       std::vector<DirectoryEntry>* entries) {
  entries->clear();
  Fault fault = EnterOperation(Operation::kFind, dos_dir);
  if (fault != Fault::kNone) return Injected(fault);
  Resolved resolved;
  IoStatus status = Resolve(dos_dir, &resolved);
  if (!status.ok()) return status;
  Place place = resolved.place;
  if (resolved.has_last) {
    status = FindDirectory(resolved.place, resolved.last, &place);
    if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
  }
  const DirectoryIndex* index = nullptr;
  status = cache.Get(*place.volume, place.dir, &index);
  if (!status.ok()) return status;
  for (const VolumeEntry& entry : index->entries()) {
    // Leaves out hidden names as well as "." and "..".
    if (entry.name.empty() || entry.name[0] == '.') continue;
    // A copy, since Stat writes to its entry and the index's own must stay as it is.
    VolumeEntry known = entry;
    if (known.kind == VolumeEntry::Kind::kUnknown) {
      status = place.volume->Stat(place.dir, &known);
      // An entry that can no longer be found is left out. Any other failure ends the listing, and
      // `entries` may then hold an unsorted part of it.
      if (status.absent()) continue;
      if (!status.ok()) return status;
    }
    if (known.kind == VolumeEntry::Kind::kFile ||
        known.kind == VolumeEntry::Kind::kDirectory) {
      entries->push_back(DirectoryEntry{
          entry.name, known.kind == VolumeEntry::Kind::kDirectory});
    }
  }
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) {
              return NameBefore(a.name, b.name);
            });
  return {};
}

// Compares node keys instead of names, so different spellings of one file agree. Any failure on
// either side gives false, and there is no fault point here.
bool SameFile(std::string_view dos_name_a, std::string_view dos_name_b) {
  NodeKey keys[2];
  std::string_view names[2] = {dos_name_a, dos_name_b};
  for (int i = 0; i < 2; ++i) {
    Resolved resolved;
    if (!Resolve(names[i], &resolved).ok()) return false;
    if (!resolved.has_last) {
      keys[i] = resolved.place.dir.key;
      continue;
    }
    VolumeEntry entry;
    // Stat follows even a successful find, because an entry taken from the index may not carry all
    // that Stat fills in, and the key is needed below.
    if (!FindAny(resolved.place, resolved.last, &entry).ok() ||
        !resolved.place.volume->Stat(resolved.place.dir, &entry).ok()) {
      return false;
    }
    keys[i] = entry.key;
  }
  return keys[0] == keys[1];
}

// Writes to standard error until all bytes are out, as one write may take only some of them. An
// interrupted write is repeated; a result of 0 counts as failure, which keeps the loop from
// running forever. An injected fault gives the general failure, not its own number.
IoStatus WriteScreen(std::string_view bytes) {
  Fault fault = EnterOperation(Operation::kConsole, "CON");
  if (fault != Fault::kNone) return {kGeneralFailure};
  while (!bytes.empty()) {
    ssize_t n = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {kGeneralFailure};
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// The same loop on standard output, with no fault point. It stops at the first failure and the
// caller is not told.
void WriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool ScreenIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// Bypasses Resolve and the drive mappings. `file` is left untouched unless the result is kRead.
PlainRead OpenPlainFile(const std::string& path, bool any_case, File* file,
                        int* system_error) {
  VolumeEntry::Kind kind;
  VolumeFile handle;
  *system_error = OpenPlainHostFile(path, any_case, &handle, &kind);
  if (*system_error != 0) return PlainRead::kSystemError;
  if (kind == VolumeEntry::Kind::kDirectory) return PlainRead::kDirectory;
  if (kind != VolumeEntry::Kind::kFile) return PlainRead::kNotOrdinary;
  // A plain host path belongs to the host's volume, so ReadAt and CloseFile work on this File as
  // on any other.
  file->volume = &HostRootVolume();
  file->handle = handle;
  file->name = path;
  file->size = handle.size;
  return PlainRead::kRead;
}

// All three go together: a Place points to a volume and a directory found earlier, so entries kept
// past this call could lead to what the drives no longer use.
void ForgetDirectories() {
  cache.Clear();
  places.clear();
  ForgetDrives();
}

}  // namespace dosrt::host
