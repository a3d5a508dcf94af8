// The file operations of the host front (host/host.h): each through the
// fault seam, then the resolution of its DOS name (host/names/), then the
// volume the name lies on.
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
#include "host/volumes/host_paths.h"
#include "text/dos_names.h"

namespace dosrt::host {
namespace {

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

}  // namespace

IoStatus OpenFile(std::string_view dos_name, bool for_writing, File* file,
                  NameFrom from) {
  Fault fault = EnterOperation(Operation::kOpen, dos_name);
  if (fault != Fault::kNone) return FaultStatus(fault);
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
  if (fault != Fault::kNone) return FaultStatus(fault);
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
  if (fault != Fault::kNone) return FaultStatus(fault);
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
  if (fault != Fault::kNone) return FaultStatus(fault);
  if (!file.is_open()) return {kFileNotOpen};
  IoStatus status =
      file.volume->CommitReplacement(file.handle, directory_written);
  if (!status.ok()) return status;
  fault = EnterOperation(Operation::kSyncDirectory, file.name);
  if (fault != Fault::kNone) *directory_written = FaultStatus(fault);
  return {};
}

IoStatus DiscardReplacement(const File& file) {
  Fault fault = EnterOperation(Operation::kRemove, file.name);
  if (fault != Fault::kNone) return FaultStatus(fault);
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
  status = fault != Fault::kNone ? FaultStatus(fault)
                                 : volume.CopyReplaced(file.handle, temp_name,
                                                       /*link=*/true);
  if (!status.ok()) {
    fault = EnterOperation(Operation::kBackup, temp_dos_name);
    status = fault != Fault::kNone ? FaultStatus(fault)
                                   : volume.CopyReplaced(file.handle, temp_name,
                                                         /*link=*/false);
    if (!status.ok()) return status;
  }
  fault = EnterOperation(Operation::kBackup, backup_dos_name);
  status = fault != Fault::kNone ? FaultStatus(fault)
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
  if (fault != Fault::kNone) return FaultStatus(fault);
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
    return FaultStatus(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->ReadAt(file.handle, offset, buffer, count, got);
}

IoStatus WriteAt(const File& file, int64_t offset, const void* buffer,
                 size_t count, size_t* put) {
  *put = 0;
  Fault fault = EnterOperation(Operation::kWrite, file.name);
  if (fault != Fault::kNone && fault != Fault::kShortWrite) {
    return FaultStatus(fault);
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
  if (fault != Fault::kNone) return FaultStatus(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->Truncate(file.handle, size);
}

IoStatus FileSize(const File& file, int64_t* size) {
  Fault fault = EnterOperation(Operation::kSize, file.name);
  if (fault != Fault::kNone) return FaultStatus(fault);
  if (!file.is_open()) return {kFileNotOpen};
  return file.volume->Size(file.handle, size);
}

IoStatus CloseFile(File* file) {
  if (!file->is_open()) return {};
  Fault fault = EnterOperation(Operation::kClose, file->name);
  Volume* volume = file->volume;
  file->volume = nullptr;
  IoStatus status = volume->Close(&file->handle);
  return fault != Fault::kNone ? FaultStatus(fault) : status;
}

void KeepTimeZone() {
  if (getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
  tzset();
}

std::string TemporaryNameFor(std::string_view last_part) {
  return RunTemporaryName(last_part);
}

void ForgetDirectories() {
  ForgetWhatWasRead();
  ForgetDrives();
}

}  // namespace dosrt::host
