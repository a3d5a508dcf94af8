#include "host/host.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "host/drives/drives.h"
#include "host/names/entry_search.h"
#include "host/names/name_resolution.h"
#include "host/names/run_directories.h"
#include "host/seam/fault_seam.h"
#include "text/dos_names.h"

namespace dosrt::host {
namespace {

IoStatus Injected(Fault fault) { return {FaultError(fault)}; }

// Forgets every directory the run has found or read (the places its names
// led to, the directories' indexes, the descriptors the volumes keep open
// on them), as another run may have replaced any of them; the drives'
// volumes, open files and locks stay.
void ForgetWhatWasRead() {
  RunDirectories().Clear();
  ForgetResolvedNames();
  ForgetVolumeDirectories();
}

void Opened(const Place& place, std::string_view dos_name, NameFrom from,
            File* file) {
  file->volume = place.volume;
  file->name.assign(dos_name);
  file->from = from;
  file->size = file->handle.size;
  file->stream = file->handle.stream;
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
  const DirectoryIndex* index = RunDirectories().Peek(place.dir);
  const bool exact_tried = index == nullptr;
  if (exact_tried) {
    status = place.volume->Open(place.dir, VolumeEntry(resolved.last),
                                for_writing, &file->handle);
    if (status.code() != kFileNotFound) {
      if (status.ok()) Opened(place, dos_name, from, file);
      return status;
    }
    status = RunDirectories().Get(*place.volume, place.dir, &index);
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
    const std::string name = UpperName(resolved.last);
    status = place.volume->Create(place.dir, name, &file->handle);
    if (status.ok()) {
      RunDirectories().Created(place.dir,
                               VolumeEntry(name, VolumeEntry::Kind::kFile));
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
    // A new file: it will have the name in upper case, as DOS gives it.
    target = VolumeEntry(UpperName(resolved.last), VolumeEntry::Kind::kFile);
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
  const std::string temp_name =
      kept->name + "." + std::to_string(getpid()) + ".tmp";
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
  if (const DirectoryIndex* index = RunDirectories().Peek(parent.dir)) {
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

void ForgetDirectories() {
  ForgetWhatWasRead();
  ForgetDrives();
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

}  // namespace dosrt::host
