// The records of an ISO 9660 volume, read from bytes already in memory: the
// primary volume descriptor and the records of one directory, each name as
// DOS showed it. No I/O here. Every record length is checked against the
// bytes given, and WithinVolume tells whether an extent and size lie inside
// the volume, which the reader checks before it reads or keeps anything for
// them: memory and time stay bounded by the image whatever it claims. Only
// the primary volume counts (no Joliet, no Rock Ridge names).
#ifndef HOST_IMAGES_ISO9660_RECORDS_H_
#define HOST_IMAGES_ISO9660_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/io_status.h"

namespace dosrt::iso9660 {

constexpr int64_t kSectorSize = 2048;
// The volume descriptors start at this sector.
constexpr int64_t kFirstDescriptor = 16;
// How many descriptors are looked at for the primary one before giving up.
constexpr int64_t kMaxDescriptors = 64;

// The primary volume, as its descriptor says.
struct PrimaryVolume {
  int64_t sectors = 0;       // the volume space size, in 2048-byte sectors
  uint32_t root_extent = 0;  // the first sector of the root's records
  int64_t root_size = 0;     // the bytes of the root's records
};

// When a record was recorded, its bytes as the disc holds them: years
// since 1900, month, day, hour, minute, second (its offset from GMT left
// out).
using Recorded = std::array<uint8_t, 6>;

// One record of a directory as the disc holds it: `name` (as DOS showed
// it) lies in the record's own bytes.
struct RecordView {
  std::string_view name;
  bool is_directory = false;
  uint32_t extent = 0;  // the first sector of its bytes
  int64_t size = 0;     // in bytes
  Recorded recorded{};
};

// The sectors that `size` bytes take up.
constexpr int64_t SectorsOf(int64_t size) {
  return (size + kSectorSize - 1) / kSectorSize;
}

// True when `size` bytes from sector `extent` lie within a volume of
// `volume_sectors` sectors.
bool WithinVolume(uint32_t extent, int64_t size, int64_t volume_sectors);

// Finds the primary volume descriptor in `descriptors`, the image's sectors
// from sector 16 on (whole sectors; at most kMaxDescriptors are looked at).
// The descriptors end at the terminator (type 255) or at a sector that is
// none. 152 (drive not ready) when there is no primary one before the end,
// its logical block size is not 2048, or its volume holds no more than the
// descriptors.
IoStatus FindPrimaryVolume(std::span<const uint8_t> descriptors,
                           PrimaryVolume* volume);

// Calls `visit(record)` for each record of one sector of a directory,
// `sector` being its first `sector.size()` bytes (2048, fewer for the
// directory's last sector), that names something. Records never cross a
// sector; a zero length byte fills the rest of the sector. The directory
// itself, its parent ("\0", "\1") and names that are empty as DOS shows
// them are left out, a second record of one name is not (the caller keeps
// the first). 154 (data error) for a record that runs past the sector or is
// shorter than its name, after the records before it were visited; a
// record's own extent is not checked here (see WithinVolume).
IoStatus ForEachRecord(std::span<const uint8_t> sector,
                       const std::function<void(const RecordView&)>& visit);

// The name DOS showed for a recorded identifier, as a part of it: up to
// its version separator ';', without a trailing '.'.
std::string_view DosNameOf(std::string_view identifier);

}  // namespace dosrt::iso9660

#endif  // HOST_IMAGES_ISO9660_RECORDS_H_
