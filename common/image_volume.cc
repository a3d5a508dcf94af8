#include "common/image_volume.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "common/iso9660_records.h"

namespace dosrt {
namespace {

using iso9660::DirectoryListing;
using iso9660::DirectoryRecord;
using iso9660::kSectorSize;
using iso9660::SectorsOf;
using iso9660::WithinVolume;

constexpr IoStatus kNotReady{kDriveNotReady};
constexpr IoStatus kBadData{kDataError};
// Directories and files are read from the image this many sectors (64 KiB)
// at a time.
constexpr int64_t kPieceSectors = 32;
// The bytes of a raw sector (sync, header, for mode 2 the subheader, the
// 2048 bytes, error codes), and of a mode 2 one without sync and header.
constexpr int64_t kRawFrame = 2352;
constexpr int64_t kMode2Frame = 2336;

// The libraries report what they find wrong on standard error or standard
// output, which are the tools' screen and report: the volume gives its own
// error numbers instead.
void IgnoreLibraryMessage(cdio_log_level_t, const char*) {}

bool IsRegularFile(const std::string& path, struct stat* st) {
  return stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// Where the disc's 2048-byte sectors come from.
class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // Reads `count` sectors from the disc's sector `first` into `out`; false
  // when the image cannot give them all.
  virtual bool Read(int64_t first, int64_t count, uint8_t* out) = 0;
  // The sectors the image holds.
  int64_t sectors() const { return sectors_; }

 protected:
  int64_t sectors_ = 0;
};

// A file of plain 2048-byte sectors (an .iso, the .bin of a MODE1/2048
// track, a Nero track of 2048-byte sectors), read through libiso9660.
class PlainSectors : public SectorSource {
 public:
  ~PlainSectors() override {
    if (iso_ != nullptr) iso9660_close(iso_);
  }
  // The file at `path`, its first `sectors` sectors; null when the library
  // does not take it for an image.
  static std::unique_ptr<SectorSource> Open(const std::string& path,
                                            int64_t sectors) {
    iso9660_t* iso = iso9660_open_ext(path.c_str(), ISO_EXTENSION_NONE);
    if (iso == nullptr) return nullptr;
    auto source = std::make_unique<PlainSectors>();
    source->iso_ = iso;
    source->sectors_ = sectors;
    return source;
  }
  bool Read(int64_t first, int64_t count, uint8_t* out) override {
    if (first < 0 || count < 0 || count > sectors_ - first) return false;
    return iso9660_iso_seek_read(iso_, out, static_cast<lsn_t>(first),
                                 static_cast<long>(count)) ==
           count * kSectorSize;
  }

 private:
  iso9660_t* iso_ = nullptr;
};

// A data track of raw sectors (a BIN/CUE track of 2352-byte sectors, a Nero
// track of 2336-byte ones), read through libcdio's image drivers. The
// library takes a read past the end of its data file for a good one without
// filling the buffer, so the file's present size is checked first.
class TrackSectors : public SectorSource {
 public:
  ~TrackSectors() override {
    if (cdio_ != nullptr) cdio_destroy(cdio_);
    if (fd_ >= 0) close(fd_);
  }
  // `cdio` opened on the image whose sectors are in the file at
  // `data_path`, `frame` bytes each; the disc is its track `track`, whose
  // first sector is at byte `data_offset` of the file. Null when the track
  // is no data track.
  static std::unique_ptr<SectorSource> Open(CdIo_t* cdio,
                                            const std::string& data_path,
                                            int64_t data_offset, int64_t frame,
                                            track_t track) {
    auto source = std::make_unique<TrackSectors>();
    source->cdio_ = cdio;
    source->fd_ = open(data_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    source->data_offset_ = data_offset;
    source->frame_ = frame;
    const track_format_t format = cdio_get_track_format(cdio, track);
    const lsn_t start = cdio_get_track_lsn(cdio, track);
    const lsn_t last = cdio_get_track_last_lsn(cdio, track);
    if (source->fd_ < 0 ||
        (format != TRACK_FORMAT_DATA && format != TRACK_FORMAT_XA) ||
        start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start) {
      return nullptr;
    }
    source->start_ = start;
    source->sectors_ = static_cast<int64_t>(last) - start + 1;
    return source;
  }
  bool Read(int64_t first, int64_t count, uint8_t* out) override {
    if (first < 0 || count < 0 || count > sectors_ - first) return false;
    struct stat st;
    if (fstat(fd_, &st) != 0 ||
        st.st_size < data_offset_ + (first + count) * frame_) {
      return false;
    }
    return cdio_read_data_sectors(
               cdio_, out, static_cast<lsn_t>(start_ + first),
               static_cast<uint16_t>(kSectorSize),
               static_cast<uint32_t>(count)) == DRIVER_OP_SUCCESS;
  }

 private:
  CdIo_t* cdio_ = nullptr;
  int fd_ = -1;
  int64_t data_offset_ = 0;
  int64_t frame_ = kRawFrame;
  int64_t start_ = 0;
};

// --- BIN/CUE ---------------------------------------------------------------

// What a cue sheet says, as far as the disc goes.
struct CueSheet {
  struct Track {
    std::string mode;  // "MODE1/2352", "AUDIO", ...
    int file = -1;     // the index in `files` of its data file
    bool first_in_file = false;
    int64_t start = -1;  // its INDEX 01, in sectors of its file
  };
  std::vector<std::string> files;
  std::vector<Track> tracks;
};

// A cue sheet's longest line and its size: the library reads lines of up to
// 4095 bytes; a sheet of a whole disc is a few KiB.
constexpr size_t kMaxCueLine = 1024;
constexpr size_t kMaxCueSheet = 64 * 1024;
constexpr int kMaxTracks = 99;

// The words of a line, as the image driver splits them.
constexpr std::string_view kCueSpace = " \t\r";

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(kCueSpace, at);
    if (at == std::string_view::npos) break;
    size_t end = line.find_first_of(kCueSpace, at);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// "MM:SS:FF" as sectors; -1 when it is none.
int64_t CueTime(std::string_view text) {
  int64_t parts[3];
  for (int64_t& part : parts) {
    size_t digits = 0;
    part = 0;
    while (digits < text.size() && digits < 3 && text[digits] >= '0' &&
           text[digits] <= '9') {
      part = part * 10 + (text[digits] - '0');
      ++digits;
    }
    if (digits == 0) return -1;
    text.remove_prefix(digits);
    if (&part != &parts[2]) {
      if (text.empty() || text[0] != ':') return -1;
      text.remove_prefix(1);
    }
  }
  if (!text.empty() || parts[1] >= 60 || parts[2] >= 75) return -1;
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

bool IsCueMode(std::string_view mode) {
  static constexpr std::string_view kModes[] = {
      "AUDIO",      "MODE1/2048", "MODE1/2352", "MODE2/2048",
      "MODE2/2324", "MODE2/2336", "MODE2/2352"};
  return std::find(std::begin(kModes), std::end(kModes), mode) !=
         std::end(kModes);
}

// Reads the cue sheet `text` into `sheet`; false for one this does not
// take: anything but the words the image driver knows and can be trusted
// with (a CD-TEXT file it would open, a line or sheet too long), no track or
// more than a disc holds.
bool ParseCueSheet(std::string_view text, CueSheet* sheet) {
  static constexpr std::string_view kPlainWords[] = {
      "REM",       "CATALOG",    "FLAGS",     "ISRC",     "PREGAP",   "TITLE",
      "PERFORMER", "SONGWRITER", "COMPOSER",  "ARRANGER", "MESSAGE",  "DISC_ID",
      "GENRE",     "TOC_INFO",   "TOC_INFO2", "UPC_EAN",  "SIZE_INFO"};
  if (text.size() > kMaxCueSheet || text.find('\0') != std::string_view::npos) {
    return false;
  }
  // A byte-order mark before the first word.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool file_has_track = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() > kMaxCueLine) return false;
    std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    const std::string_view word = words[0];
    if (word == "FILE") {
      std::string_view rest = line.substr(line.find("FILE") + 4);
      rest.remove_prefix(
          std::min(rest.find_first_not_of(kCueSpace), rest.size()));
      std::string_view name;
      if (!rest.empty() && rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return false;
        name = rest.substr(1, close - 1);
      } else {
        name = rest.substr(0, rest.find_first_of(kCueSpace));
      }
      if (name.empty()) return false;
      sheet->files.emplace_back(name);
      file_has_track = false;
    } else if (word == "TRACK") {
      if (words.size() != 3 || !IsCueMode(words[2]) || sheet->files.empty() ||
          sheet->tracks.size() >= kMaxTracks) {
        return false;
      }
      CueSheet::Track track;
      track.mode = std::string(words[2]);
      track.file = static_cast<int>(sheet->files.size()) - 1;
      track.first_in_file = !file_has_track;
      file_has_track = true;
      sheet->tracks.push_back(std::move(track));
    } else if (word == "INDEX") {
      if (words.size() != 3 || sheet->tracks.empty()) return false;
      const int64_t time = CueTime(words[2]);
      if (time < 0) return false;
      if (words[1] == "01" || words[1] == "1") {
        if (sheet->tracks.back().start < 0) sheet->tracks.back().start = time;
      }
    } else if (std::find(std::begin(kPlainWords), std::end(kPlainWords),
                         word) == std::end(kPlainWords)) {
      return false;
    } else if (word != "REM" && words.size() < 2) {
      return false;
    }
  }
  return !sheet->tracks.empty();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string Beside(const std::string& path, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return DirectoryOf(path) + "/" + name;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The bin file the image driver reads for the cue sheet at `cue_path`: the
// same name with "bin" for "cue" ("BIN" for "CUE"); it reads no other,
// whatever the sheet's FILE says. Empty when the driver takes the name for
// no cue sheet.
std::string DriverBinName(const std::string& cue_path) {
  if (cue_path.size() < 4) return {};
  const std::string_view extension =
      std::string_view(cue_path).substr(cue_path.size() - 3);
  const std::string stem = cue_path.substr(0, cue_path.size() - 3);
  if (extension == "cue") return stem + "bin";
  if (extension == "CUE") return stem + "BIN";
  return {};
}

IoStatus OpenCue(const std::string& cue_path,
                 std::unique_ptr<SectorSource>* source) {
  int fd = open(cue_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kNotReady;
  std::string text(kMaxCueSheet + 1, '\0');
  const ssize_t got = pread(fd, text.data(), text.size(), 0);
  close(fd);
  if (got < 0) return kNotReady;
  text.resize(static_cast<size_t>(got));
  CueSheet sheet;
  if (!ParseCueSheet(text, &sheet)) return kNotReady;

  // The first data track is the disc.
  const auto data = std::find_if(
      sheet.tracks.begin(), sheet.tracks.end(),
      [](const CueSheet::Track& track) { return track.mode != "AUDIO"; });
  if (data == sheet.tracks.end() || data->start < 0) return kNotReady;
  const std::string data_path = Beside(cue_path, sheet.files[data->file]);
  struct stat data_st;
  if (!IsRegularFile(data_path, &data_st)) return kNotReady;

  if (data->mode == "MODE1/2048" || data->mode == "MODE2/2048") {
    // Plain sectors, as an .iso; the image driver would read them as raw
    // ones. The track starts its file.
    if (!data->first_in_file || data->start != 0) return kNotReady;
    *source = PlainSectors::Open(data_path, data_st.st_size / kSectorSize);
    return *source ? IoStatus{} : kNotReady;
  }
  if (data->mode != "MODE1/2352" && data->mode != "MODE2/2352") {
    return kNotReady;  // the driver reads these at the wrong places
  }
  // Raw sectors through the image driver, which reads one bin file: the
  // sheet's only one, under the name the driver gives it.
  const std::string bin_path = DriverBinName(cue_path);
  struct stat bin_st;
  if (sheet.files.size() != 1 || bin_path.empty() ||
      !IsRegularFile(bin_path, &bin_st) || !SameFile(bin_st, data_st)) {
    return kNotReady;
  }
  CdIo_t* cdio = cdio_open_cue(cue_path.c_str());
  if (cdio == nullptr) return kNotReady;
  const track_t track = static_cast<track_t>(cdio_get_first_track_num(cdio) +
                                             (data - sheet.tracks.begin()));
  const lsn_t start = cdio_get_track_lsn(cdio, track);
  *source = TrackSectors::Open(cdio, bin_path,
                               static_cast<int64_t>(start) * kRawFrame,
                               kRawFrame, track);
  return *source ? IoStatus{} : kNotReady;
}

// --- Nero images -----------------------------------------------------------

// A Nero image ends in a footer: its chunks ("ETN2", "SINF", ..., "END!"),
// then "NER5" and the footer's 64-bit offset, or (older) "NERO" and a 32-bit
// one. Numbers are big-endian.
constexpr int64_t kMaxNrgFooter = 4096;  // as the image driver takes it

uint64_t Big(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
  return value;
}

struct NrgTrack {
  uint64_t offset = 0;  // of its first sector in the image file
  uint64_t sectors = 0;
  int64_t frame = 0;  // bytes a sector
  bool data = false;
};

// Reads the track table of a Nero image of `file_size` bytes whose last
// bytes (up to kMaxNrgFooter + 12) are `tail`. False unless it is a
// track-at-once image whose footer the image driver reads within bounds:
// one track table, every track's bytes before the footer, chunks that all
// end inside the footer and an "END!" before its end. Disc-at-once chunks
// ("CUEX", "DAOX", ...) and CD-TEXT, which the driver reads without such
// checks, are not taken.
bool ParseNrgFooter(std::span<const uint8_t> tail, int64_t file_size,
                    std::vector<NrgTrack>* tracks) {
  const size_t n = tail.size();
  if (n < 12) return false;
  uint64_t footer_start;
  if (std::memcmp(&tail[n - 8], "NERO", 4) == 0) {
    footer_start = Big(&tail[n - 4], 4);
  } else if (std::memcmp(&tail[n - 12], "NER5", 4) == 0) {
    footer_start = Big(&tail[n - 8], 8);
  } else {
    return false;
  }
  if (footer_start >= static_cast<uint64_t>(file_size) ||
      file_size - static_cast<int64_t>(footer_start) > kMaxNrgFooter ||
      static_cast<uint64_t>(file_size) - footer_start > n) {
    return false;
  }
  std::span<const uint8_t> footer =
      tail.subspan(n - static_cast<size_t>(file_size - footer_start));
  size_t at = 0;
  bool table_seen = false;
  while (true) {
    if (footer.size() - at < 8) return false;
    const uint8_t* chunk = footer.data() + at;
    const uint64_t length = Big(chunk + 4, 4);
    if (length > footer.size() - at - 8) return false;
    const uint8_t* body = chunk + 8;
    const std::string_view id(reinterpret_cast<const char*>(chunk), 4);
    if (id == "END!") break;
    if (id == "ETNF" || id == "ETN2") {
      const bool wide = id == "ETN2";
      const uint64_t entry_size = wide ? 32 : 20;
      if (table_seen || length % entry_size != 0 || length == 0 ||
          length / entry_size > kMaxTracks) {
        return false;
      }
      table_seen = true;
      for (uint64_t e = 0; e < length / entry_size; ++e) {
        const uint8_t* entry = body + e * entry_size;
        const uint64_t start = wide ? Big(entry, 8) : Big(entry, 4);
        const uint64_t bytes = wide ? Big(entry + 8, 8) : Big(entry + 4, 4);
        const uint64_t mode = Big(entry + (wide ? 16 : 8), 4);
        const uint64_t start_lsn = Big(entry + (wide ? 20 : 12), 4);
        NrgTrack track;
        track.offset = start;
        switch (mode) {
          case 0:  // mode 1
          case 2:  // mode 2 form 1
            track.frame = kSectorSize;
            track.data = true;
            break;
          case 3:  // mode 2, 2336 bytes a sector
            track.frame = kMode2Frame;
            track.data = true;
            break;
          case 7:  // audio
            track.frame = kRawFrame;
            break;
          default:
            return false;
        }
        // The driver keeps these in 32 bits and takes the start for the
        // sector times the sector size.
        if (start > UINT32_MAX || bytes > UINT32_MAX ||
            bytes % track.frame != 0 ||
            start_lsn * static_cast<uint64_t>(track.frame) != start ||
            start + bytes > footer_start) {
          return false;
        }
        track.sectors = bytes / track.frame;
        tracks->push_back(track);
      }
    } else if (id == "SINF" || id == "MTYP") {
      if (length != 4) return false;
    } else if (id == "CUEX" || id == "CUES" || id == "DAOX" || id == "DAOI" ||
               id == "CDTX" || id == "NERO" || id == "NER5") {
      return false;
    }
    at += 8 + length;
  }
  return table_seen;
}

bool HasNrgFooter(int fd, int64_t file_size, std::vector<uint8_t>* tail) {
  tail->resize(static_cast<size_t>(std::min(file_size, kMaxNrgFooter + 12)));
  const int64_t from = file_size - static_cast<int64_t>(tail->size());
  if (pread(fd, tail->data(), tail->size(), from) !=
      static_cast<ssize_t>(tail->size())) {
    return false;
  }
  const size_t n = tail->size();
  return n >= 12 && (std::memcmp(&(*tail)[n - 8], "NERO", 4) == 0 ||
                     std::memcmp(&(*tail)[n - 12], "NER5", 4) == 0);
}

IoStatus OpenNrg(const std::string& path, int64_t file_size,
                 std::span<const uint8_t> tail,
                 std::unique_ptr<SectorSource>* source) {
  std::vector<NrgTrack> tracks;
  if (!ParseNrgFooter(tail, file_size, &tracks)) return kNotReady;
  const auto data = std::find_if(tracks.begin(), tracks.end(),
                                 [](const NrgTrack& t) { return t.data; });
  if (data == tracks.end()) return kNotReady;
  if (data->frame == kSectorSize) {
    // Plain sectors; the image driver reads them 16 or 24 bytes off. The
    // library finds the volume at the file's sector 16, so the track
    // starts the file.
    if (data->offset != 0) return kNotReady;
    *source = PlainSectors::Open(path, static_cast<int64_t>(data->sectors));
    return *source ? IoStatus{} : kNotReady;
  }
  CdIo_t* cdio = cdio_open_nrg(path.c_str());
  if (cdio == nullptr) return kNotReady;
  const track_t track = static_cast<track_t>(cdio_get_first_track_num(cdio) +
                                             (data - tracks.begin()));
  *source = TrackSectors::Open(cdio, path, static_cast<int64_t>(data->offset),
                               data->frame, track);
  return *source ? IoStatus{} : kNotReady;
}

bool HasCueExtension(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(c));
  return extension == ".cue";
}

// --- The volume --------------------------------------------------------------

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
    if (entry.locator == 0 || entry.kind != VolumeEntry::Kind::kDirectory) {
      IoStatus status = Stat(parent, &found);
      if (status.absent()) return {kPathNotFound};
      if (!status.ok()) return status;
    }
    if (found.kind != VolumeEntry::Kind::kDirectory) return {kPathNotFound};
    child->key = Key(static_cast<uint32_t>(found.locator));
    child->path =
        parent.path.empty() ? found.name : parent.path + "/" + found.name;
    child->locator = found.locator;
    child->size = found.size;
    return {};
  }

  IoStatus List(const Directory& dir,
                std::vector<VolumeEntry>* entries) override {
    const DirectoryListing* listing;
    IoStatus status = ReadListing(dir, &listing);
    if (!status.ok()) return status;
    entries->clear();
    entries->reserve(listing->records.size());
    for (const DirectoryRecord& record : listing->records) {
      entries->push_back(EntryOf(record));
    }
    return {};
  }

  IoStatus Stat(const Directory& dir, VolumeEntry* entry) override {
    const DirectoryListing* listing;
    IoStatus status = ReadListing(dir, &listing);
    if (!status.ok()) return status;
    if (listing->names.contains(entry->name)) {
      for (const DirectoryRecord& record : listing->records) {
        if (record.name == entry->name) {
          *entry = EntryOf(record);
          return {};
        }
      }
    }
    return {kFileNotFound};
  }

  IoStatus Open(const Directory& dir, const VolumeEntry& entry,
                bool for_writing, VolumeFile* file) override {
    VolumeEntry found = entry;
    if (entry.locator == 0 || entry.kind == VolumeEntry::Kind::kUnknown ||
        entry.size < 0) {
      IoStatus status = Stat(dir, &found);
      if (!status.ok()) return status;
    }
    // As on a disc in a drive: a name that is not there is not found, one
    // that is there cannot be written.
    if (found.kind == VolumeEntry::Kind::kDirectory) return {kAccessDenied};
    if (for_writing) return {kWriteProtected};
    if (found.locator > UINT32_MAX ||
        !WithinVolume(static_cast<uint32_t>(found.locator), found.size,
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
    open_[handle] = {true, static_cast<int64_t>(found.locator), found.size};
    file->handle = handle;
    file->size = found.size;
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

  NodeKey Key(uint32_t extent) const {
    return {device_, inode_, static_cast<uint64_t>(extent) + 1};
  }

  VolumeEntry EntryOf(const DirectoryRecord& record) const {
    VolumeEntry entry;
    entry.name = record.name;
    entry.kind = record.is_directory ? VolumeEntry::Kind::kDirectory
                                     : VolumeEntry::Kind::kFile;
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

  // The records of `dir`, found by its path from the root when it has no
  // locator. The directory read last is kept, so that looking up its names
  // one by one after listing it reads nothing more; `*listing` stands until
  // the next call.
  IoStatus ReadListing(const Directory& dir, const DirectoryListing** listing) {
    if (dir.locator == 0 && !dir.path.empty()) {
      Directory at;
      Root(&at);
      size_t from = 0;
      while (from <= dir.path.size()) {
        size_t slash = dir.path.find('/', from);
        if (slash == std::string::npos) slash = dir.path.size();
        VolumeEntry entry;
        entry.name = dir.path.substr(from, slash - from);
        from = slash + 1;
        if (entry.name.empty()) continue;
        Directory next;
        IoStatus status = Child(at, entry, &next);
        if (!status.ok()) return status;
        at = std::move(next);
      }
      return ReadListing(at, listing);
    }
    const int64_t extent = dir.locator == 0 && dir.path.empty()
                               ? primary_.root_extent
                               : static_cast<int64_t>(dir.locator);
    const int64_t size =
        dir.locator == 0 && dir.path.empty() ? primary_.root_size : dir.size;
    // Records said to lie beyond the image are refused before anything is
    // read or kept for them.
    if (extent > UINT32_MAX ||
        !WithinVolume(static_cast<uint32_t>(extent), size, primary_.sectors)) {
      return kBadData;
    }
    *listing = &listing_;
    if (listing_extent_ == extent && listing_size_ == size) return {};
    listing_extent_ = -1;
    listing_ = {};
    for (int64_t done = 0; done < size; done += kPieceSectors * kSectorSize) {
      const int64_t sector = extent + done / kSectorSize;
      if (!Fill(sector, std::min(kPieceSectors, SectorsOf(size - done)))) {
        return kBadData;
      }
      for (int64_t i = 0; i < cache_count_; ++i) {
        const int64_t bytes =
            std::min(kSectorSize, size - done - i * kSectorSize);
        IoStatus status = iso9660::AddDirectorySector(
            std::span<const uint8_t>(cache_.data() + i * kSectorSize,
                                     static_cast<size_t>(bytes)),
            &listing_);
        if (!status.ok()) return status;
      }
    }
    listing_extent_ = extent;
    listing_size_ = size;
    return {};
  }

  std::unique_ptr<SectorSource> source_;
  uint64_t device_;
  uint64_t inode_;
  iso9660::PrimaryVolume primary_;
  std::vector<OpenFile> open_;
  std::vector<int64_t> free_;  // slots of `open_` not in use
  // The directory read last.
  DirectoryListing listing_;
  int64_t listing_extent_ = -1;
  int64_t listing_size_ = -1;
  // The sectors read last: a file read in small pieces asks the image for
  // kPieceSectors at a time.
  std::vector<uint8_t> cache_;
  int64_t cache_first_ = 0;
  int64_t cache_count_ = 0;
};

}  // namespace

IoStatus OpenImageVolume(const std::string& host_path,
                         std::unique_ptr<Volume>* volume) {
  cdio_log_set_handler(IgnoreLibraryMessage);
  struct stat st;
  if (!IsRegularFile(host_path, &st) || st.st_size == 0) return kNotReady;

  std::unique_ptr<SectorSource> source;
  IoStatus status;
  if (HasCueExtension(host_path)) {
    status = OpenCue(host_path, &source);
  } else {
    const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return kNotReady;
    std::vector<uint8_t> tail;
    const bool nrg = HasNrgFooter(fd, st.st_size, &tail);
    close(fd);
    // A Nero image is known by its footer; an image whose last bytes only
    // look like one, or one whose footer is not taken, may still be plain.
    if (nrg) status = OpenNrg(host_path, st.st_size, tail, &source);
    if (!nrg || !status.ok()) {
      source = PlainSectors::Open(host_path, st.st_size / kSectorSize);
      status = source ? IoStatus{} : kNotReady;
    }
  }
  if (!status.ok()) return kNotReady;

  // The volume descriptors, one sector at a time up to the terminator.
  std::vector<uint8_t> descriptors;
  for (int64_t i = 0; i < iso9660::kMaxDescriptors &&
                      iso9660::kFirstDescriptor + i < source->sectors();
       ++i) {
    descriptors.resize(static_cast<size_t>((i + 1) * kSectorSize));
    uint8_t* sector = descriptors.data() + i * kSectorSize;
    if (!source->Read(iso9660::kFirstDescriptor + i, 1, sector)) {
      return kNotReady;
    }
    if (sector[0] == 255 || std::memcmp(sector + 1, "CD001", 5) != 0) break;
  }
  iso9660::PrimaryVolume primary;
  if (!iso9660::FindPrimaryVolume(descriptors, &primary).ok()) {
    return kNotReady;
  }
  // Cut short: the image holds fewer sectors than its volume, or cannot
  // give the last one.
  std::vector<uint8_t> last(kSectorSize);
  if (primary.sectors > source->sectors() ||
      !source->Read(primary.sectors - 1, 1, last.data())) {
    return kNotReady;
  }
  *volume = std::make_unique<ImageVolume>(std::move(source), st, primary);
  return {};
}

}  // namespace dosrt
