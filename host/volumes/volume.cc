/*
 * Supplies the base class's answers for a volume that does not override them. ListInto is the one
 * that does work: it calls the virtual List and repacks the result. The rest touch no storage and
 * return a fixed status, so a volume that can write has to override each operation it supports.
 */
#include "host/volumes/volume.h"

#include "host/volumes/entry_list.h"

namespace dosrt {

IoStatus Volume::ListInto(const Directory& dir, EntryList* entries) {
  std::vector<VolumeEntry> listed;
  IoStatus status = List(dir, &listed);
  // Cleared before the status is looked at, so a failed List does not leave an earlier directory's
  // names behind.
  entries->Clear();
  if (!status.ok()) return status;
  for (const VolumeEntry& entry : listed) entries->Add(entry);
  return {};
}

// A volume that cannot write: every writing operation is refused as on a
// write-protected disc.

IoStatus Volume::Create(const Directory&, std::string_view, VolumeFile*) {
  return {kWriteProtected};
}

IoStatus Volume::WriteAt(const VolumeFile&, int64_t, const void*, size_t,
                         size_t* put) {
  *put = 0;
  return {kWriteProtected};
}

// `FileTime` stays untouched, so a caller may read it only after an ok status.
IoStatus Volume::TimeOf(const Directory&, const VolumeEntry&, FileTime*) {
  return {kFileNotFound};
}

IoStatus Volume::IsFileOfItsOwn(const Directory&, const VolumeEntry&,
                                bool* own) {
  *own = true;
  return {};
}

IoStatus Volume::Truncate(const VolumeFile&, int64_t) {
  return {kWriteProtected};
}

IoStatus Volume::CreateReplacement(const Directory&, const VolumeEntry&,
                                   std::string_view, VolumeFile*) {
  return {kWriteProtected};
}

IoStatus Volume::CommitReplacement(const VolumeFile&, IoStatus*) {
  return {kWriteProtected};
}

IoStatus Volume::DiscardReplacement(const VolumeFile&) {
  return {kWriteProtected};
}

IoStatus Volume::FindBackup(const VolumeFile&, std::string_view, std::string*,
                            std::string*, bool*) {
  return {kWriteProtected};
}

IoStatus Volume::CopyReplaced(const VolumeFile&, std::string_view, bool) {
  return {kWriteProtected};
}

IoStatus Volume::RenameBesideReplaced(const VolumeFile&, std::string_view,
                                      std::string_view) {
  return {kWriteProtected};
}

IoStatus Volume::RemoveBesideReplaced(const VolumeFile&, std::string_view) {
  return {kWriteProtected};
}

// No lock is held here; false would tell the caller that another run holds a conflicting one.
IoStatus Volume::TryLockBeside(const Directory&, std::string_view, bool,
                               bool* taken) {
  *taken = true;
  return {};
}

}  // namespace dosrt
