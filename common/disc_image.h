// A disc image: an ISO 9660 image file read, through libiso9660, as the disc
// in a CD-ROM drive. Only the primary volume's directory records count
// (Joliet and Rock Ridge names are never used), with each name as DOS showed
// it: the version (";1") and a trailing '.' taken off. Each directory's
// records are read from the image once, at its first use.
#ifndef COMMON_DISC_IMAGE_H_
#define COMMON_DISC_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/io_status.h"

namespace dosrt {

// One record of a directory on the disc.
struct DiscEntry {
  std::string name;  // as DOS showed it: "PACMAN.ZIP", "README"
  bool is_directory = false;
  uint32_t extent = 0;  // the first block of its bytes
  int64_t size = 0;     // in bytes, as the record says
};

class DiscImage {
 public:
  // Opens the image file at the host path `path`. Error 152 (the drive is
  // not ready) when it is not a regular file, holds no ISO 9660 primary
  // volume of 2048-byte blocks, or is shorter than that volume.
  static IoStatus Open(const std::string& path,
                       std::unique_ptr<DiscImage>* image);
  ~DiscImage();
  DiscImage(const DiscImage&) = delete;
  DiscImage& operator=(const DiscImage&) = delete;

  // The entries of the directory at `path` (names as listed, joined by '/';
  // "" is the root), in the order they are recorded, without "." and "..";
  // null when no directory is there. A directory whose records lie outside
  // the volume or cannot be read is empty. A file recorded in several
  // extents (over 4 GiB) shows as its first extent.
  const std::vector<DiscEntry>* Directory(std::string_view path);
  // The entry called exactly `name` in the directory at `dir`; null when
  // there is none.
  const DiscEntry* Find(std::string_view dir, std::string_view name);
  // Reads up to `count` bytes of the file at `extent` of `size` bytes,
  // starting `offset` bytes into it; `*got` is how many came (fewer at the
  // file's end, none past it). Error 154 when the image cannot give them.
  IoStatus Read(uint32_t extent, int64_t size, int64_t offset, void* buffer,
                size_t count, size_t* got);
  // A new descriptor of the image file, read-only, to stand for one open
  // file of the disc; -1 with errno set when none can be had.
  int NewHandle() const;

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  template <typename Value>
  using NameMap =
      std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
  struct Listing {
    bool exists = false;
    std::vector<DiscEntry> entries;
    NameMap<uint32_t> by_name;
  };

  DiscImage() = default;
  // The directory at `path`, its records read at the first call; null when
  // none is there.
  const Listing* ListingAt(std::string_view path);
  void ReadRecords(uint32_t extent, int64_t size, Listing* listing);

  struct Volume;  // the library's handle of the image
  Volume* volume_ = nullptr;
  int fd_ = -1;
  int64_t blocks_ = 0;  // the volume's size in blocks
  uint32_t root_extent_ = 0;
  int64_t root_size_ = 0;
  NameMap<Listing> listings_;
  std::vector<char> scratch_;
};

}  // namespace dosrt

#endif  // COMMON_DISC_IMAGE_H_
