#include "host/images/iso9660_records.h"

#include <algorithm>
#include <cstring>

namespace dosrt::iso9660 {
namespace {

constexpr IoStatus kNotReady{kDriveNotReady};
constexpr IoStatus kBadRecords{kDataError};

// Where the fields lie in a volume descriptor.
constexpr size_t kTypeAt = 0;
constexpr size_t kVolumeSizeAt = 80;
constexpr size_t kBlockSizeAt = 128;
constexpr size_t kRootRecordAt = 156;
constexpr uint8_t kPrimaryType = 1;
constexpr uint8_t kTerminatorType = 255;

// Where the fields lie in a directory record.
constexpr size_t kLengthAt = 0;
constexpr size_t kAttributeLengthAt = 1;
constexpr size_t kExtentAt = 2;
constexpr size_t kSizeAt = 10;
constexpr size_t kRecordedAt = 18;  // years since 1900, month, day, h, m, s
constexpr size_t kFlagsAt = 25;
constexpr size_t kNameLengthAt = 32;
constexpr size_t kNameAt = 33;
constexpr uint8_t kDirectoryFlag = 0x02;

// The little-endian half of a both-endian number.
uint32_t Little32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t Little16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The first sector of a record's bytes: its extent, after the extended
// attribute record if there is one; past every volume when that overflows.
uint32_t FirstSector(const uint8_t* record) {
  const uint64_t sector = static_cast<uint64_t>(Little32(record + kExtentAt)) +
                          record[kAttributeLengthAt];
  return static_cast<uint32_t>(std::min<uint64_t>(sector, UINT32_MAX));
}

// The record that starts at `record`, whose lengths were checked.
RecordView ReadRecord(const uint8_t* record) {
  RecordView view;
  view.name = DosNameOf(std::string_view(
      reinterpret_cast<const char*>(record + kNameAt), record[kNameLengthAt]));
  view.is_directory = (record[kFlagsAt] & kDirectoryFlag) != 0;
  view.extent = FirstSector(record);
  view.size = Little32(record + kSizeAt);
  std::memcpy(view.recorded.data(), record + kRecordedAt, view.recorded.size());
  return view;
}

}  // namespace

bool WithinVolume(uint32_t extent, int64_t size, int64_t volume_sectors) {
  return size >= 0 && extent < volume_sectors &&
         SectorsOf(size) <= volume_sectors - extent;
}

std::string_view DosNameOf(std::string_view identifier) {
  identifier = identifier.substr(0, identifier.find(';'));
  if (!identifier.empty() && identifier.back() == '.') {
    identifier.remove_suffix(1);
  }
  return identifier;
}

IoStatus FindPrimaryVolume(std::span<const uint8_t> descriptors,
                           PrimaryVolume* volume) {
  const size_t count =
      std::min<size_t>(descriptors.size() / kSectorSize, kMaxDescriptors);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* sector = descriptors.data() + i * kSectorSize;
    if (std::memcmp(sector + 1, "CD001", 5) != 0) break;  // no descriptor
    if (sector[kTypeAt] == kTerminatorType) break;
    if (sector[kTypeAt] != kPrimaryType) continue;  // boot, Joliet, ...
    if (Little16(sector + kBlockSizeAt) != kSectorSize) return kNotReady;
    PrimaryVolume found;
    found.sectors = Little32(sector + kVolumeSizeAt);
    const uint8_t* root = sector + kRootRecordAt;
    found.root_extent = FirstSector(root);
    found.root_size = Little32(root + kSizeAt);
    // The descriptors themselves lie within the volume.
    if (found.sectors <= kFirstDescriptor + static_cast<int64_t>(i)) {
      return kNotReady;
    }
    *volume = found;
    return {};
  }
  return kNotReady;
}

IoStatus ForEachRecord(std::span<const uint8_t> sector,
                       const std::function<void(const RecordView&)>& visit) {
  const size_t end = std::min<size_t>(sector.size(), kSectorSize);
  size_t at = 0;
  while (at < end) {
    const uint8_t* record = sector.data() + at;
    const size_t length = record[kLengthAt];
    if (length == 0) break;  // the rest of the sector is unused
    if (length < kNameAt || length > end - at) return kBadRecords;
    const size_t name_length = record[kNameLengthAt];
    if (kNameAt + name_length > length) return kBadRecords;
    at += length;
    if (name_length == 1 &&
        (record[kNameAt] == '\0' || record[kNameAt] == '\1')) {
      continue;  // the directory itself and its parent
    }
    const RecordView view = ReadRecord(record);
    if (!view.name.empty()) visit(view);
  }
  return {};
}

}  // namespace dosrt::iso9660
