#include "host/names/name_resolution.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

#include "host/drives/drives.h"
#include "host/names/run_directories.h"
#include "text/dos_names.h"

namespace dosrt::host {
namespace {

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

// The directory that each directory part of a name on a drive or a host
// path (the name up to its last separator) was found to be. Tools create
// files, never directories, so what was found stays true for the run; like
// the run's directories, never destroyed.
auto& places =
    *new std::unordered_map<std::string, Place, NameHash, std::equal_to<>>;
// The directory part found last in `places`, and its directory.
std::string& last_directory = *new std::string;
Place& last_place = *new Place;

// A name on its way through the rules of Resolve: the name as they take
// it, its directory part, where it came from, whether the directories
// found for it are remembered, and whether it names a drive.
struct NameWalk {
  std::string_view name;
  std::string_view directory_part;
  NameFrom from = NameFrom::kFile;
  bool remember = false;
  bool on_drive = false;
};

// Notes the directory a name's directory part (up to and with a separator)
// was found to be. The directories of a million areas' paths are not all
// kept: past a few thousand, the known ones are forgotten.
void Remember(std::string_view directory_part, const Place& place) {
  constexpr size_t kPlacesKept = 4096;
  if (places.size() >= kPlacesKept) places.clear();
  places.emplace(std::string(directory_part), place);
}

// True for a name that a command line may give as a host path: one with
// neither a drive nor a leading '\\'.
bool IsHostPath(std::string_view name) {
  return !(name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') &&
         !(!name.empty() && name[0] == '\\');
}

// The name as the rules take it: a command line's host path cut at a NUL
// only, any other at 79 bytes; a name from a file that starts with '/'
// spelt as starting with '\\', on drive C (in `*storage`).
std::string_view NameAsGiven(std::string_view dos_name, NameFrom from,
                             std::string* storage) {
  std::string_view name;
  if (from == NameFrom::kArgument && IsHostPath(dos_name)) {
    name = dos_name.substr(0, dos_name.find('\0'));
  } else {
    name = CutFileName(dos_name);
  }
  if (from == NameFrom::kFile && !name.empty() && name[0] == '/') {
    *storage = "\\";
    storage->append(name.substr(1));
    name = *storage;
  }
  return name;
}

// True when the directories found for `name` are remembered: a name on a
// drive or from a root (a relative name depends on the current directory)
// whose last part, `*last_part`, is a name rather than "." or "..".
bool IsRemembered(std::string_view name, size_t last_separator,
                  std::string_view* last_part) {
  if (last_separator == 0 ||
      !(IsSeparator(name[0]) || (IsDriveLetter(name[0]) && name[1] == ':'))) {
    return false;
  }
  *last_part = name.substr(last_separator);
  return !last_part->empty() && *last_part != "." && *last_part != "..";
}

// The rule of the known directory: a directory part found before resolves
// without a search. Names of one directory come one after another, so the
// last one found is tried first. False when it was not found before.
bool RecallDirectory(std::string_view directory_part,
                     std::string_view last_part, Resolved* out) {
  if (!last_directory.empty() && directory_part == last_directory) {
    // A caller that keeps its Resolved holds that directory already.
    if (out->place.volume != last_place.volume ||
        out->place.dir.key != last_place.dir.key ||
        out->place.dir.path != last_place.dir.path) {
      out->place = last_place;
    }
  } else {
    auto hit = places.find(directory_part);
    if (hit == places.end()) return false;
    last_directory.assign(directory_part);
    last_place = hit->second;
    out->place = hit->second;
  }
  out->has_last = true;
  out->last.assign(last_part);
  return true;
}

// The rule of the known start: the longest part of the directory part
// found before, when the rest of it does not climb above it; `*rest` is
// what follows it. False when there is none.
bool StartFromKnownDirectory(const NameWalk& walk, Place* start,
                             std::string_view* rest) {
  const std::string_view name = walk.name;
  for (size_t end = walk.directory_part.size() - 1; end > 0; --end) {
    if (!IsSeparator(name[end - 1])) continue;
    const std::string_view after = walk.directory_part.substr(end);
    if (after.find("..") != std::string_view::npos) return false;
    auto hit = places.find(name.substr(0, end));
    if (hit == places.end()) continue;
    *start = hit->second;
    *rest = name.substr(end);
    return true;
  }
  return false;
}

// The rule of the root: a drive's root ("D:", or drive C for a leading
// '\\'), the host's own root for a host path starting with '/', else the
// current directory; `*rest` is the name after the drive.
IoStatus StartFromRoot(NameWalk* walk, Place* root, std::string_view* rest) {
  const std::string_view name = walk->name;
  *rest = name;
  // A name from a file starts with '\\' here where it started with '/'.
  const char letter = DriveOfName(name, NameFrom::kArgument);
  if (letter != 0 && name[0] != '\\') rest->remove_prefix(2);
  if (letter != 0) {
    IoStatus status = DriveVolume(letter, &root->volume);
    if (!status.ok()) return status;
    walk->on_drive = true;
  } else if (!name.empty() && name[0] == '/') {
    root->volume = &HostRootVolume();
  } else {
    root->volume = &CurrentDirectoryVolume();
  }
  IoStatus status = root->volume->Root(&root->dir);
  if (!status.ok()) return status;
  if (walk->remember && !rest->empty() && IsSeparator((*rest)[0])) {
    Remember(name.substr(0, rest->data() - name.data() + 1), *root);
  }
  return {};
}

// The parts of `rest` between its separators, "." and empty ones left out.
std::vector<std::string_view> PathParts(std::string_view rest) {
  std::vector<std::string_view> parts;
  for (size_t i = 0; i < rest.size();) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    const size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    std::string_view part = rest.substr(start, i - start);
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

// The rule of "..": one directory up; at the start it stays there, except
// that a command line's relative name climbs above the current directory
// to the host's own parent.
IoStatus ClimbUp(const NameWalk& walk, std::vector<Place>* path) {
  if (path->size() > 1) {
    path->pop_back();
    return {};
  }
  Place& start = path->front();
  if (walk.from == NameFrom::kArgument && !walk.on_drive &&
      start.volume == &CurrentDirectoryVolume()) {
    return start.volume->Child(start.dir, VolumeEntry(".."), &start.dir);
  }
  return {};
}

// The rule of the directory parts: each found in the one before, and known
// by the name up to it for the names of its other subdirectories; the last
// part is the name's own, found by its caller.
IoStatus WalkParts(const NameWalk& walk, std::string_view rest,
                   std::vector<Place>* path, Resolved* out) {
  const std::vector<std::string_view> parts = PathParts(rest);
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string_view part = parts[k];
    if (part == "..") {
      IoStatus status = ClimbUp(walk, path);
      if (!status.ok()) return status;
      continue;
    }
    if (k + 1 == parts.size()) {
      out->place = path->back();
      out->has_last = true;
      out->last.assign(part);
      if (walk.remember) Remember(walk.directory_part, out->place);
      return {};
    }
    Place child;
    IoStatus status = FindDirectory(path->back(), part, &child);
    if (!status.ok()) return status.absent() ? IoStatus{kPathNotFound} : status;
    path->push_back(child);
    const std::string_view name = walk.name;
    const size_t end =
        static_cast<size_t>(part.data() - name.data()) + part.size();
    if (walk.remember && end < name.size() && IsSeparator(name[end])) {
      Remember(name.substr(0, end + 1), child);
    }
  }
  out->place = path->back();
  return {};
}

}  // namespace

IoStatus FindDirectory(const Place& parent, std::string_view part,
                       Place* child) {
  DirectoryCache& cache = RunDirectories();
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

IoStatus Resolve(std::string_view dos_name, NameFrom from, Resolved* out) {
  out->has_last = false;
  std::string on_drive_c;
  NameWalk walk;
  walk.from = from;
  walk.name = NameAsGiven(dos_name, from, &on_drive_c);
  const size_t last_separator = DirectoryPartLength(walk.name);
  std::string_view last_part;
  walk.remember = IsRemembered(walk.name, last_separator, &last_part);
  walk.directory_part = walk.name.substr(0, last_separator);
  if (walk.remember && RecallDirectory(walk.directory_part, last_part, out)) {
    return {};
  }
  std::vector<Place> path(1);
  std::string_view rest;
  if (!walk.remember || !StartFromKnownDirectory(walk, &path[0], &rest)) {
    IoStatus status = StartFromRoot(&walk, &path[0], &rest);
    if (!status.ok()) return status;
  }
  return WalkParts(walk, rest, &path, out);
}

IoStatus ResolveFileName(std::string_view dos_name, NameFrom from,
                         Resolved* out) {
  IoStatus status = Resolve(dos_name, from, out);
  if (status.ok() && !out->has_last) return {kAccessDenied};
  return status;
}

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

void ForgetResolvedNames() {
  places.clear();
  last_directory.clear();
  last_place = Place{};
}

}  // namespace dosrt::host
