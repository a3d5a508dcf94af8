#include "host/images/sector_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "host/images/cue_sheet.h"
#include "host/images/iso9660_records.h"
#include "host/images/nero_footer.h"
#include "host/volumes/host_paths.h"
#include "host/volumes/host_volume.h"
#include "text/dos_names.h"

namespace dosrt {
namespace {

using iso9660::kFirstDescriptor;
using iso9660::kSectorSize;

// Raw frames are read this many at a time.
constexpr int64_t kFramesAtOnce = 32;

// Reads all `count` bytes at `offset`; false at the file's end or on an
// error.
bool ReadFully(int fd, void* out, size_t count, int64_t offset) {
  size_t got = 0;
  return ReadDescriptorAt(fd, offset, out, count, &got) == 0 && got == count;
}

// An open regular file: its descriptor and size; none when `path` is no
// regular file or cannot be opened.
struct OpenFile {
  int fd = -1;
  int64_t size = 0;
};
std::optional<OpenFile> OpenRegular(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  return OpenFile{fd, static_cast<int64_t>(st.st_size)};
}

bool IsRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<SectorSource> Fail(ImageProblem* problem,
                                   ImageProblem::Kind kind,
                                   std::string file = {}) {
  problem->kind = kind;
  problem->file = std::move(file);
  return nullptr;
}

// --- Names ------------------------------------------------------------------

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The entry of the directory `dir` that `name` is in any case: as spelt
// when it is there, else the first by NameBefore of those equal to it
// without regard to case; none when there is none.
std::optional<std::string> EntryInAnyCase(const std::string& dir,
                                          std::string_view name) {
  struct stat st;
  if (lstat(JoinHostPath(dir, name).c_str(), &st) == 0) {
    return std::string(name);
  }
  return FirstInAnyCase(dir, name);
}

// The file a cue sheet's FILE `name` stands for (see OpenDiscSectors).
std::optional<std::string> SheetFile(const std::string& sheet_path,
                                     std::string_view name) {
  if (!name.empty() && name[0] == '/' && IsRegular(std::string(name))) {
    return std::string(name);
  }
  std::vector<std::string_view> parts;
  for (size_t i = 0; i < name.size();) {
    const size_t end = std::min(name.find_first_of("/\\", i), name.size());
    const std::string_view part = name.substr(i, end - i);
    if (!part.empty() && part != ".") parts.push_back(part);
    i = end + 1;
  }
  if (!parts.empty() && parts[0].size() >= 2 && IsDriveLetter(parts[0][0]) &&
      parts[0][1] == ':') {
    parts[0].remove_prefix(2);
    if (parts[0].empty()) parts.erase(parts.begin());
  }
  if (parts.empty()) return std::nullopt;
  const std::string dir = DirectoryOf(sheet_path);
  std::string at = dir;
  bool found = true;
  for (std::string_view part : parts) {
    const std::optional<std::string> entry =
        part == ".." ? std::optional<std::string>("..")
                     : EntryInAnyCase(at, part);
    if (!entry) {
      found = false;
      break;
    }
    at = JoinHostPath(at, *entry);
  }
  if (found && IsRegular(at)) return at;
  // A sheet written elsewhere names its bin by a path of that place.
  if (parts.size() > 1) {
    const std::optional<std::string> entry = EntryInAnyCase(dir, parts.back());
    if (entry && IsRegular(JoinHostPath(dir, *entry))) {
      return JoinHostPath(dir, *entry);
    }
  }
  return std::nullopt;
}

// The sheet beside a .bin: the same name with ".cue" for ".bin", in any
// case; none when there is none.
std::optional<std::string> SheetBeside(const std::string& bin_path) {
  const size_t slash = bin_path.rfind('/');
  const std::string base =
      slash == std::string::npos ? bin_path : bin_path.substr(slash + 1);
  const std::string dir = DirectoryOf(bin_path);
  const std::optional<std::string> sheet =
      EntryInAnyCase(dir, base.substr(0, base.size() - 4) + ".cue");
  if (!sheet || !IsRegular(JoinHostPath(dir, *sheet))) return std::nullopt;
  return JoinHostPath(dir, *sheet);
}

// --- The kinds
// ----------------------------------------------------------------

std::unique_ptr<SectorSource> OpenCue(const std::string& sheet_path,
                                      ImageProblem* problem) {
  std::optional<OpenFile> sheet_file = OpenRegular(sheet_path);
  if (!sheet_file) return Fail(problem, ImageProblem::Kind::kNoImage);
  std::string text(static_cast<size_t>(
                       std::min<int64_t>(sheet_file->size, kMaxCueSheet + 1)),
                   '\0');
  const bool read = ReadFully(sheet_file->fd, text.data(), text.size(), 0);
  close(sheet_file->fd);
  CueSheet sheet;
  CueDataTrack track;
  if (!read || !ParseCueSheet(text, &sheet) ||
      !FindCueDataTrack(sheet, &track)) {
    return Fail(problem, ImageProblem::Kind::kNoImage);
  }
  const std::string& name = sheet.files[track.file];
  const std::optional<std::string> data_path = SheetFile(sheet_path, name);
  std::optional<OpenFile> data;
  if (data_path) data = OpenRegular(*data_path);
  if (!data) return Fail(problem, ImageProblem::Kind::kMissingFile, name);
  const int64_t in_file =
      data->size > track.offset ? (data->size - track.offset) / track.frame : 0;
  if (in_file <= kFirstDescriptor) {
    close(data->fd);
    return Fail(problem, ImageProblem::Kind::kCutShort);
  }
  return std::make_unique<SectorSource>(
      data->fd, track.offset, track.frame, track.data_at,
      std::min(in_file, track.sectors.value_or(in_file)));
}

// A Nero image's first data track, which takes the file's descriptor
// (`file->fd` is then -1); null when the tail is no footer that is read, or
// names no data track.
std::unique_ptr<SectorSource> OpenNero(OpenFile* file, ImageProblem* problem) {
  std::vector<uint8_t> tail(
      static_cast<size_t>(std::min<int64_t>(file->size, kNeroTail)));
  std::vector<NeroTrack> tracks;
  if (!ReadFully(file->fd, tail.data(), tail.size(),
                 file->size - static_cast<int64_t>(tail.size())) ||
      !ParseNeroFooter(tail, file->size, &tracks)) {
    return nullptr;
  }
  const auto data = std::find_if(tracks.begin(), tracks.end(),
                                 [](const NeroTrack& t) { return t.data; });
  if (data == tracks.end()) return nullptr;
  if (static_cast<int64_t>(data->sectors) <= kFirstDescriptor) {
    return Fail(problem, ImageProblem::Kind::kCutShort);
  }
  auto source = std::make_unique<SectorSource>(
      file->fd, static_cast<int64_t>(data->offset), data->frame, data->data_at,
      static_cast<int64_t>(data->sectors));
  file->fd = -1;  // the source's now
  return source;
}

// Where each kind of sector keeps its 2048 bytes.
struct Layout {
  int64_t frame;
  int64_t data_at;
};
constexpr Layout kLayouts[] = {{2048, 0}, {2352, 16}, {2352, 24}, {2336, 8}};

// Sectors of the first layout whose sector 16 is a volume descriptor, which
// take the file's descriptor (`file->fd` is then -1); null when none is.
std::unique_ptr<SectorSource> OpenPlain(OpenFile* file) {
  for (const Layout& layout : kLayouts) {
    uint8_t identifier[6];
    if (file->size / layout.frame <= kFirstDescriptor ||
        !ReadFully(file->fd, identifier, sizeof identifier,
                   kFirstDescriptor * layout.frame + layout.data_at) ||
        std::memcmp(identifier + 1, "CD001", 5) != 0) {
      continue;
    }
    auto source = std::make_unique<SectorSource>(
        file->fd, 0, layout.frame, layout.data_at, file->size / layout.frame);
    file->fd = -1;  // the source's now
    return source;
  }
  return nullptr;
}

}  // namespace

SectorSource::SectorSource(int fd, int64_t offset, int64_t frame,
                           int64_t data_at, int64_t sectors)
    : fd_(fd),
      offset_(offset),
      frame_(frame),
      data_at_(data_at),
      sectors_(sectors) {}

SectorSource::~SectorSource() {
  if (fd_ >= 0) close(fd_);
}

bool SectorSource::Read(int64_t first, int64_t count, uint8_t* out) {
  if (first < 0 || count < 0 || count > sectors_ - first) return false;
  if (frame_ == kSectorSize) {
    return ReadFully(fd_, out, static_cast<size_t>(count * kSectorSize),
                     offset_ + first * kSectorSize);
  }
  for (int64_t done = 0; done < count; done += kFramesAtOnce) {
    const int64_t frames = std::min(kFramesAtOnce, count - done);
    frames_.resize(static_cast<size_t>(frames * frame_));
    if (!ReadFully(fd_, frames_.data(), frames_.size(),
                   offset_ + (first + done) * frame_)) {
      return false;
    }
    for (int64_t i = 0; i < frames; ++i) {
      std::memcpy(out + (done + i) * kSectorSize,
                  frames_.data() + i * frame_ + data_at_,
                  static_cast<size_t>(kSectorSize));
    }
  }
  return true;
}

std::unique_ptr<SectorSource> OpenDiscSectors(const std::string& host_path,
                                              ImageProblem* problem) {
  *problem = {};
  if (EndsInAnyCase(host_path, ".cue")) return OpenCue(host_path, problem);
  if (EndsInAnyCase(host_path, ".bin")) {
    if (std::optional<std::string> sheet = SheetBeside(host_path)) {
      return OpenCue(*sheet, problem);
    }
  }
  std::optional<OpenFile> file = OpenRegular(host_path);
  if (!file || file->size == 0) {
    if (file) close(file->fd);
    return Fail(problem, ImageProblem::Kind::kNoImage);
  }
  // A Nero image is known by its footer; an image whose last bytes only
  // look like one, or one whose footer is not taken, may still be plain.
  std::unique_ptr<SectorSource> source = OpenNero(&*file, problem);
  if (!source && problem->kind == ImageProblem::Kind::kNone) {
    source = OpenPlain(&*file);
    if (!source) problem->kind = ImageProblem::Kind::kNoImage;
  }
  if (file->fd >= 0) close(file->fd);  // no source took it
  return source;
}

}  // namespace dosrt
