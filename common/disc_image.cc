/*
 * Finds directories and reads file bytes in an ISO 9660 image by block number. Open checks the
 * image and notes the volume's size and root directory; Directory and Find then go through
 * ListingAt, which resolves a path by way of its parents and caches the result. Read takes the
 * extent and size of an entry found that way. ReadRecords and Read share scratch_, so its contents
 * last only until the next of these calls.
 */
#include "common/disc_image.h"

#include <cdio/bytesex.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace dosrt {

namespace {

constexpr int64_t kBlock = ISO_BLOCKSIZE;
constexpr IoStatus kNotReady{152};
// The bytes of a directory record before its name.
constexpr int64_t kRecordHead = offsetof(iso9660_dir_t, filename) + 1;

// The library reports what it finds wrong on standard error, which is the
// tools' screen: the layer gives its own error numbers instead.
void IgnoreLibraryMessage(cdio_log_level_t, const char*) {}

// The name DOS showed for a recorded file identifier: up to its version
// separator, without a trailing '.'.
std::string DosName(std::string_view identifier) {
  // "README.;1" becomes "README." here and "README" below; without a ';' the whole identifier is
  // kept.
  identifier = identifier.substr(0, identifier.find(';'));
  if (!identifier.empty() && identifier.back() == '.') {
    identifier.remove_suffix(1);
  }
  return std::string(identifier);
}

}  // namespace

struct DiscImage::Volume {
  iso9660_t* iso = nullptr;
};

IoStatus DiscImage::Open(const std::string& path,
                         std::unique_ptr<DiscImage>* image) {
  cdio_log_set_handler(IgnoreLibraryMessage);
  std::unique_ptr<DiscImage> opened(new DiscImage);
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the check for a regular file
  // then turns it away.
  opened->fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (opened->fd_ < 0 || fstat(opened->fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    return kNotReady;
  }
  iso9660_t* iso = iso9660_open_ext(path.c_str(), ISO_EXTENSION_NONE);
  if (iso == nullptr) return kNotReady;
  // Handed over at once, so that the returns below close the library's handle through the
  // destructor.
  opened->volume_ = new Volume{iso};
  iso9660_pvd_t pvd;
  if (!iso9660_ifs_read_pvd(iso, &pvd) ||
      from_723(pvd.logical_block_size) != kBlock) {
    return kNotReady;
  }
  opened->blocks_ = from_733(pvd.volume_space_size);
  if (st.st_size < opened->blocks_ * kBlock) return kNotReady;  // cut short
  opened->root_extent_ = from_733(pvd.root_directory_record.extent);
  opened->root_size_ = from_733(pvd.root_directory_record.size);
  *image = std::move(opened);
  return {};
}

// Open also drops half-built objects, so either handle may not have been acquired yet.
DiscImage::~DiscImage() {
  if (volume_ != nullptr) iso9660_close(volume_->iso);
  delete volume_;
  if (fd_ >= 0) close(fd_);
}

// Adds the directory's records to `listing`. When the range lies outside the volume or the read
// falls short, the listing gets no entries, and the caller still sees a directory that exists.
void DiscImage::ReadRecords(uint32_t extent, int64_t size, Listing* listing) {
  const int64_t blocks = (size + kBlock - 1) / kBlock;
  if (extent + blocks > blocks_) return;
  scratch_.resize(static_cast<size_t>(blocks * kBlock));
  if (iso9660_iso_seek_read(volume_->iso, scratch_.data(), extent, blocks) !=
      blocks * kBlock) {
    return;
  }
  // Records never cross a block's end; a zero length byte fills the rest
  // of a block.
  for (int64_t block = 0; block < blocks; ++block) {
    // The last block ends at the directory's size: with 3000 bytes the two blocks end at 2048 and
    // 3000.
    const int64_t end = std::min(size, (block + 1) * kBlock);
    int64_t at = block * kBlock;
    while (at + kRecordHead <= end) {
      const auto* record =
          reinterpret_cast<const iso9660_dir_t*>(scratch_.data() + at);
      const int64_t length = iso9660_get_dir_len(record);
      const int64_t name_length = from_711(record->filename.len);
      // A zero length byte fails this test as well, and so does a record running past its block.
      // Leaving the inner loop skips only the rest of this block; the next one is still read.
      if (length < kRecordHead + name_length || at + length > end) break;
      at += length;
      // The length byte and the characters share `filename`, so the name starts at index 1.
      std::string_view identifier(&record->filename.str[1],
                                  static_cast<size_t>(name_length));
      if (identifier.size() == 1 &&
          (identifier[0] == '\0' || identifier[0] == '\1')) {
        continue;  // the directory itself and its parent
      }
      DiscEntry entry{DosName(identifier),
                      (record->file_flags & ISO_DIRECTORY) != 0,
                      from_733(record->extent), from_733(record->size)};
      if (entry.name.empty()) continue;
      // The first of two records with the same name wins. The map keeps an index, not a pointer,
      // because `entries` may move as it grows.
      if (listing->by_name.try_emplace(entry.name, listing->entries.size())
              .second) {
        listing->entries.push_back(std::move(entry));
      }
    }
  }
}

// Works back to the root by recursion: "A/B" asks Find for "B" in "A", which asks for "A" in "". A
// path with no directory is cached too, with `exists` false, so it is not searched for again.
// Pointers into cached listings survive later insertions, as unordered_map does not move its
// elements.
const DiscImage::Listing* DiscImage::ListingAt(std::string_view path) {
  auto hit = listings_.find(path);
  if (hit == listings_.end()) {
    Listing listing;
    if (path.empty()) {
      listing.exists = true;
      ReadRecords(root_extent_, root_size_, &listing);
    } else {
      const size_t slash = path.rfind('/');
      const DiscEntry* entry =
          slash == std::string_view::npos
              ? Find("", path)
              : Find(path.substr(0, slash), path.substr(slash + 1));
      if (entry != nullptr && entry->is_directory) {
        listing.exists = true;
        ReadRecords(entry->extent, entry->size, &listing);
      }
    }
    hit = listings_.emplace(std::string(path), std::move(listing)).first;
  }
  return hit->second.exists ? &hit->second : nullptr;
}

const std::vector<DiscEntry>* DiscImage::Directory(std::string_view path) {
  const Listing* listing = ListingAt(path);
  return listing == nullptr ? nullptr : &listing->entries;
}

const DiscEntry* DiscImage::Find(std::string_view dir, std::string_view name) {
  const Listing* listing = ListingAt(dir);
  if (listing == nullptr) return nullptr;
  auto found = listing->by_name.find(name);
  return found == listing->by_name.end() ? nullptr
                                         : &listing->entries[found->second];
}

IoStatus DiscImage::Read(uint32_t extent, int64_t size, int64_t offset,
                         void* buffer, size_t count, size_t* got) {
  *got = 0;
  // Reading at or past the end is no error: the status is good and `*got` stays 0.
  if (offset < 0 || offset >= size || count == 0) return {};
  count = static_cast<size_t>(
      std::min<int64_t>(static_cast<int64_t>(count), size - offset));
  // The library reads whole blocks, so the range is widened to them. Extent 20, offset 5000 and
  // count 2000 give start 45960, first block 22, skip 904 and two blocks. The 64-bit kBlock keeps
  // the product from wrapping.
  const int64_t start = extent * kBlock + offset;
  const int64_t first = start / kBlock;
  const int64_t skip = start % kBlock;
  const int64_t blocks =
      (skip + static_cast<int64_t>(count) + kBlock - 1) / kBlock;
  if (first + blocks > blocks_) return {154};
  scratch_.resize(static_cast<size_t>(blocks * kBlock));
  if (iso9660_iso_seek_read(volume_->iso, scratch_.data(),
                            static_cast<lsn_t>(first),
                            blocks) != blocks * kBlock) {
    return {154};
  }
  std::memcpy(buffer, scratch_.data() + skip, count);
  *got = count;
  return {};
}

// The duplicate shares its file position with fd_, so it can stand for an open file but has no
// position of its own.
int DiscImage::NewHandle() const { return fcntl(fd_, F_DUPFD_CLOEXEC, 0); }

}  // namespace dosrt
