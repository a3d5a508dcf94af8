#include "common/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/disc_image.h"
#include "common/fault_seam.h"
#include "common/short_string.h"

namespace host {
namespace {

constexpr int kMaxFileName = 79;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string UpperName(std::string_view name) {
  std::string result(name);
  for (char& c : result) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return result;
}

bool HasWildcard(std::string_view name) {
  for (char c : name) {
    if (c == '?' || c == '*') return true;
  }
  return false;
}

// A character that may stand in an 8.3 name on the disc.
bool Is83Char(uint8_t c) {
  switch (c) {
    case '"': case '*': case '+': case ',': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case '\\': case ']':
    case '|': case '.':
      return false;
    default:
      return c > 0x20;
  }
}

// The 11-character key (name part and extension, blank-padded) of a
// directory entry whose name, given in upper case, is a valid 8.3 name;
// empty otherwise.
std::string EntryKey83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return {};
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) {
    return {};
  }
  for (char c : base) {
    if (!Is83Char(static_cast<uint8_t>(c))) return {};
  }
  for (char c : ext) {
    if (!Is83Char(static_cast<uint8_t>(c))) return {};
  }
  std::string key(base);
  key.resize(8, ' ');
  key += ext;
  key.resize(11, ' ');
  return key;
}

// One field of a looked-up name: cut to `width`, '*' filling the rest with
// '?' when wildcards count, blank-padded, upper case.
std::string LookupField(std::string_view field, size_t width, bool wildcards) {
  std::string result;
  for (char c : field) {
    if (result.size() == width) break;
    if (wildcards && c == '*') {
      result.resize(width, '?');
      break;
    }
    result += static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  }
  result.resize(width, ' ');
  return result;
}

// The 11-character key of a name being looked up: split at its first '.',
// name part cut to 8 characters, extension to 3.
std::string LookupKey83(std::string_view name, bool wildcards) {
  size_t dot = name.find('.');
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return LookupField(name.substr(0, dot), 8, wildcards) +
         LookupField(ext, 3, wildcards);
}

bool KeyMatches(const std::string& pattern, const std::string& key) {
  for (size_t i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != key[i]) return false;
  }
  return true;
}

constexpr uint32_t kNoEntry = 0xFFFFFFFF;

// One entry of a host directory, with the next entry of the same upper case
// name and the next of the same 8.3 key, each chain in ascending order.
struct DirEntry {
  std::string name;
  uint32_t next_same_upper = kNoEntry;
  uint32_t next_same_key = kNoEntry;
};

// One directory of the host as read once: its entries, and the first entry
// of each upper case name and of each 8.3 key.
struct DirIndex {
  DirIndex() = default;
  DirIndex(const DirIndex&) = delete;
  DirIndex& operator=(const DirIndex&) = delete;
  ~DirIndex() {
    if (stream != nullptr) closedir(stream);
  }
  std::vector<DirEntry> entries;
  std::unordered_map<std::string, uint32_t> by_upper;
  std::unordered_map<std::string, uint32_t> by_key83;
  // The host directory, kept open while it is in memory, so that asking
  // about its files need not walk the path again; -1 on a disc image.
  DIR* stream = nullptr;
  int fd = -1;
};

std::unordered_map<std::string, DirIndex> directories;

// What the run has already found on the way to its files: host directories
// known to exist, and the entry each directory part named (parent, a NUL,
// the part as spelled). Tools create files, never directories, so what was
// found stays true for the run.
std::unordered_set<std::string> known_directories;
std::unordered_map<std::string, std::string> matched_parts;
// The host directory of each directory part of a DOS name on a drive or a
// host path (the name up to its last separator), as found before.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};
std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>
    resolved_directories;

// The disc images that drives are mapped onto, each opened once by its host
// path; null where the file could not be read as one. A directory on an
// image is named in the layer by a NUL, the image's number and the path on
// the disc ("\0" "\x01" "/GAMES/ARCADE"): no host call accepts such a name.
struct MappedImage {
  std::string path;
  std::unique_ptr<DiscImage> image;
};
std::vector<MappedImage> images;
constexpr size_t kMaxImages = 255;

bool OnImage(std::string_view dir) { return !dir.empty() && dir[0] == '\0'; }
DiscImage* ImageOf(std::string_view dir) {
  return images[static_cast<uint8_t>(dir[1])].image.get();
}
// The path of an image's directory on its disc: "" for the root.
std::string_view PathOnImage(std::string_view dir) {
  dir.remove_prefix(std::min<size_t>(dir.size(), 3));
  return dir;
}

// The root of the drive mapped onto the image file at `path`.
IoStatus ImageRoot(const std::string& path, std::string* root) {
  size_t at = 0;
  while (at < images.size() && images[at].path != path) ++at;
  if (at == images.size()) {
    struct stat st;
    if (images.size() == kMaxImages || stat(path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      return {152};
    }
    images.push_back({path, nullptr});
    DiscImage::Open(path, &images.back().image);
  }
  if (images[at].image == nullptr) return {152};
  *root = std::string(1, '\0') + static_cast<char>(at);
  return {};
}

// The order in which several matching entries are tried: by upper case
// name, then by the name itself.
bool NameBefore(const std::string& a, const std::string& b) {
  std::string upper_a = UpperName(a), upper_b = UpperName(b);
  if (upper_a != upper_b) return upper_a < upper_b;
  return a < b;
}

// Puts entry `at` into the chain that starts at `*first`, in order.
void Chain(DirIndex* index, uint32_t* first, uint32_t at,
           uint32_t DirEntry::*next) {
  std::vector<DirEntry>& entries = index->entries;
  uint32_t* link = first;
  while (*link != kNoEntry && !NameBefore(entries[at].name, entries[*link].name)) {
    link = &(entries[*link].*next);
  }
  entries[at].*next = *link;
  *link = at;
}

void AddEntry(DirIndex* index, std::string name) {
  index->entries.push_back(DirEntry{std::move(name)});
  uint32_t at = static_cast<uint32_t>(index->entries.size() - 1);
  std::string upper_name = UpperName(index->entries.back().name);
  std::string key = EntryKey83(upper_name);
  auto [upper, new_upper] =
      index->by_upper.try_emplace(std::move(upper_name), at);
  if (!new_upper) Chain(index, &upper->second, at, &DirEntry::next_same_upper);
  if (key.empty()) return;
  auto [by_key, new_key] = index->by_key83.try_emplace(std::move(key), at);
  if (!new_key) Chain(index, &by_key->second, at, &DirEntry::next_same_key);
}

// How many directories stay read at once; the one read longest ago goes
// first. The tools visit their directories one after another.
constexpr size_t kDirectoriesKept = 32;
std::deque<std::string> directories_in_order;

const DirIndex& ReadDirectory(const std::string& dir) {
  auto found = directories.find(dir);
  if (found != directories.end()) return found->second;
  if (directories.size() >= kDirectoriesKept) {
    directories.erase(directories_in_order.front());
    directories_in_order.pop_front();
  }
  directories_in_order.push_back(dir);
  DirIndex& index = directories[dir];
  std::vector<std::string> names;
  if (OnImage(dir)) {
    if (const auto* listing = ImageOf(dir)->Directory(PathOnImage(dir))) {
      for (const DiscEntry& entry : *listing) names.push_back(entry.name);
    }
  } else {
    // A directory that cannot be read holds nothing as far as the run knows.
    index.stream = opendir(dir.c_str());
    if (index.stream != nullptr) {
      index.fd = dirfd(index.stream);
      while (dirent* entry = readdir(index.stream)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
      }
    }
  }
  index.entries.reserve(names.size());
  index.by_upper.reserve(names.size());
  index.by_key83.reserve(names.size());
  for (std::string& name : names) AddEntry(&index, std::move(name));
  return index;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool Exists(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) known_directories.insert(path);
  return true;
}

bool IsDirectory(const std::string& path) {
  if (OnImage(path)) {
    return ImageOf(path)->Directory(PathOnImage(path)) != nullptr;
  }
  if (known_directories.count(path) > 0) return true;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  known_directories.insert(path);
  return true;
}

// The candidates `name` finds in `dir`, stage by stage: the exact name, then
// the entries equal to it without regard to case, then those with its 8.3
// key. `accept` decides on each; the first accepted one is returned. With
// `exact_by_stat` the exact name is asked of the host before the directory
// is read (opening a file), else it is taken from the directory as read
// (searching it).
template <typename Accept>
std::string FindEntry(const std::string& dir, std::string_view name,
                      bool exact_by_stat, Accept accept) {
  std::string exact(name);
  if (exact_by_stat && accept(exact)) return exact;
  const DirIndex& index = ReadDirectory(dir);
  auto same_case = index.by_upper.find(UpperName(name));
  uint32_t first_same_case =
      same_case == index.by_upper.end() ? kNoEntry : same_case->second;
  if (!exact_by_stat) {
    for (uint32_t at = first_same_case; at != kNoEntry;
         at = index.entries[at].next_same_upper) {
      if (index.entries[at].name == exact && accept(exact)) return exact;
    }
  }
  for (uint32_t at = first_same_case; at != kNoEntry;
       at = index.entries[at].next_same_upper) {
    if (accept(index.entries[at].name)) return index.entries[at].name;
  }
  auto by_key = index.by_key83.find(LookupKey83(name, false));
  if (by_key != index.by_key83.end()) {
    for (uint32_t at = by_key->second; at != kNoEntry;
         at = index.entries[at].next_same_key) {
      if (accept(index.entries[at].name)) return index.entries[at].name;
    }
  }
  return {};
}

// Any entry of `dir` that `name` finds.
// Once the directory has been read, what it held (with the files the run
// created since) answers without asking the host again; an image's
// directory is always read.
std::string MatchEntry(const std::string& dir, std::string_view name) {
  bool read = OnImage(dir) || directories.count(dir) > 0;
  return FindEntry(dir, name, !read, [&](const std::string& candidate) {
    return read || Exists(Join(dir, candidate));
  });
}

// The entry of `dir` that a directory part of a path names, found once.
std::string MatchPart(const std::string& dir, std::string_view part) {
  std::string key = dir;
  key += '\0';
  key += part;
  auto hit = matched_parts.find(key);
  if (hit != matched_parts.end()) return hit->second;
  std::string found = MatchEntry(dir, part);
  if (!found.empty()) matched_parts.emplace(std::move(key), found);
  return found;
}

IoStatus DriveRoot(char letter, std::string* root) {
  char upper = static_cast<char>(UpCase(static_cast<uint8_t>(letter)));
  std::string variable = std::string("DOSDRIVE_") + upper;
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value == '\0') return {3};
  if (!IsDirectory(value)) return ImageRoot(value, root);
  *root = value;
  return {};
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A DOS name taken apart: the host directory it lies in and its last part
// as spelled (none when the name is the directory itself).
struct Resolved {
  std::string dir;
  bool has_last = false;
  std::string last_spelled;
};

IoStatus Resolve(std::string_view dos_name, Resolved* out) {
  out->has_last = false;
  std::string_view name = CutFileName(dos_name);
  // A name whose directory part was found before (drives and host paths
  // only: the current directory may move in a test).
  size_t last_separator = name.size();
  while (last_separator > 0 && !IsSeparator(name[last_separator - 1])) {
    --last_separator;
  }
  last_separator = last_separator == 0 ? std::string_view::npos
                                       : last_separator - 1;
  std::string_view last_part;
  bool remember = false;
  if (last_separator != std::string::npos &&
      (name[0] == '\\' || name[0] == '/' ||
       (IsDriveLetter(name[0]) && name[1] == ':'))) {
    last_part = name.substr(last_separator + 1);
    remember = !last_part.empty() && last_part != "." && last_part != "..";
  }
  if (remember) {
    auto hit = resolved_directories.find(name.substr(0, last_separator + 1));
    if (hit != resolved_directories.end()) {
      out->dir = hit->second;
      out->has_last = true;
      out->last_spelled = std::string(last_part);
      return {};
    }
  }
  std::string root;
  bool on_drive = false;
  std::string_view rest = name;
  if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') {
    IoStatus status = DriveRoot(name[0], &root);
    if (!status.ok()) return status;
    on_drive = true;
    rest.remove_prefix(2);
  } else if (!name.empty() && name[0] == '\\') {
    IoStatus status = DriveRoot('C', &root);
    if (!status.ok()) return status;
    on_drive = true;
  } else if (!name.empty() && name[0] == '/') {
    root = "/";
  } else {
    root = ".";
  }

  std::vector<std::string_view> components;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    std::string_view part = rest.substr(start, i - start);
    if (!part.empty() && part != ".") components.push_back(part);
  }

  std::vector<std::string> parts;
  auto current_dir = [&] {
    std::string dir = root;
    for (const std::string& part : parts) dir = Join(dir, part);
    return dir;
  };
  auto go_up = [&] {
    if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!on_drive && root == ".") {
      parts.push_back("..");
    }
  };

  for (size_t k = 0; k < components.size(); ++k) {
    std::string_view part = components[k];
    bool last = k + 1 == components.size();
    if (part == "..") {
      go_up();
      continue;
    }
    std::string dir = current_dir();
    if (last) {
      if (!IsDirectory(dir)) return {3};
      out->dir = dir;
      out->has_last = true;
      out->last_spelled = std::string(part);
      if (remember) {
        resolved_directories.emplace(name.substr(0, last_separator + 1),
                                     dir);
      }
      return {};
    }
    std::string found = MatchPart(dir, part);
    if (found.empty()) return {3};
    parts.push_back(found);
  }
  out->dir = current_dir();
  if (!IsDirectory(out->dir)) return {3};
  return {};
}

IoStatus FromErrno() { return {ErrorNumber(errno)}; }

// Creates (or empties) the host file at `path`: it is empty once open.
IoStatus CreateHost(const std::string& path, int flags, File* file,
                    std::string_view dos_name) {
  int fd = open(path.c_str(), flags | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno();
  file->fd = fd;
  file->name = std::string(dos_name);
  file->size = 0;
  return {};
}

// Opens an existing host file as DOS would: a directory is refused, and so
// is a read-only file (no write permission bit) for writing, for root too.
// Non-blocking, so that a FIFO in the way cannot hang the run.
IoStatus OpenExisting(const std::string& path, bool for_writing, File* file,
                      std::string_view dos_name) {
  int fd = open(path.c_str(),
                (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FromErrno();
  struct stat st;
  IoStatus status;
  if (fstat(fd, &st) != 0) {
    status = FromErrno();
  } else if (S_ISDIR(st.st_mode) || (for_writing && (st.st_mode & 0222) == 0)) {
    status = {5};
  }
  if (!status.ok()) {
    close(fd);
    return status;
  }
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file->fd = fd;
  file->name = std::string(dos_name);
  file->size = st.st_size;
  return {};
}

// The layer's path of the existing file or directory `dos_name` names.
IoStatus FindExisting(std::string_view dos_name, std::string* path) {
  Resolved resolved;
  IoStatus status = Resolve(dos_name, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) {
    *path = resolved.dir;
    return {};
  }
  std::string found = MatchEntry(resolved.dir, resolved.last_spelled);
  if (found.empty()) return {2};
  *path = Join(resolved.dir, found);
  return {};
}

// Opens the file that `resolved` names on a disc image.
IoStatus OpenOnImage(const Resolved& resolved, bool for_writing, File* file,
                     std::string_view dos_name) {
  std::string found = FindEntry(resolved.dir, resolved.last_spelled, false,
                                [](const std::string&) { return true; });
  if (found.empty()) return {2};
  DiscImage* image = ImageOf(resolved.dir);
  const DiscEntry* entry = image->Find(PathOnImage(resolved.dir), found);
  if (entry == nullptr) return {2};
  if (entry->is_directory) return {5};
  if (for_writing) return {150};
  int fd = image->NewHandle();
  if (fd < 0) return FromErrno();
  file->fd = fd;
  file->name = std::string(dos_name);
  file->size = entry->size;
  file->disc = image;
  file->disc_extent = entry->extent;
  return {};
}

// The checks DOS makes before it opens a file for writing: a directory is
// refused, and so is a read-only file (no write permission bit at all).
IoStatus CheckWritable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FromErrno();
  if (S_ISDIR(st.st_mode)) return {5};
  if ((st.st_mode & 0222) == 0) return {5};
  return {};
}

}  // namespace

std::string_view CutFileName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return name.substr(0, kMaxFileName);
}

int ErrorNumber(int system_error) {
  switch (system_error) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case EROFS: return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return 152;
    case EIO: return 154;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
    default: return 162;
  }
}

IoStatus ResolveExisting(std::string_view dos_name, std::string* host_path) {
  std::string path;
  IoStatus status = FindExisting(dos_name, &path);
  if (!status.ok()) return status;
  if (OnImage(path)) {
    std::string on_disc(PathOnImage(path));
    path = images[static_cast<uint8_t>(path[1])].path;
    if (!on_disc.empty()) path = Join(path, on_disc);
  }
  *host_path = std::move(path);
  return {};
}

bool SameFile(std::string_view dos_name_a, std::string_view dos_name_b) {
  std::string path_a, path_b;
  if (!FindExisting(dos_name_a, &path_a).ok() ||
      !FindExisting(dos_name_b, &path_b).ok()) {
    return false;
  }
  // A file of a disc image is named by one path of the layer.
  if (OnImage(path_a) || OnImage(path_b)) return path_a == path_b;
  struct stat st_a, st_b;
  if (stat(path_a.c_str(), &st_a) != 0 || stat(path_b.c_str(), &st_b) != 0) {
    return false;
  }
  return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file) {
  Fault fault = EnterOperation(Operation::kOpen, dos_name);
  if (fault != Fault::kNone) return {FaultError(fault)};
  Resolved resolved;
  IoStatus status = Resolve(dos_name, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) return {5};
  if (OnImage(resolved.dir)) {
    return OpenOnImage(resolved, for_writing, file, dos_name);
  }
  // Most names are spelled as the host has them: the exact name is tried
  // first, and the directory is read only when it is not there.
  status = OpenExisting(Join(resolved.dir, resolved.last_spelled), for_writing,
                        file, dos_name);
  if (status.code != 2) return status;
  std::string found = FindEntry(resolved.dir, resolved.last_spelled, false,
                                [](const std::string&) { return true; });
  if (found.empty() || found == resolved.last_spelled) return {2};
  return OpenExisting(Join(resolved.dir, found), for_writing, file, dos_name);
}

IoStatus CreateFile(std::string_view dos_name, File* file) {
  Fault fault = EnterOperation(Operation::kCreate, dos_name);
  if (fault != Fault::kNone) return {FaultError(fault)};
  Resolved resolved;
  IoStatus status = Resolve(dos_name, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) return {5};
  if (OnImage(resolved.dir)) return {150};
  std::string found = MatchEntry(resolved.dir, resolved.last_spelled);
  if (!found.empty()) {
    std::string path = Join(resolved.dir, found);
    status = CheckWritable(path);
    if (!status.ok()) return status;
    return CreateHost(path, O_RDWR, file, dos_name);
  }
  status = CreateHost(Join(resolved.dir, resolved.last_spelled),
                      O_RDWR | O_CREAT, file, dos_name);
  if (status.ok()) {
    auto cached = directories.find(resolved.dir);
    if (cached != directories.end()) {
      AddEntry(&cached->second, resolved.last_spelled);
    }
  }
  return status;
}

IoStatus ReadAt(const File& file, int64_t offset, void* buffer, size_t count,
                size_t* got) {
  if (file.disc != nullptr) {
    return file.disc->Read(file.disc_extent, file.size, offset, buffer, count,
                           got);
  }
  *got = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (*got < count) {
    ssize_t n = pread(file.fd, bytes + *got, count - *got,
                      static_cast<off_t>(offset + *got));
    if (n < 0) return FromErrno();
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return {};
}

IoStatus WriteAt(const File& file, int64_t offset, const void* buffer,
                 size_t count, size_t* put) {
  *put = 0;
  if (file.disc != nullptr) return {150};
  const auto* bytes = static_cast<const char*>(buffer);
  while (*put < count) {
    ssize_t n = pwrite(file.fd, bytes + *put, count - *put,
                       static_cast<off_t>(offset + *put));
    if (n < 0) return FromErrno();
    if (n == 0) return {101};
    *put += static_cast<size_t>(n);
  }
  return {};
}

IoStatus Truncate(const File& file, int64_t size) {
  if (file.disc != nullptr) return {150};
  if (ftruncate(file.fd, static_cast<off_t>(size)) != 0) return FromErrno();
  return {};
}

IoStatus CloseFile(File* file) {
  if (file->fd < 0) return {};
  int fd = file->fd;
  file->fd = -1;
  file->disc = nullptr;
  if (close(fd) != 0) return FromErrno();
  return {};
}

IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found) {
  Fault fault = EnterOperation(Operation::kFind, dos_pattern);
  if (fault != Fault::kNone) return {FaultError(fault)};
  static Resolved resolved;  // reused, as its strings are: one per line
  IoStatus status = Resolve(dos_pattern, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) return {2};
  const std::string& dir = resolved.dir;
  int64_t size = 0;
  static std::string path;  // reused: a search is asked for every line
  DiscImage* image = OnImage(dir) ? ImageOf(dir) : nullptr;
  const std::string_view dir_on_image = PathOnImage(dir);
  // A search reads the directory; its entries are asked about through it.
  const int directory_fd = ReadDirectory(dir).fd;
  auto ordinary = [&](const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    if (image != nullptr) {
      const DiscEntry* entry = image->Find(dir_on_image, name);
      if (entry == nullptr || entry->is_directory) return false;
      size = entry->size;
      return true;
    }
    struct stat st;
    if (directory_fd >= 0) {
      if (fstatat(directory_fd, name.c_str(), &st, 0) != 0) return false;
    } else {
      path.assign(dir);
      path += '/';
      path += name;
      if (stat(path.c_str(), &st) != 0) return false;
    }
    if (!S_ISREG(st.st_mode)) return false;
    size = st.st_size;
    return true;
  };
  std::string name;
  if (HasWildcard(resolved.last_spelled)) {
    std::string pattern = LookupKey83(resolved.last_spelled, true);
    const DirIndex& index = ReadDirectory(dir);
    std::vector<std::string> matches;
    for (const DirEntry& entry : index.entries) {
      std::string key = EntryKey83(UpperName(entry.name));
      if (!key.empty() && KeyMatches(pattern, key)) matches.push_back(entry.name);
    }
    std::sort(matches.begin(), matches.end(), NameBefore);
    for (const std::string& match : matches) {
      if (ordinary(match)) {
        name = match;
        break;
      }
    }
  } else {
    name = FindEntry(dir, resolved.last_spelled, false, ordinary);
  }
  if (name.empty()) return {2};
  found->name = name;
  found->size = size;
  return {};
}

PlainRead ReadPlainFile(const std::string& path, std::vector<uint8_t>* bytes,
                        int* system_error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    return S_ISDIR(st.st_mode) ? PlainRead::kDirectory
                               : PlainRead::kNotOrdinary;
  }
  char buffer[65536];
  ssize_t n = 0;
  while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  if (fd >= 0 && n == 0) {
    close(fd);
    return PlainRead::kRead;
  }
  *system_error = errno;
  if (fd >= 0) close(fd);
  return PlainRead::kSystemError;
}

PlainRead OpenPlainFile(const std::string& path, bool any_case, File* file,
                        int* system_error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT && any_case) {
    // The entries of the directory that equal the last part in upper case;
    // the first of them by upper case name, then by the name itself.
    size_t slash = path.find_last_of('/');
    std::string dir =
        slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string wanted = UpperName(path.substr(slash + 1));
    std::string best;
    if (DIR* stream = opendir(dir.c_str())) {
      while (dirent* entry = readdir(stream)) {
        std::string name = entry->d_name;
        if (UpperName(name) == wanted &&
            (best.empty() || NameBefore(name, best))) {
          best = std::move(name);
        }
      }
      closedir(stream);
    }
    if (best.empty()) {
      errno = ENOENT;
    } else {
      fd = open(Join(dir, best).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
  }
  if (fd < 0) {
    *system_error = errno;
    return PlainRead::kSystemError;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *system_error = errno;
    close(fd);
    return PlainRead::kSystemError;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return S_ISDIR(st.st_mode) ? PlainRead::kDirectory
                               : PlainRead::kNotOrdinary;
  }
  file->fd = fd;
  file->name = path;
  file->size = st.st_size;
  file->disc = nullptr;
  file->disc_extent = 0;
  return PlainRead::kRead;
}

void ForgetDirectories() {
  directories.clear();
  known_directories.clear();
  matched_parts.clear();
  resolved_directories.clear();
  images.clear();
}

bool DriveMapped(char letter) {
  std::string root;
  return IsDriveLetter(letter) && DriveRoot(letter, &root).code != 3;
}

Date Today() {
  Date date;
  if (TestDate(&date.year, &date.month, &date.day)) return date;
  // A run asks the date for every entry it makes: the calendar is worked
  // out once a second.
  static std::time_t last_second = -1;
  static Date last_date;
  std::time_t now = std::time(nullptr);
  if (now != last_second) {
    std::tm local{};
    localtime_r(&now, &local);
    last_date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    last_second = now;
  }
  return last_date;
}

}  // namespace host
