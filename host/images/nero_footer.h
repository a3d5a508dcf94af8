// The footer of a track-at-once Nero image, read from the image's last
// bytes: where each track's sectors lie in the file and how large each
// sector is. No I/O here: the sector sources (host/images/sector_source.h) read
// the bytes and the tracks.
#ifndef HOST_IMAGES_NERO_FOOTER_H_
#define HOST_IMAGES_NERO_FOOTER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dosrt {

// A Nero image ends in a footer of chunks ("ETN2", "SINF", ..., "END!"),
// then "NER5" and the footer's 64-bit offset, or (older) "NERO" and a
// 32-bit one; numbers are big-endian. A footer is at most this long.
constexpr int64_t kMaxNeroFooter = 4096;
// The bytes at the end of an image that hold any footer and its offset.
constexpr int64_t kNeroTail = kMaxNeroFooter + 12;

struct NeroTrack {
  uint64_t offset = 0;  // the byte of its first sector in the image file
  uint64_t sectors = 0;
  int64_t frame = 0;    // the bytes of each sector: 2048, 2336 or 2352
  int64_t data_at = 0;  // where a data sector's 2048 bytes start in it
  bool data = false;    // a data track, not audio
};

// True when `tail`, the last bytes of a file (up to kNeroTail), ends as a
// Nero image does: "NERO" and an offset, or "NER5" and one.
bool HasNeroFooter(std::span<const uint8_t> tail);

// Reads the tracks of a Nero image of `file_size` bytes whose last bytes
// are `tail` (up to kNeroTail). False unless it is a track-at-once image
// whose footer holds within itself: its offset inside the file and at most
// kMaxNeroFooter from its end, every chunk inside the footer up to an
// "END!", one track table of at most 99 tracks of whole sectors of a mode
// it knows (mode 1 and mode 2 form 1 of 2048 bytes, mode 2 of 2336, audio
// of 2352), each before the footer. Disc-at-once chunks ("CUEX", "DAOX",
// ...) and CD-TEXT are not taken.
bool ParseNeroFooter(std::span<const uint8_t> tail, int64_t file_size,
                     std::vector<NeroTrack>* tracks);

}  // namespace dosrt

#endif  // HOST_IMAGES_NERO_FOOTER_H_
