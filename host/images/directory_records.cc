/*
 * Packs a directory's records into an arena as its sectors arrive, and reads them back by number
 * or name. AddSector writes the bytes that record() decodes, so both must agree on every offset.
 * Sectors go in disc order, since a repeated name keeps its first record.
 */
#include "host/images/directory_records.h"

#include <cstring>

namespace dosrt::iso9660 {

RecordView DirectoryRecords::record(size_t k) const {
  const auto* at = reinterpret_cast<const uint8_t*>(bytes_.At(starts_[k]));
  RecordView view;
  // Not a copy: the name points into the arena, so it must not outlive this object.
  view.name =
      std::string_view(reinterpret_cast<const char*>(at) + kNameAt, at[0]);
  view.is_directory = at[1] != 0;
  view.extent = Load32(at + 2);
  view.size = Load32(at + 6);
  std::memcpy(view.recorded.data(), at + 10, view.recorded.size());
  return view;
}

size_t DirectoryRecords::memory() const {
  return bytes_blocks_ * ByteArena::kBlockBytes + starts_.capacity() * 4 +
         table_.memory();
}

IoStatus DirectoryRecords::AddSector(std::span<const uint8_t> sector) {
  auto name_of = [this](size_t k) { return record(k).name; };
  return ForEachRecord(sector, [&](const RecordView& view) {
    if (Find(view.name) >= 0) return;  // a name's first record counts
    uint32_t place = 0;
    auto* at = reinterpret_cast<uint8_t*>(
        bytes_.Allocate(kNameAt + view.name.size(), &place));
    at[0] = static_cast<uint8_t>(view.name.size());
    at[1] = view.is_directory ? 1 : 0;
    Store32(at + 2, view.extent);
    Store32(at + 6, static_cast<uint32_t>(view.size));
    std::memcpy(at + 10, view.recorded.data(), view.recorded.size());
    std::memcpy(at + kNameAt, view.name.data(), view.name.size());
    // A record at a multiple of the block size is the first in its block, so each block counts
    // once; the mask needs a power of two.
    if ((place & (ByteArena::kBlockBytes - 1)) == 0) ++bytes_blocks_;
    starts_.push_back(place);
    table_.Add(starts_.size() - 1, view.name, name_of);
  });
}

int64_t DirectoryRecords::Find(std::string_view name) const {
  return table_.Find(name, [this](size_t k) { return record(k).name; });
}

IoStatus ParseDirectory(std::span<const uint8_t> bytes, int64_t size,
                        DirectoryRecords* records) {
  if (size < 0 || static_cast<uint64_t>(size) > bytes.size()) {
    return {kDataError};
  }
  for (int64_t at = 0; at < size; at += kSectorSize) {
    // The last piece may be short: 5000 bytes go in as 2048, 2048 and 904.
    const int64_t count = std::min(kSectorSize, size - at);
    IoStatus status = records->AddSector(
        bytes.subspan(static_cast<size_t>(at), static_cast<size_t>(count)));
    // Records added before the failure stay in `records`.
    if (!status.ok()) return status;
  }
  return {};
}

}  // namespace dosrt::iso9660
