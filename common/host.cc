#include "common/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <vector>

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
  return name.find_first_of("?*") != std::string_view::npos;
}

// A character that may stand in an 8.3 name on the disc.
bool Is83Char(uint8_t c) {
  if (c <= 0x20) return false;
  return std::string_view("\"*+,/:;<=>?[\\]|.").find(static_cast<char>(c)) ==
         std::string_view::npos;
}

// The 11-character key (name part and extension, blank-padded, upper case)
// of a directory entry whose name is a valid 8.3 name; empty otherwise.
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
  std::string key = UpperName(base);
  key.resize(8, ' ');
  key += UpperName(ext);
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

struct DirEntry {
  std::string name;
  std::string upper;
  std::string key83;
};

bool EntryBefore(const DirEntry& a, const DirEntry& b) {
  if (a.upper != b.upper) return a.upper < b.upper;
  return a.name < b.name;
}

// One directory of the host as read once: its entries, and for each upper
// case name and each 8.3 key the entries that have it, first first.
struct DirIndex {
  std::vector<DirEntry> entries;
  std::unordered_map<std::string, std::vector<uint32_t>> by_upper;
  std::unordered_map<std::string, std::vector<uint32_t>> by_key83;
};

std::unordered_map<std::string, DirIndex> directories;

void InsertOrdered(const DirIndex& index, std::vector<uint32_t>* list,
                   uint32_t at) {
  auto place = std::upper_bound(list->begin(), list->end(), at,
                                [&](uint32_t a, uint32_t b) {
                                  return EntryBefore(index.entries[a],
                                                     index.entries[b]);
                                });
  list->insert(place, at);
}

void AddEntry(DirIndex* index, std::string name) {
  DirEntry entry{std::move(name), {}, {}};
  entry.upper = UpperName(entry.name);
  entry.key83 = EntryKey83(entry.name);
  index->entries.push_back(std::move(entry));
  uint32_t at = static_cast<uint32_t>(index->entries.size() - 1);
  const DirEntry& added = index->entries.back();
  InsertOrdered(*index, &index->by_upper[added.upper], at);
  if (!added.key83.empty()) InsertOrdered(*index, &index->by_key83[added.key83], at);
}

const DirIndex& ReadDirectory(const std::string& dir) {
  auto found = directories.find(dir);
  if (found != directories.end()) return found->second;
  DirIndex& index = directories[dir];
  if (DIR* stream = opendir(dir.c_str())) {
    while (dirent* entry = readdir(stream)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      index.entries.push_back(DirEntry{std::string(name), {}, {}});
    }
    closedir(stream);
  }
  for (DirEntry& entry : index.entries) {
    entry.upper = UpperName(entry.name);
    entry.key83 = EntryKey83(entry.name);
  }
  std::sort(index.entries.begin(), index.entries.end(), EntryBefore);
  for (uint32_t i = 0; i < index.entries.size(); ++i) {
    index.by_upper[index.entries[i].upper].push_back(i);
    if (!index.entries[i].key83.empty()) {
      index.by_key83[index.entries[i].key83].push_back(i);
    }
  }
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
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The candidates `name` finds in `dir`, stage by stage: the exact name, then
// the entries equal to it without regard to case, then those with its 8.3
// key. `accept` decides on each; the first accepted one is returned.
template <typename Accept>
std::string FindEntry(const std::string& dir, std::string_view name,
                      Accept accept) {
  std::string exact(name);
  if (accept(exact)) return exact;
  const DirIndex& index = ReadDirectory(dir);
  for (const auto* stage : {&index.by_upper, &index.by_key83}) {
    std::string key = stage == &index.by_upper ? UpperName(name)
                                               : LookupKey83(name, false);
    auto hit = stage->find(key);
    if (hit == stage->end()) continue;
    for (uint32_t at : hit->second) {
      if (accept(index.entries[at].name)) return index.entries[at].name;
    }
  }
  return {};
}

// Any entry of `dir` that `name` finds.
std::string MatchEntry(const std::string& dir, std::string_view name) {
  return FindEntry(dir, name, [&](const std::string& candidate) {
    return Exists(Join(dir, candidate));
  });
}

IoStatus DriveRoot(char letter, std::string* root) {
  char upper = static_cast<char>(UpCase(static_cast<uint8_t>(letter)));
  std::string variable = std::string("DOSDRIVE_") + upper;
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value == '\0') return {3};
  if (!IsDirectory(value)) return {152};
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
  std::string name = CutFileName(dos_name);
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
      return {};
    }
    std::string found = MatchEntry(dir, part);
    if (found.empty()) return {3};
    parts.push_back(found);
  }
  out->dir = current_dir();
  if (!IsDirectory(out->dir)) return {3};
  return {};
}

IoStatus FromErrno() { return {ErrorNumber(errno)}; }

IoStatus OpenHost(const std::string& path, int flags, File* file,
                  std::string_view dos_name) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno();
  struct stat st;
  if (fstat(fd, &st) != 0) {
    IoStatus status = FromErrno();
    close(fd);
    return status;
  }
  file->fd = fd;
  file->name = std::string(dos_name);
  file->size = st.st_size;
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

std::string CutFileName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return std::string(name.substr(0, kMaxFileName));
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
  Resolved resolved;
  IoStatus status = Resolve(dos_name, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) {
    *host_path = resolved.dir;
    return {};
  }
  std::string found = MatchEntry(resolved.dir, resolved.last_spelled);
  if (found.empty()) return {2};
  *host_path = Join(resolved.dir, found);
  return {};
}

bool SameFile(std::string_view dos_name_a, std::string_view dos_name_b) {
  std::string path_a, path_b;
  if (!ResolveExisting(dos_name_a, &path_a).ok() ||
      !ResolveExisting(dos_name_b, &path_b).ok()) {
    return false;
  }
  struct stat st_a, st_b;
  if (stat(path_a.c_str(), &st_a) != 0 || stat(path_b.c_str(), &st_b) != 0) {
    return false;
  }
  return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file) {
  Fault fault = EnterOperation(Operation::kOpen, dos_name);
  if (fault != Fault::kNone) return {FaultError(fault)};
  std::string path;
  IoStatus status = ResolveExisting(dos_name, &path);
  if (!status.ok()) return status;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FromErrno();
  if (S_ISDIR(st.st_mode)) return {5};
  if (for_writing) {
    status = CheckWritable(path);
    if (!status.ok()) return status;
  }
  return OpenHost(path, for_writing ? O_RDWR : O_RDONLY, file, dos_name);
}

IoStatus CreateFile(std::string_view dos_name, File* file) {
  Fault fault = EnterOperation(Operation::kCreate, dos_name);
  if (fault != Fault::kNone) return {FaultError(fault)};
  Resolved resolved;
  IoStatus status = Resolve(dos_name, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) return {5};
  std::string found = MatchEntry(resolved.dir, resolved.last_spelled);
  if (!found.empty()) {
    std::string path = Join(resolved.dir, found);
    status = CheckWritable(path);
    if (!status.ok()) return status;
    return OpenHost(path, O_RDWR | O_TRUNC, file, dos_name);
  }
  status = OpenHost(Join(resolved.dir, resolved.last_spelled),
                    O_RDWR | O_CREAT | O_TRUNC, file, dos_name);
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

IoStatus FileSize(const File& file, int64_t* size) {
  struct stat st;
  if (fstat(file.fd, &st) != 0) return FromErrno();
  *size = st.st_size;
  return {};
}

IoStatus Truncate(const File& file, int64_t size) {
  if (ftruncate(file.fd, static_cast<off_t>(size)) != 0) return FromErrno();
  return {};
}

IoStatus CloseFile(File* file) {
  if (file->fd < 0) return {};
  int fd = file->fd;
  file->fd = -1;
  if (close(fd) != 0) return FromErrno();
  return {};
}

IoStatus FindFirst(std::string_view dos_pattern, FoundFile* found) {
  Fault fault = EnterOperation(Operation::kFind, dos_pattern);
  if (fault != Fault::kNone) return {FaultError(fault)};
  Resolved resolved;
  IoStatus status = Resolve(dos_pattern, &resolved);
  if (!status.ok()) return status;
  if (!resolved.has_last) return {2};
  const std::string& dir = resolved.dir;
  int64_t size = 0;
  auto ordinary = [&](const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    struct stat st;
    if (stat(Join(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return false;
    }
    size = st.st_size;
    return true;
  };
  std::string name;
  if (HasWildcard(resolved.last_spelled)) {
    std::string pattern = LookupKey83(resolved.last_spelled, true);
    const DirIndex& index = ReadDirectory(dir);
    std::vector<uint32_t> matches;
    for (uint32_t i = 0; i < index.entries.size(); ++i) {
      const DirEntry& entry = index.entries[i];
      if (!entry.key83.empty() && KeyMatches(pattern, entry.key83)) {
        matches.push_back(i);
      }
    }
    std::sort(matches.begin(), matches.end(), [&](uint32_t a, uint32_t b) {
      return EntryBefore(index.entries[a], index.entries[b]);
    });
    for (uint32_t at : matches) {
      if (ordinary(index.entries[at].name)) {
        name = index.entries[at].name;
        break;
      }
    }
  } else {
    name = FindEntry(dir, resolved.last_spelled, ordinary);
  }
  if (name.empty()) return {2};
  found->name = name;
  found->size = size;
  return {};
}

void ForgetDirectories() { directories.clear(); }

bool DriveMapped(char letter) {
  std::string root;
  return IsDriveLetter(letter) && DriveRoot(letter, &root).code != 3;
}

Date Today() {
  Date date;
  if (TestDate(&date.year, &date.month, &date.day)) return date;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  date.year = local.tm_year + 1900;
  date.month = local.tm_mon + 1;
  date.day = local.tm_mday;
  return date;
}

}  // namespace host
