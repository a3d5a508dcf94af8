#include "archive/archive_description.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace dosrt {

namespace {

constexpr char kDizName[] = "FILE_ID.DIZ";
constexpr char kSdiName[] = "DESC.SDI";

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// ---- The text rules -------------------------------------------------------

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCtrlZ = 0x1A;

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// A byte that stands for nothing readable: a control byte, DEL, or one of
// CP437's line- and block-drawing characters and dots.
bool IsBlankByte(unsigned char c) {
  return c < 0x20 || c == 0x7F || (c >= 0xB0 && c <= 0xDF) || c == 0xF9 ||
         c == 0xFA || c == 0xFE;
}

bool IsBorder(unsigned char c) {
  switch (c) {
    case ' ':
    case '|':
    case '+':
    case '-':
    case '=':
    case '*':
    case '#':
    case '~':
    case '_':
      return true;
    default:
      return false;
  }
}

// The bytes up to a Ctrl-Z, without ANSI sequences and other ESC bytes.
std::string WithoutEscapes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == kCtrlZ) break;
    if (c != kEsc) {
      out += bytes[i++];
      continue;
    }
    ++i;  // the ESC
    if (i >= bytes.size() || bytes[i] != '[') continue;
    ++i;  // the '['
    while (i < bytes.size()) {
      const auto p = static_cast<unsigned char>(bytes[i]);
      if (p >= 0x20 && p <= 0x3F) {
        ++i;
        continue;
      }
      if (p >= 0x40 && p <= 0x7E) ++i;  // the final byte ends it
      break;  // any other byte is kept, and read again as itself
    }
  }
  return out;
}

// One line of the text with its unreadable bytes blank and its border gone.
std::string_view CleanLine(std::string& line) {
  for (char& c : line) {
    if (IsBlankByte(static_cast<unsigned char>(c))) c = ' ';
  }
  size_t begin = 0, end = line.size();
  while (begin < end && IsBorder(static_cast<unsigned char>(line[begin]))) {
    ++begin;
  }
  while (end > begin && IsBorder(static_cast<unsigned char>(line[end - 1]))) {
    --end;
  }
  return std::string_view(line).substr(begin, end - begin);
}

}  // namespace

std::string DescriptionText(std::string_view bytes) {
  const std::string text = WithoutEscapes(bytes);
  std::string joined;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const std::string_view clean = CleanLine(line);
    if (!clean.empty()) {
      if (!joined.empty()) joined += ' ';
      joined += clean;
    }
    at = end + 1;
  }
  // Runs of blanks become one blank; then a run of three or more of one
  // character that is no letter or digit becomes that character once.
  std::string single;
  for (char c : joined) {
    if (c == ' ' && !single.empty() && single.back() == ' ') continue;
    single += c;
  }
  std::string squeezed;
  for (size_t i = 0; i < single.size();) {
    size_t run = i;
    while (run < single.size() && single[run] == single[i]) ++run;
    const size_t length = run - i;
    if (length >= 3 && !IsAsciiAlnum(static_cast<unsigned char>(single[i]))) {
      squeezed += single[i];
    } else {
      squeezed.append(single, i, length);
    }
    i = run;
  }
  size_t start = 0;
  while (start < squeezed.size()) {
    const auto c = static_cast<unsigned char>(squeezed[start]);
    if (IsAsciiAlnum(c) || (c >= 0x80 && c <= 0xA5)) break;
    ++start;
  }
  std::string result = squeezed.substr(start);
  if (result.size() > kArchiveTextLength) {
    const size_t blank = result.rfind(' ', kArchiveTextLength);
    result.resize(blank == std::string::npos || blank == 0 ? kArchiveTextLength
                                                           : blank);
  }
  while (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

bool IsArchiveName(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kSuffixes = {
      ".ZIP", ".LZH", ".LHA", ".ARJ", ".RAR", ".7Z", ".CAB"};
  for (std::string_view suffix : kSuffixes) {
    if (name.size() > suffix.size() &&
        SameIgnoringCase(name.substr(name.size() - suffix.size()), suffix)) {
      return true;
    }
  }
  return false;
}

bool IsRootMember(std::string_view path, std::string_view member) {
  if (path.starts_with("./")) {
    path.remove_prefix(2);
  } else if (path.starts_with('/') || path.starts_with('\\')) {
    path.remove_prefix(1);
  }
  return SameIgnoringCase(path, member);
}

namespace {

// ---- The search -----------------------------------------------------------

// The bytes one read of the drive asks for.
constexpr size_t kReadBlock = 8192;
// Read ahead that a format may hold beyond what it has taken in.
constexpr int64_t kReadAheadSlack = 64 * 1024;
// The compressed bytes that passing members or reading the member may take
// in, so that a stream which gives nothing for its input still ends.
constexpr int64_t kInputBound = 2 * kArchiveBytesBefore;

// What a search is doing while libarchive reads: looking for the next
// header, decompressing a member it passes, or reading the member.
enum class Phase { kHeaders, kPassing, kMember, kCount };

// What one member found gave.
enum class MemberState { kNotSeen, kUnreadable, kEmpty, kText };

struct FoundMember {
  MemberState state = MemberState::kNotSeen;
  std::string text;
};

class Search {
 public:
  explicit Search(const host::File& file) : file_(file) {}

  ArchiveDescription Run();

 private:
  static la_ssize_t ReadCallback(struct archive*, void* data,
                                 const void** buffer) {
    return static_cast<Search*>(data)->Read(buffer);
  }
  static la_int64_t SeekCallback(struct archive*, void* data, la_int64_t offset,
                                 int whence) {
    return static_cast<Search*>(data)->Seek(offset, whence);
  }

  la_ssize_t Read(const void** buffer);
  la_int64_t Seek(la_int64_t offset, int whence);
  // The position libarchive has taken its input up to.
  int64_t Taken() const;
  // Counts the input taken since the last count to the current phase.
  void Settle();
  void EnterPhase(Phase phase);
  int64_t& taken(Phase phase) { return taken_[static_cast<int>(phase)]; }
  bool PassBound(const char* what);

  // Reads the member whose header was just read; false when the archive
  // can be read no further.
  bool ReadMember(struct archive_entry* entry, FoundMember* found);
  // Decompresses the rest of the current member, counting it among the
  // bytes before; false when the archive can be read no further.
  bool PassData();
  // Opens `archive_` on the file for the formats searched; false when it
  // cannot be opened.
  bool Open();
  // The member to read that the header `entry` is; null for any other.
  FoundMember* MemberFor(struct archive_entry* entry);
  // True once the members read decide the outcome.
  bool Decided() const;
  ArchiveDescription Outcome(bool complete) const;

  const host::File& file_;
  struct archive* archive_ = nullptr;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(kReadBlock);
  int64_t position_ = 0;  // where the next read of the drive starts
  // Where the bytes of the last read of the drive, still in buffer_, lie.
  int64_t held_start_ = 0;
  size_t held_size_ = 0;
  Phase phase_ = Phase::kHeaders;
  int64_t mark_ = 0;       // the input position last counted
  int64_t delivered_ = 0;  // bytes given to libarchive since `mark_`
  int64_t taken_[static_cast<int>(Phase::kCount)] = {};
  int64_t decompressed_ = 0;  // bytes decompressed of members passed
  IoStatus failure_;
  bool bound_passed_ = false;
  FoundMember diz_, sdi_;
};

int64_t Search::Taken() const {
  const la_int64_t at = archive_filter_bytes(archive_, -1);
  return at < 0 ? mark_ : at;
}

void Search::Settle() {
  const int64_t at = Taken();
  taken(phase_) += std::max<int64_t>(at - mark_, 0);
  delivered_ = std::max<int64_t>(position_ - at, 0);
  mark_ = at;
}

void Search::EnterPhase(Phase phase) {
  Settle();
  phase_ = phase;
}

bool Search::PassBound(const char* what) {
  bound_passed_ = true;
  archive_set_error(archive_, EINVAL, "%s over its bound", what);
  return false;
}

la_ssize_t Search::Read(const void** buffer) {
  // What the phase has taken in, with what it holds read ahead, may pass
  // its bound by no more than the read ahead a format keeps.
  const int64_t limit =
      (phase_ == Phase::kHeaders ? kArchiveHeaderBytes : kInputBound) +
      kReadAheadSlack;
  const int64_t used =
      taken(phase_) + std::max<int64_t>(delivered_, Taken() - mark_);
  if (used + static_cast<int64_t>(kReadBlock) > limit) {
    PassBound(phase_ == Phase::kHeaders ? "header data" : "compressed data");
    return ARCHIVE_FATAL;
  }
  size_t got = 0;
  if (position_ >= held_start_ &&
      position_ < held_start_ + static_cast<int64_t>(held_size_)) {
    // Bytes of the last read again (a format that seeks back to its
    // start): no read of the drive.
    const auto skip = static_cast<size_t>(position_ - held_start_);
    got = held_size_ - skip;
    *buffer = buffer_.data() + skip;
  } else {
    // Nothing past the end is asked of the drive.
    if (position_ < file_.size) {
      IoStatus status =
          host::ReadAt(file_, position_, buffer_.data(), buffer_.size(), &got);
      if (!status.ok()) {
        failure_ = status;
        archive_set_error(archive_, EINVAL, "read error %d", status.code());
        return ARCHIVE_FATAL;
      }
      held_start_ = position_;
      held_size_ = got;
    }
    *buffer = buffer_.data();
  }
  position_ += static_cast<int64_t>(got);
  delivered_ += static_cast<int64_t>(got);
  return static_cast<la_ssize_t>(got);
}

la_int64_t Search::Seek(la_int64_t offset, int whence) {
  int64_t target = offset;
  if (whence == SEEK_CUR) {
    target = position_ + offset;
  } else if (whence == SEEK_END) {
    target = file_.size + offset;
  }
  if (target < 0) return ARCHIVE_FATAL;
  Settle();
  position_ = target;
  mark_ = target;
  delivered_ = 0;
  return target;
}

bool Search::ReadMember(struct archive_entry* entry, FoundMember* found) {
  found->state = MemberState::kUnreadable;
  if (archive_entry_is_encrypted(entry)) return true;
  EnterPhase(Phase::kMember);
  // A member that fits is read to its end, where its CRC is checked.
  const bool whole = archive_entry_size_is_set(entry) &&
                     archive_entry_size(entry) <= kArchiveMemberBytes;
  std::string bytes(kArchiveMemberBytes + 1, '\0');
  const size_t want = whole ? bytes.size() : kArchiveMemberBytes;
  size_t total = 0;
  while (total < want) {
    const la_ssize_t n =
        archive_read_data(archive_, bytes.data() + total, want - total);
    if (n < 0) return n > ARCHIVE_FATAL && !bound_passed_ && failure_.ok();
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  if (total > kArchiveMemberBytes) return true;  // longer than it said
  bytes.resize(total);
  decompressed_ += static_cast<int64_t>(total);
  found->text = DescriptionText(bytes);
  found->state = found->text.empty() ? MemberState::kEmpty : MemberState::kText;
  return true;
}

bool Search::PassData() {
  EnterPhase(Phase::kPassing);
  std::vector<char> scratch(64 * 1024);
  for (;;) {
    const int64_t room = kArchiveBytesBefore - decompressed_ + 1;
    const la_ssize_t n = archive_read_data(
        archive_, scratch.data(),
        static_cast<size_t>(std::min<int64_t>(room, scratch.size())));
    if (n < 0) return false;
    if (n == 0) return true;
    decompressed_ += n;
    if (decompressed_ > kArchiveBytesBefore) {
      return PassBound("decompressed data");
    }
  }
}

ArchiveDescription Search::Outcome(bool complete) const {
  ArchiveDescription result;
  if (!failure_.ok()) {
    result.outcome = ArchiveOutcome::kReadFailed;
    result.status = failure_;
    return result;
  }
  for (const FoundMember* member : {&diz_, &sdi_}) {
    if (member->state == MemberState::kText) {
      result.outcome = ArchiveOutcome::kTaken;
      result.text = member->text;
      return result;
    }
  }
  // A member read counts when the search ends early: one that gave an
  // empty text leaves none; one that could not be read, or an end before
  // any member was read, makes the archive unreadable.
  const bool unread = diz_.state == MemberState::kUnreadable ||
                      sdi_.state == MemberState::kUnreadable;
  const bool empty =
      diz_.state == MemberState::kEmpty || sdi_.state == MemberState::kEmpty;
  result.outcome = !unread && (complete || empty) ? ArchiveOutcome::kNone
                                                  : ArchiveOutcome::kUnreadable;
  return result;
}

bool Search::Open() {
  archive_read_support_format_zip_seekable(archive_);
  archive_read_support_format_lha(archive_);
  archive_read_support_format_7zip(archive_);
  archive_read_support_format_rar(archive_);
  archive_read_support_format_rar5(archive_);
  archive_read_support_format_cab(archive_);
  archive_read_set_read_callback(archive_, &ReadCallback);
  archive_read_set_seek_callback(archive_, &SeekCallback);
  archive_read_set_callback_data(archive_, this);
  return archive_read_open1(archive_) == ARCHIVE_OK;
}

FoundMember* Search::MemberFor(struct archive_entry* entry) {
  // A directory or a link is no member to read.
  if (archive_entry_filetype(entry) != AE_IFREG) return nullptr;
  const char* path = archive_entry_pathname(entry);
  const std::string_view name = path == nullptr ? "" : path;
  if (diz_.state == MemberState::kNotSeen && IsRootMember(name, kDizName)) {
    return &diz_;
  }
  if (sdi_.state == MemberState::kNotSeen && IsRootMember(name, kSdiName)) {
    return &sdi_;
  }
  return nullptr;
}

bool Search::Decided() const {
  if (diz_.state == MemberState::kText) return true;
  if (sdi_.state == MemberState::kText && diz_.state != MemberState::kNotSeen) {
    return true;
  }
  // Both read, neither gave a text.
  return sdi_.state != MemberState::kNotSeen &&
         diz_.state != MemberState::kNotSeen;
}

ArchiveDescription Search::Run() {
  std::unique_ptr<struct archive, decltype(&archive_read_free)> owner(
      archive_read_new(), &archive_read_free);
  archive_ = owner.get();
  if (archive_ == nullptr || !Open()) return Outcome(false);

  int64_t headers = 0;
  for (;;) {
    if (headers > kArchiveHeaders) {
      PassBound("headers");
      return Outcome(false);
    }
    EnterPhase(Phase::kHeaders);
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(archive_, &entry);
    Settle();
    if (taken(Phase::kHeaders) > kArchiveHeaderBytes) {
      PassBound("header data");
      return Outcome(false);
    }
    if (r == ARCHIVE_EOF) return Outcome(true);
    if (r < ARCHIVE_WARN) return Outcome(false);
    ++headers;
    // Formats whose members may share one compressed stream: passing a
    // member decompresses it.
    const int format = archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK;
    const bool solid =
        format == ARCHIVE_FORMAT_7ZIP || format == ARCHIVE_FORMAT_RAR ||
        format == ARCHIVE_FORMAT_RAR_V5 || format == ARCHIVE_FORMAT_CAB;
    FoundMember* found = MemberFor(entry);
    if (found != nullptr) {
      if (!ReadMember(entry, found)) return Outcome(false);
      if (Decided()) return Outcome(true);
    }
    if (solid && !archive_entry_is_encrypted(entry) && !PassData()) {
      return Outcome(false);
    }
  }
}

}  // namespace

ArchiveDescription ReadArchiveDescription(const host::File& file) {
  Search search(file);
  return search.Run();
}

ArchiveDescription ReadArchiveDescription(std::string_view dos_name) {
  host::File file;
  IoStatus status = host::OpenFile(dos_name, false, &file);
  if (!status.ok()) {
    ArchiveDescription failed;
    failed.outcome = ArchiveOutcome::kReadFailed;
    failed.status = status;
    return failed;
  }
  ArchiveDescription result = ReadArchiveDescription(file);
  IgnoreStatus(host::CloseFile(&file));  // read-only: nothing to lose
  return result;
}

}  // namespace dosrt
