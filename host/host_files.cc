// The files of host directories as a viewer meets them: a file at a plain
// host path, an open file's host path, and the files of a data directory
// with their identities.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/drives/drives.h"
#include "host/host.h"
#include "host/names/name_resolution.h"
#include "host/names/run_directories.h"
#include "host/seam/fault_seam.h"
#include "host/volumes/host_paths.h"
#include "host/volumes/host_volume.h"
#include "text/dos_names.h"

namespace dosrt::host {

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

std::string_view HostDirectoryFiles::name(size_t k) const {
  return listed->name(files[k]);
}

IoStatus ListHostFiles(std::string_view dir, bool host_path,
                       std::string_view suffix, std::string* absolute,
                       HostDirectoryFiles* files) {
  absolute->clear();
  *files = HostDirectoryFiles{};
  Fault fault = EnterOperation(Operation::kFind, dir);
  if (fault != Fault::kNone) return FaultStatus(fault);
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
  status = RunDirectories().Share(*place.volume, place.dir, &files->listed);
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

}  // namespace dosrt::host
