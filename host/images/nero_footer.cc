#include "host/images/nero_footer.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace dosrt {
namespace {

constexpr uint64_t kMaxTracks = 99;

uint64_t Big(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
  return value;
}

// The footer's first byte in the file, as its last bytes say.
bool FooterStart(std::span<const uint8_t> tail, uint64_t* start) {
  const size_t n = tail.size();
  if (n < 12) return false;
  if (std::memcmp(&tail[n - 8], "NERO", 4) == 0) {
    *start = Big(&tail[n - 4], 4);
  } else if (std::memcmp(&tail[n - 12], "NER5", 4) == 0) {
    *start = Big(&tail[n - 8], 8);
  } else {
    return false;
  }
  return true;
}

// One entry of a track table ("ETNF" of 20 bytes, "ETN2" of 32), whose
// bytes must lie before the footer at `footer_start`.
bool ReadTrack(const uint8_t* entry, bool wide, uint64_t footer_start,
               NeroTrack* track) {
  const uint64_t start = wide ? Big(entry, 8) : Big(entry, 4);
  const uint64_t bytes = wide ? Big(entry + 8, 8) : Big(entry + 4, 4);
  const uint64_t mode = Big(entry + (wide ? 16 : 8), 4);
  track->offset = start;
  switch (mode) {
    case 0:  // mode 1
    case 2:  // mode 2 form 1
      track->frame = 2048;
      track->data = true;
      break;
    case 3:  // mode 2, the subheader before the data
      track->frame = 2336;
      track->data_at = 8;
      track->data = true;
      break;
    case 7:  // audio
      track->frame = 2352;
      break;
    default:
      return false;
  }
  if (bytes % static_cast<uint64_t>(track->frame) != 0 ||
      start > footer_start || bytes > footer_start - start) {
    return false;
  }
  track->sectors = bytes / static_cast<uint64_t>(track->frame);
  return true;
}

}  // namespace

bool HasNeroFooter(std::span<const uint8_t> tail) {
  uint64_t start;
  return FooterStart(tail, &start);
}

bool ParseNeroFooter(std::span<const uint8_t> tail, int64_t file_size,
                     std::vector<NeroTrack>* tracks) {
  uint64_t footer_start;
  if (file_size <= 0 || !FooterStart(tail, &footer_start)) return false;
  const auto size = static_cast<uint64_t>(file_size);
  if (footer_start >= size || size - footer_start > kMaxNeroFooter ||
      size - footer_start > tail.size()) {
    return false;
  }
  const std::span<const uint8_t> footer =
      tail.subspan(tail.size() - static_cast<size_t>(size - footer_start));
  std::vector<NeroTrack> found;
  size_t at = 0;
  bool table_seen = false;
  while (true) {
    if (footer.size() - at < 8) return false;
    const uint8_t* chunk = footer.data() + at;
    const uint64_t length = Big(chunk + 4, 4);
    if (length > footer.size() - at - 8) return false;
    const std::string_view id(reinterpret_cast<const char*>(chunk), 4);
    if (id == "END!") break;
    if (id == "ETNF" || id == "ETN2") {
      const bool wide = id == "ETN2";
      const uint64_t entry_size = wide ? 32 : 20;
      if (table_seen || length == 0 || length % entry_size != 0 ||
          length / entry_size > kMaxTracks) {
        return false;
      }
      table_seen = true;
      for (uint64_t e = 0; e < length / entry_size; ++e) {
        NeroTrack track;
        if (!ReadTrack(chunk + 8 + e * entry_size, wide, footer_start,
                       &track)) {
          return false;
        }
        found.push_back(track);
      }
    } else if (id == "SINF" || id == "MTYP") {
      if (length != 4) return false;
    } else if (id == "CUEX" || id == "CUES" || id == "DAOX" || id == "DAOI" ||
               id == "CDTX" || id == "NERO" || id == "NER5") {
      return false;
    }
    at += 8 + length;
  }
  if (!table_seen) return false;
  *tracks = std::move(found);
  return true;
}

}  // namespace dosrt
