// Disc images. The input is taken three ways: as an image in memory, whose
// primary volume and directories the record reader parses; as an image file
// (plain or raw sectors, or Nero when it ends in a Nero footer) opened as a
// volume; and split into a cue sheet and its bin (the first two bytes give
// the sheet's length), the bin opened as a volume through the sheet beside
// it. Every volume is walked: each directory listed once, each name looked
// up again, each file opened and read to its end, each subdirectory
// entered. Whatever the records claim, nothing is read or kept beyond the
// image, a listing, a read or a directory entered fails with its error
// rather than giving what is not there, and every walk ends (a directory
// that loops back is an error, never a walk without end or a recursion
// that overflows the stack). Built without libFuzzer too, its seeds and
// the inputs that once failed it are tests of the normal suite.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/images/directory_records.h"
#include "host/images/image_volume.h"
#include "host/images/iso9660_records.h"

namespace dosrt {

namespace {

namespace iso = dosrt::iso9660;

std::string scratch;

// Bounds on one walk, so that an image of many directories that all name
// the same records stays quick.
constexpr int kMaxDepth = 12;
constexpr size_t kMaxDirectories = 200;
constexpr int64_t kMaxBytesRead = 8 << 20;

void Write(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
}

// The record reader over the bytes themselves.
void ParseInMemory(const uint8_t* data, size_t size) {
  const size_t first = iso::kFirstDescriptor * iso::kSectorSize;
  if (size <= first) return;
  iso::PrimaryVolume primary;
  if (!iso::FindPrimaryVolume({data + first, size - first}, &primary).ok()) {
    return;
  }
  const int64_t sectors = std::min<int64_t>(
      primary.sectors, static_cast<int64_t>(size) / iso::kSectorSize);
  std::vector<iso::Extent> pending = {{primary.root_extent, primary.root_size}};
  std::set<uint64_t> seen;
  while (!pending.empty() && seen.size() < kMaxDirectories) {
    const iso::Extent dir = pending.back();
    pending.pop_back();
    if (!seen.insert(dir.first).second) continue;
    const auto extent = static_cast<uint32_t>(dir.first);
    if (!iso::WithinVolume(extent, dir.size, sectors)) continue;
    iso::DirectoryRecords records(dir);
    const size_t at = static_cast<size_t>(dir.first) * iso::kSectorSize;
    const size_t span = std::min<size_t>(
        size - at,
        static_cast<size_t>(iso::SectorsOf(dir.size)) * iso::kSectorSize);
    if (!iso::ParseDirectory({data + at, span}, dir.size, &records).ok()) {
      continue;
    }
    // Every record takes at least 34 bytes of the directory.
    FUZZ_CHECK(static_cast<int64_t>(records.size()) * 34 <= dir.size);
    for (size_t i = 0; i < records.size(); ++i) {
      const iso::RecordView record = records.record(i);
      // A name's first record is the one its look-up finds.
      FUZZ_CHECK(records.Find(record.name) == static_cast<int64_t>(i));
      FUZZ_CHECK(!record.name.empty());
      FUZZ_CHECK(record.name.find(';') == std::string_view::npos);
      if (record.is_directory) pending.push_back({record.extent, record.size});
    }
  }
}

int64_t bytes_read = 0;

void ReadFile(Volume* volume, const Directory& dir, const VolumeEntry& entry) {
  VolumeFile file;
  FUZZ_CHECK(volume->Open(dir, entry, true, &file).code() ==
             dosrt::kWriteProtected);
  const dosrt::IoStatus opened = volume->Open(dir, entry, false, &file);
  // A file is opened, or its bytes lie beyond the image.
  FUZZ_CHECK(opened.ok() || opened.code() == dosrt::kDataError);
  if (!opened.ok()) return;
  FUZZ_CHECK(file.size == entry.size);
  std::vector<uint8_t> buffer(64 * 1024);
  int64_t at = 0;
  while (at < file.size && bytes_read < kMaxBytesRead) {
    size_t got = 0;
    const dosrt::IoStatus status =
        volume->ReadAt(file, at, buffer.data(), buffer.size(), &got);
    if (!status.ok()) {
      FUZZ_CHECK(status.code() == dosrt::kDataError);
      break;
    }
    FUZZ_CHECK(got > 0 && got <= buffer.size());
    FUZZ_CHECK(static_cast<int64_t>(got) <= file.size - at);
    at += static_cast<int64_t>(got);
    bytes_read += static_cast<int64_t>(got);
  }
  size_t got = 1;
  FUZZ_CHECK(volume->ReadAt(file, file.size, buffer.data(), 1, &got).ok());
  FUZZ_CHECK(got == 0);
  FUZZ_CHECK(volume->Close(&file).ok());
}

void Walk(Volume* volume) {
  Directory root;
  FUZZ_CHECK(volume->Root(&root).ok());
  std::vector<std::pair<Directory, int>> pending = {{root, 0}};
  std::set<NodeKey> seen;
  bytes_read = 0;
  while (!pending.empty() && seen.size() < kMaxDirectories) {
    auto [dir, depth] = pending.back();
    pending.pop_back();
    if (!seen.insert(dir.key).second) continue;
    std::vector<VolumeEntry> entries;
    const dosrt::IoStatus listed = volume->List(dir, &entries);
    if (!listed.ok()) {
      FUZZ_CHECK(listed.code() == dosrt::kDataError);
      continue;
    }
    std::set<std::string> names;
    for (const VolumeEntry& entry : entries) {
      FUZZ_CHECK(!entry.name.empty());
      FUZZ_CHECK(names.insert(entry.name).second);
      VolumeEntry again;
      again.name = entry.name;
      FUZZ_CHECK(volume->Stat(dir, &again).ok());
      FUZZ_CHECK(again.kind == entry.kind && again.size == entry.size &&
                 again.locator == entry.locator);
      if (entry.kind == VolumeEntry::Kind::kDirectory) {
        VolumeFile file;
        FUZZ_CHECK(volume->Open(dir, entry, false, &file).code() ==
                   dosrt::kAccessDenied);
        // A directory that cannot be (records where none can lie, or a
        // loop back to itself or above) is a data error when entered.
        Directory child;
        const dosrt::IoStatus entered = volume->Child(dir, entry, &child);
        FUZZ_CHECK(entered.ok() || entered.code() == dosrt::kDataError);
        if (!entered.ok()) continue;
        FUZZ_CHECK(child.key == entry.key);
        if (depth < kMaxDepth) pending.push_back({child, depth + 1});
      } else {
        FUZZ_CHECK(entry.kind == VolumeEntry::Kind::kFile);
        ReadFile(volume, dir, entry);
      }
    }
    VolumeEntry missing;
    missing.name = "";
    FUZZ_CHECK(volume->Stat(dir, &missing).code() == dosrt::kFileNotFound);
  }
}

void OpenAndWalk(const std::string& path) {
  std::unique_ptr<Volume> volume;
  ImageProblem problem;
  const dosrt::IoStatus status =
      dosrt::OpenImageVolume(path, &volume, &problem);
  if (!status.ok()) {
    FUZZ_CHECK(status.code() == dosrt::kDriveNotReady);
    FUZZ_CHECK(volume == nullptr);
    FUZZ_CHECK(problem.kind != ImageProblem::Kind::kNone);
    FUZZ_CHECK((problem.kind == ImageProblem::Kind::kMissingFile) ==
               !problem.file.empty());
    return;
  }
  FUZZ_CHECK(problem.kind == ImageProblem::Kind::kNone);
  Walk(volume.get());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = ScratchDirectory("disc");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseInMemory(data, size);

  const std::string image = scratch + "/image";
  Write(image, data, size);
  OpenAndWalk(image);

  if (size >= 2) {
    const size_t cue_size =
        std::min<size_t>(size - 2, static_cast<size_t>(data[0] | data[1] << 8));
    // The bin is named; its sheet beside it is found in any case.
    Write(scratch + "/DISC.CUE", data + 2, cue_size);
    Write(scratch + "/disc.bin", data + 2 + cue_size, size - 2 - cue_size);
    OpenAndWalk(scratch + "/disc.bin");
  }
  return 0;
}

}  // namespace dosrt
