// A cue sheet, the text that says which files hold a BIN/CUE image's
// tracks, read from its bytes, and where its first data track's sectors lie
// in the file its FILE line names. No I/O here: the file is found and read
// by the sector sources (host/images/sector_source.h).
#ifndef HOST_IMAGES_CUE_SHEET_H_
#define HOST_IMAGES_CUE_SHEET_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosrt {

// What a cue sheet says, as far as the disc goes.
struct CueSheet {
  struct Track {
    std::string mode;  // "MODE1/2352", "AUDIO", ...
    size_t file = 0;   // the index in `files` of the FILE it follows
    // Its INDEX 00 and INDEX 01 (the first of each), in sectors of its file.
    std::optional<int64_t> pregap;
    std::optional<int64_t> start;
  };
  std::vector<std::string> files;  // each FILE's name, as written
  std::vector<Track> tracks;
};

// The longest sheet and line read: a sheet of a whole disc is a few KiB.
constexpr size_t kMaxCueSheet = 64 * 1024;
constexpr size_t kMaxCueLine = 1024;
// The tracks a disc holds at most.
constexpr size_t kMaxCueTracks = 99;

// Reads the cue sheet `text` (a byte-order mark before it, CR LF or LF
// lines, ended by its end or its first Ctrl-Z, whatever follows that)
// into `sheet`; false for text that is no cue sheet: a word that is
// none of a sheet's, a TRACK before any FILE, a track mode or an INDEX time
// ("MM:SS:FF") that is none, a NUL byte, a line or sheet longer than the
// bounds above, no track or more than a disc holds.
bool ParseCueSheet(std::string_view text, CueSheet* sheet);

// Where a data track's sectors lie in the file of its FILE line.
struct CueDataTrack {
  size_t file = 0;      // the index in the sheet's `files`
  std::string mode;     // "MODE1/2352", ...
  int64_t offset = 0;   // the byte of its first sector (its INDEX 01)
  int64_t frame = 0;    // the bytes each sector takes in the file
  int64_t data_at = 0;  // where a sector's 2048 bytes start in its frame
  // The sectors up to the next track of the same file; none when it is
  // the file's last, and runs to the file's end.
  std::optional<int64_t> sectors;
};

// The first track that is not audio, placed in its file: the tracks of its
// file before it take their sectors' bytes each (2352 for audio, 2048 or
// 2352 or 2336 for data, as their mode says). False when there is none, its
// mode is none of MODE1/2048, MODE2/2048 (plain sectors), MODE1/2352 (the
// data 16 bytes in), MODE2/2352 (24 bytes in) and MODE2/2336 (8 bytes in),
// or its place cannot be told (an INDEX 01 missing on it or on a track
// before it in its file, or times that go back).
bool FindCueDataTrack(const CueSheet& sheet, CueDataTrack* track);

}  // namespace dosrt

#endif  // HOST_IMAGES_CUE_SHEET_H_
