#include "host/images/image_volume.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/images/directory_records.h"
#include "host/images/iso9660_records.h"
#include "host/volumes/entry_list.h"
#include "text/byte_arena.h"

namespace dosrt {
namespace {

using iso9660::DirectoryRecords;
using iso9660::Extent;
using iso9660::kFirstDescriptor;
using iso9660::kSectorSize;
using iso9660::NameTable;
using iso9660::SectorsOf;
using iso9660::WithinVolume;

constexpr IoStatus kNotReady{kDriveNotReady};
constexpr IoStatus kBadData{kDataError};
// Directories and files are read from the image this many sectors (64 KiB)
// at a time.
constexpr int64_t kPieceSectors = 32;
// How many directories' lines from the root are kept; all are forgotten
// when there are more.
constexpr size_t kLinesKept = 4096;
// How many directories' records are kept, the least recently used going
// first, and how many bytes of them at most (the one read last is kept
// whatever its size).
constexpr size_t kDirectoriesKept = 16;
constexpr size_t kDirectoryBytesKept = 32 * 1024 * 1024;

class ImageVolume : public Volume {
 public:
  ImageVolume(std::unique_ptr<SectorSource> source, const struct stat& st,
              const iso9660::PrimaryVolume& primary)
      : source_(std::move(source)),
        device_(st.st_dev),
        inode_(st.st_ino),
        primary_(primary) {}

  IoStatus Root(Directory* root) override {
    root->key = Key(primary_.root_extent);
    root->path.clear();
    root->locator = primary_.root_extent;
    root->size = primary_.root_size;
    return {};
  }

  IoStatus Child(const Directory& parent, const VolumeEntry& entry,
                 Directory* child) override {
    VolumeEntry found = entry;
    if (!entry.locator || !entry.size ||
        entry.kind != VolumeEntry::Kind::kDirectory) {
      IoStatus status = Stat(parent, &found);
      if (status.absent()) return {kPathNotFound};
      if (!status.ok()) return status;
    }
    if (found.kind != VolumeEntry::Kind::kDirectory) return {kPathNotFound};
    std::vector<uint64_t> line;
    IoStatus status = LineTo(parent, &line);
    if (!status.ok()) return status;
    status = Below(line, {*found.locator, *found.size});
    if (!status.ok()) return status;
    child->key = Key(*found.locator);
    child->path =
        parent.path.empty() ? found.name : parent.path + "/" + found.name;
    child->locator = found.locator;
    child->size = found.size;
    line.push_back(*found.locator);
    Remember(child->path, std::move(line));
    return {};
  }

  IoStatus List(const Directory& dir,
                std::vector<VolumeEntry>* entries) override {
    const DirectoryRecords* records;
    IoStatus status = ReadListing(dir, &records);
    if (!status.ok()) return status;
    entries->clear();
    entries->reserve(records->size());
    for (size_t k = 0; k < records->size(); ++k) {
      entries->push_back(EntryOf(records->record(k)));
    }
    return {};
  }

  // Straight from the records, with no VolumeEntry made for each: from
  // those kept, which are let go of then, else from the image. The list is
  // the index the layer above keeps of the directory, so that one
  // directory is not held twice.
  IoStatus ListInto(const Directory& dir, EntryList* entries) override {
    entries->Clear();
    Extent at;
    IoStatus status = ExtentOf(dir, &at);
    if (!status.ok()) return status;
    auto add = [entries](const iso9660::RecordView& record) {
      entries->Add(record.name, KindOf(record), record.size, record.extent);
    };
    if (const DirectoryRecords* records = Kept(at)) {
      for (size_t k = 0; k < records->size(); ++k) add(records->record(k));
      kept_.erase(kept_.begin());  // `records`, the one used last
      return {};
    }
    NameTable names;
    auto name_of = [entries](size_t k) {
      return entries->name(static_cast<uint32_t>(k));
    };
    status = ForEachSector(at, [&](std::span<const uint8_t> sector) {
      return iso9660::ForEachRecord(
          sector, [&](const iso9660::RecordView& record) {
            // A name's first record counts.
            if (names.Find(record.name, name_of) >= 0) return;
            add(record);
            names.Add(entries->size() - 1, record.name, name_of);
          });
    });
    if (!status.ok()) entries->Clear();
    return status;
  }

  IoStatus Stat(const Directory& dir, VolumeEntry* entry) override {
    const DirectoryRecords* records;
    IoStatus status = ReadListing(dir, &records);
    if (!status.ok()) return status;
    const int64_t k = records->Find(entry->name);
    if (k < 0) return {kFileNotFound};
    *entry = EntryOf(records->record(static_cast<size_t>(k)));
    return {};
  }

  IoStatus TimeOf(const Directory& dir, const VolumeEntry& entry,
                  FileTime* time) override {
    const DirectoryRecords* records;
    IoStatus status = ReadListing(dir, &records);
    if (!status.ok()) return status;
    const int64_t k = records->Find(entry.name);
    if (k < 0) return {kFileNotFound};
    const iso9660::RecordView record = records->record(static_cast<size_t>(k));
    const iso9660::Recorded& at = record.recorded;
    *time = {1900 + at[0], at[1], at[2], at[3], at[4], at[5]};
    return {};
  }

  IoStatus Open(const Directory& dir, const VolumeEntry& entry,
                bool for_writing, VolumeFile* file) override {
    VolumeEntry found = entry;
    if (!entry.locator || !entry.size ||
        entry.kind == VolumeEntry::Kind::kUnknown) {
      IoStatus status = Stat(dir, &found);
      if (!status.ok()) return status;
    }
    // As on a disc in a drive: a name that is not there is not found, one
    // that is there cannot be written.
    if (found.kind == VolumeEntry::Kind::kDirectory) return {kAccessDenied};
    if (for_writing) return {kWriteProtected};
    if (*found.locator > UINT32_MAX ||
        !WithinVolume(static_cast<uint32_t>(*found.locator), *found.size,
                      primary_.sectors)) {
      return kBadData;
    }
    int64_t handle;
    if (!free_.empty()) {
      handle = free_.back();
      free_.pop_back();
    } else {
      handle = static_cast<int64_t>(open_.size());
      open_.emplace_back();
    }
    open_[handle] = {true, static_cast<int64_t>(*found.locator), *found.size};
    file->handle = handle;
    file->size = *found.size;
    return {};
  }

  IoStatus ReadAt(const VolumeFile& file, int64_t offset, void* buffer,
                  size_t count, size_t* got) override {
    *got = 0;
    const OpenFile* open = Find(file);
    if (open == nullptr) return {kFileNotOpen};
    if (offset < 0) return {kGeneralFailure};
    if (offset >= open->size || count == 0) return {};
    const int64_t left = open->size - offset;
    const int64_t want = count < static_cast<uint64_t>(left)
                             ? static_cast<int64_t>(count)
                             : left;
    const int64_t end_sector = open->extent + SectorsOf(open->size);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < want) {
      const int64_t at = open->extent * kSectorSize + offset + done;
      const int64_t sector = at / kSectorSize;
      if (!Cached(sector)) {
        if (!Fill(sector, std::min(kPieceSectors, end_sector - sector))) {
          *got = static_cast<size_t>(done);
          return kBadData;
        }
      }
      const int64_t from = at - cache_first_ * kSectorSize;
      const int64_t take =
          std::min(want - done, cache_count_ * kSectorSize - from);
      std::memcpy(out + done, cache_.data() + from, static_cast<size_t>(take));
      done += take;
    }
    *got = static_cast<size_t>(done);
    return {};
  }

  IoStatus Size(const VolumeFile& file, int64_t* size) override {
    const OpenFile* open = Find(file);
    if (open == nullptr) return {kFileNotOpen};
    *size = open->size;
    return {};
  }

  IoStatus Close(VolumeFile* file) override {
    const OpenFile* open = Find(*file);
    const int64_t handle = file->handle;
    file->handle = -1;
    file->size = 0;
    if (open == nullptr) return {kFileNotOpen};
    open_[handle].used = false;
    free_.push_back(handle);
    return {};
  }

 private:
  struct OpenFile {
    bool used = false;
    int64_t extent = 0;
    int64_t size = 0;
  };

  NodeKey Key(uint64_t extent) const { return {device_, inode_, extent + 1}; }

  static VolumeEntry::Kind KindOf(const iso9660::RecordView& record) {
    return record.is_directory ? VolumeEntry::Kind::kDirectory
                               : VolumeEntry::Kind::kFile;
  }

  VolumeEntry EntryOf(const iso9660::RecordView& record) const {
    VolumeEntry entry;
    entry.name = std::string(record.name);
    entry.kind = KindOf(record);
    entry.size = record.size;
    entry.locator = record.extent;
    entry.key = Key(record.extent);
    return entry;
  }

  const OpenFile* Find(const VolumeFile& file) const {
    if (file.handle < 0 || file.handle >= static_cast<int64_t>(open_.size()) ||
        !open_[file.handle].used) {
      return nullptr;
    }
    return &open_[file.handle];
  }

  // True when a directory's records can lie at `extent`: after the first
  // 16 sectors (the system area), and all within the volume.
  bool Placeable(const Extent& extent) const {
    return extent.first >= static_cast<uint64_t>(kFirstDescriptor) &&
           extent.first <= UINT32_MAX &&
           WithinVolume(static_cast<uint32_t>(extent.first), extent.size,
                        primary_.sectors);
  }

  // Whether the directory at `extent` can be entered from the end of
  // `line`, the extents of the directories from the root down to its
  // parent: 154 when its records lie where no directory's can, are those
  // of one of them, or it lies deeper than kMaxDiscDepth.
  IoStatus Below(const std::vector<uint64_t>& line,
                 const Extent& extent) const {
    if (!Placeable(extent) ||
        line.size() > static_cast<size_t>(kMaxDiscDepth) ||
        std::find(line.begin(), line.end(), extent.first) != line.end()) {
      return kBadData;
    }
    return {};
  }

  void Remember(const std::string& path, std::vector<uint64_t> line) {
    if (lines_.size() >= kLinesKept) lines_.clear();
    lines_[path] = std::move(line);
  }

  // The extents of the directories from the root down to `dir`, its own
  // last: as remembered when the volume made it, else by walking its path.
  IoStatus LineTo(const Directory& dir, std::vector<uint64_t>* line) {
    if (dir.path.empty()) {
      *line = {primary_.root_extent};
      return {};
    }
    auto known = lines_.find(dir.path);
    if (known != lines_.end() && dir.locator &&
        known->second.back() == *dir.locator) {
      *line = known->second;
      return {};
    }
    Extent at;
    IoStatus status = Walk(dir.path, line, &at);
    if (!status.ok()) return status;
    // A directory its own path does not lead to is not one of this disc.
    if (dir.locator && *dir.locator != at.first) return kBadData;
    return {};
  }

  // Walks `path` ("GAMES/ARCADE") from the root, one part at a time, each
  // entered as Child enters it: `*at` is where the last one's records lie,
  // `*line` the extents on the way, the root's first.
  IoStatus Walk(std::string_view path, std::vector<uint64_t>* line,
                Extent* at) {
    *at = {primary_.root_extent, primary_.root_size};
    *line = {primary_.root_extent};
    size_t from = 0;
    while (from <= path.size()) {
      size_t slash = path.find('/', from);
      if (slash == std::string_view::npos) slash = path.size();
      const std::string_view part = path.substr(from, slash - from);
      from = slash + 1;
      if (part.empty()) continue;
      const DirectoryRecords* records;
      IoStatus status = ReadRecords(*at, &records);
      if (!status.ok()) return status;
      const int64_t k = records->Find(part);
      if (k < 0) return {kPathNotFound};
      const iso9660::RecordView record =
          records->record(static_cast<size_t>(k));
      if (!record.is_directory) return {kPathNotFound};
      const Extent next{record.extent, record.size};
      status = Below(*line, next);
      if (!status.ok()) return status;
      *at = next;
      line->push_back(next.first);
    }
    return {};
  }

  bool Cached(int64_t sector) const {
    return cache_count_ > 0 && sector >= cache_first_ &&
           sector < cache_first_ + cache_count_;
  }

  // Reads `count` (1 to kPieceSectors) sectors from `first` into the cache.
  bool Fill(int64_t first, int64_t count) {
    cache_count_ = 0;
    cache_.resize(static_cast<size_t>(kPieceSectors * kSectorSize));
    if (count <= 0 || count > primary_.sectors - first ||
        !source_->Read(first, count, cache_.data())) {
      return false;
    }
    cache_first_ = first;
    cache_count_ = count;
    return true;
  }

  // Where the records of `dir` lie: where its locator says, or for one
  // known by its path alone, found by walking it from the root.
  IoStatus ExtentOf(const Directory& dir, Extent* at) {
    *at = {primary_.root_extent, primary_.root_size};
    if (dir.locator && dir.size) {
      *at = {*dir.locator, *dir.size};
    } else if (!dir.path.empty()) {
      std::vector<uint64_t> line;
      IoStatus status = Walk(dir.path, &line, at);
      if (!status.ok()) return status;
    }
    // Records that cannot be a directory's are refused before anything is
    // read or kept for them.
    return Placeable(*at) ? IoStatus{} : kBadData;
  }

  // The records of `dir`. `*records` stands until the next call.
  IoStatus ReadListing(const Directory& dir, const DirectoryRecords** records) {
    Extent at;
    IoStatus status = ExtentOf(dir, &at);
    if (!status.ok()) return status;
    return ReadRecords(at, records);
  }

  // The records at `at` when they are kept, made the most recently used;
  // null otherwise.
  const DirectoryRecords* Kept(const Extent& at) {
    for (size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i]->extent() == at) {
        std::rotate(kept_.begin(), kept_.begin() + i, kept_.begin() + i + 1);
        return kept_.front().get();
      }
    }
    return nullptr;
  }

  // Calls `sink` with each sector of the records at `at` in turn (the
  // last one's bytes up to the records' end), read kPieceSectors at a
  // time; stops at the first that is not 0, or 154 when the image cannot
  // give them.
  template <typename Sink>
  IoStatus ForEachSector(const Extent& at, Sink sink) {
    if (!Placeable(at)) return kBadData;
    const auto extent = static_cast<int64_t>(at.first);
    for (int64_t done = 0; done < at.size;
         done += kPieceSectors * kSectorSize) {
      const int64_t sector = extent + done / kSectorSize;
      if (!Fill(sector, std::min(kPieceSectors, SectorsOf(at.size - done)))) {
        return kBadData;
      }
      for (int64_t i = 0; i < cache_count_; ++i) {
        const int64_t bytes =
            std::min(kSectorSize, at.size - done - i * kSectorSize);
        IoStatus status = sink(std::span<const uint8_t>(
            cache_.data() + i * kSectorSize, static_cast<size_t>(bytes)));
        if (!status.ok()) return status;
      }
    }
    return {};
  }

  // The records at `at`: from the directories kept, or else read from the
  // image and kept, so that a directory is read once while its children
  // are looked up one by one.
  IoStatus ReadRecords(const Extent& at, const DirectoryRecords** records) {
    if (!Placeable(at)) return kBadData;
    if ((*records = Kept(at)) != nullptr) return {};
    auto read = std::make_unique<DirectoryRecords>(at);
    IoStatus status = ForEachSector(at, [&](std::span<const uint8_t> sector) {
      return read->AddSector(sector);
    });
    if (!status.ok()) return status;
    kept_.insert(kept_.begin(), std::move(read));
    // The least recently used go while there are too many, or too many
    // bytes of them.
    size_t bytes = 0, keep = 0;
    while (
        keep < kept_.size() && keep < kDirectoriesKept &&
        (keep == 0 || bytes + kept_[keep]->memory() <= kDirectoryBytesKept)) {
      bytes += kept_[keep]->memory();
      ++keep;
    }
    kept_.resize(keep);
    *records = kept_.front().get();
    return {};
  }

  std::unique_ptr<SectorSource> source_;
  uint64_t device_;
  uint64_t inode_;
  iso9660::PrimaryVolume primary_;
  std::vector<OpenFile> open_;
  std::vector<int64_t> free_;  // slots of `open_` not in use
  // The extents from the root down to each directory Child made, by path.
  std::unordered_map<std::string, std::vector<uint64_t>> lines_;
  // The directories read last, the most recent first.
  std::vector<std::unique_ptr<DirectoryRecords>> kept_;
  // The sectors read last: a file read in small pieces asks the image for
  // kPieceSectors at a time.
  std::vector<uint8_t> cache_;
  int64_t cache_first_ = 0;
  int64_t cache_count_ = 0;
};

}  // namespace

IoStatus OpenImageVolume(const std::string& host_path,
                         std::unique_ptr<Volume>* volume,
                         ImageProblem* problem) {
  ImageProblem ignored;
  ImageProblem& why = problem != nullptr ? *problem : ignored;
  why = {};
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why.kind = ImageProblem::Kind::kNoImage;
    return kNotReady;
  }
  std::unique_ptr<SectorSource> source = OpenDiscSectors(host_path, &why);
  if (source == nullptr) return kNotReady;

  // The volume descriptors, one sector at a time up to the terminator.
  std::vector<uint8_t> descriptors;
  for (int64_t i = 0;
       i < iso9660::kMaxDescriptors && kFirstDescriptor + i < source->sectors();
       ++i) {
    descriptors.resize(static_cast<size_t>((i + 1) * kSectorSize));
    uint8_t* sector = descriptors.data() + i * kSectorSize;
    if (!source->Read(kFirstDescriptor + i, 1, sector)) {
      why.kind = ImageProblem::Kind::kCutShort;
      return kNotReady;
    }
    if (sector[0] == 255 || std::memcmp(sector + 1, "CD001", 5) != 0) break;
  }
  iso9660::PrimaryVolume primary;
  if (!iso9660::FindPrimaryVolume(descriptors, &primary).ok()) {
    why.kind = ImageProblem::Kind::kNoImage;
    return kNotReady;
  }
  // Cut short: the image holds fewer sectors than its volume, or cannot
  // give the last one.
  std::vector<uint8_t> last(kSectorSize);
  if (primary.sectors > source->sectors() ||
      !source->Read(primary.sectors - 1, 1, last.data())) {
    why.kind = ImageProblem::Kind::kCutShort;
    return kNotReady;
  }
  // A root whose records lie where no directory's can leaves nothing of
  // the disc to read.
  if (primary.root_extent < kFirstDescriptor ||
      !WithinVolume(primary.root_extent, primary.root_size, primary.sectors)) {
    why.kind = ImageProblem::Kind::kDamaged;
    return kNotReady;
  }
  *volume = std::make_unique<ImageVolume>(std::move(source), st, primary);
  return {};
}

}  // namespace dosrt
