// Where a CD image file keeps its disc's 2048-byte sectors, and reading
// them with pread. Part of the host layer: the one module that opens image
// files and the files their cue sheets name. Kinds of image file:
//   - plain 2048-byte sectors (an .iso), or raw ones of 2352 bytes (the
//     data 16 bytes in, or 24 for mode 2) or 2336 (8 bytes in), known by
//     the volume descriptor at sector 16;
//   - a cue sheet (.cue, any case), its first data track read from the
//     file its FILE line names (host/images/cue_sheet.h); a .bin with a .cue of
//     the same stem beside it (any case) is read through that sheet;
//   - a track-at-once Nero image, known by its footer whatever its name
//     (host/images/nero_footer.h), its first data track.
#ifndef HOST_IMAGES_SECTOR_SOURCE_H_
#define HOST_IMAGES_SECTOR_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dosrt {

// Why an image file gives no disc that can be read.
struct ImageProblem {
  enum class Kind : uint8_t {
    kNone,
    kNoImage,      // no regular file, or none of the kinds above
    kMissingFile,  // a cue sheet whose data track's FILE is not there
    kCutShort,     // it holds fewer sectors than its disc
    kDamaged,      // its root directory lies where no directory can
  };
  Kind kind = Kind::kNone;
  std::string file;  // for kMissingFile: the FILE's name, as written
};

// The sectors of a disc in a file: `sectors()` of them, each taking
// `frame` bytes from the file's byte `offset` on, its 2048 bytes
// `data_at` into its frame.
class SectorSource {
 public:
  // Takes the descriptor `fd`, which it closes.
  SectorSource(int fd, int64_t offset, int64_t frame, int64_t data_at,
               int64_t sectors);
  ~SectorSource();
  SectorSource(const SectorSource&) = delete;
  SectorSource& operator=(const SectorSource&) = delete;

  // Reads `count` sectors from the disc's sector `first` into `out`
  // (2048 bytes each); false when they are not all there: past
  // `sectors()`, past the file's end now, or a read that fails.
  bool Read(int64_t first, int64_t count, uint8_t* out);
  int64_t sectors() const { return sectors_; }

 private:
  int fd_;
  int64_t offset_;
  int64_t frame_;
  int64_t data_at_;
  int64_t sectors_;
  std::vector<uint8_t> frames_;  // raw frames on their way to `out`
};

// The disc of the image file at `host_path`, of a kind above. Null, with
// `*problem` saying why, when it is no regular file or no image of those
// kinds (kNoImage), a sheet whose data track's FILE is not found
// (kMissingFile), or one whose file ends before the disc's descriptors
// (kCutShort). A FILE is found relative to the sheet's directory, its
// parts (separated by '/' or '\', a drive letter before them dropped) in
// any case, or else by its last part beside the sheet.
std::unique_ptr<SectorSource> OpenDiscSectors(const std::string& host_path,
                                              ImageProblem* problem);

}  // namespace dosrt

#endif  // HOST_IMAGES_SECTOR_SOURCE_H_
