#include "host/images/cue_sheet.h"

#include <algorithm>
#include <iterator>

namespace dosrt {
namespace {

// The blanks between a line's words.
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

// "MM:SS:FF" as sectors (75 a second); none when it is no time.
std::optional<int64_t> CueTime(std::string_view text) {
  int64_t parts[3];
  for (int i = 0; i < 3; ++i) {
    size_t digits = 0;
    parts[i] = 0;
    while (digits < text.size() && digits < 3 && text[digits] >= '0' &&
           text[digits] <= '9') {
      parts[i] = parts[i] * 10 + (text[digits] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    if (i < 2) {
      if (text.empty() || text[0] != ':') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty() || parts[1] >= 60 || parts[2] >= 75) return std::nullopt;
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

// A track mode and the bytes each of its sectors takes in its file.
struct Mode {
  std::string_view name;
  int64_t frame;
};
constexpr Mode kModes[] = {{"AUDIO", 2352},      {"MODE1/2048", 2048},
                           {"MODE1/2352", 2352}, {"MODE2/2048", 2048},
                           {"MODE2/2324", 2324}, {"MODE2/2336", 2336},
                           {"MODE2/2352", 2352}};

const Mode* FindMode(std::string_view name) {
  for (const Mode& mode : kModes) {
    if (mode.name == name) return &mode;
  }
  return nullptr;
}

// The data modes read, and where a sector's 2048 bytes lie in each: after
// the sync and header of a raw sector, and for mode 2 its subheader too.
struct DataLayout {
  std::string_view mode;
  int64_t data_at;
};
constexpr DataLayout kDataLayouts[] = {{"MODE1/2048", 0},
                                       {"MODE2/2048", 0},
                                       {"MODE1/2352", 16},
                                       {"MODE2/2352", 24},
                                       {"MODE2/2336", 8}};

// The words of a sheet that say nothing of where the sectors are.
constexpr std::string_view kPlainWords[] = {
    "REM",      "CATALOG",   "CDTEXTFILE", "FLAGS",     "ISRC",
    "PREGAP",   "POSTGAP",   "TITLE",      "PERFORMER", "SONGWRITER",
    "COMPOSER", "ARRANGER",  "MESSAGE",    "DISC_ID",   "GENRE",
    "TOC_INFO", "TOC_INFO2", "UPC_EAN",    "SIZE_INFO"};

bool IsPlainWord(std::string_view word) {
  return std::find(std::begin(kPlainWords), std::end(kPlainWords), word) !=
         std::end(kPlainWords);
}

// The name of a FILE line, quoted or up to the next blank; empty when it
// has none or its quote is not closed.
std::string_view FileName(std::string_view line) {
  std::string_view rest = line.substr(line.find("FILE") + 4);
  rest.remove_prefix(std::min(rest.find_first_not_of(kCueSpace), rest.size()));
  if (!rest.empty() && rest[0] == '"') {
    const size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return {};
    return rest.substr(1, close - 1);
  }
  return rest.substr(0, rest.find_first_of(kCueSpace));
}

// Reads one line into `sheet`; false when it is none of a sheet's.
bool ReadLine(std::string_view line, CueSheet* sheet) {
  const std::vector<std::string_view> words = Words(line);
  if (words.empty()) return true;
  const std::string_view word = words[0];
  if (word == "FILE") {
    const std::string_view name = FileName(line);
    if (name.empty()) return false;
    sheet->files.emplace_back(name);
    return true;
  }
  if (word == "TRACK") {
    if (words.size() != 3 || FindMode(words[2]) == nullptr ||
        sheet->files.empty() || sheet->tracks.size() >= kMaxCueTracks) {
      return false;
    }
    CueSheet::Track track;
    track.mode = std::string(words[2]);
    track.file = sheet->files.size() - 1;
    sheet->tracks.push_back(std::move(track));
    return true;
  }
  if (word == "INDEX") {
    if (words.size() != 3 || sheet->tracks.empty()) return false;
    const std::optional<int64_t> time = CueTime(words[2]);
    if (!time) return false;
    CueSheet::Track& track = sheet->tracks.back();
    if ((words[1] == "00" || words[1] == "0") && !track.pregap) {
      track.pregap = time;
    }
    if ((words[1] == "01" || words[1] == "1") && !track.start) {
      track.start = time;
    }
    return true;
  }
  return IsPlainWord(word) && (word == "REM" || words.size() >= 2);
}

}  // namespace

bool ParseCueSheet(std::string_view text, CueSheet* sheet) {
  *sheet = {};
  // A Ctrl-Z ends the text, as DOS editors end a text file with one.
  text = text.substr(0, text.find('\x1A'));
  if (text.size() > kMaxCueSheet || text.find('\0') != std::string_view::npos) {
    return false;
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() > kMaxCueLine || !ReadLine(line, sheet)) return false;
  }
  return !sheet->tracks.empty();
}

bool FindCueDataTrack(const CueSheet& sheet, CueDataTrack* track) {
  const auto data =
      std::find_if(sheet.tracks.begin(), sheet.tracks.end(),
                   [](const CueSheet::Track& t) { return t.mode != "AUDIO"; });
  if (data == sheet.tracks.end()) return false;
  const auto layout =
      std::find_if(std::begin(kDataLayouts), std::end(kDataLayouts),
                   [&](const DataLayout& l) { return l.mode == data->mode; });
  if (layout == std::end(kDataLayouts)) return false;

  // The bytes of the tracks of its file before it, each up to the next.
  int64_t offset = 0;
  const CueSheet::Track* before = nullptr;
  for (auto t = sheet.tracks.begin(); t <= data; ++t) {
    if (t->file != data->file) continue;
    if (!t->start) return false;
    if (before == nullptr) {
      offset = *t->start * FindMode(t->mode)->frame;
    } else {
      if (*t->start < *before->start) return false;
      offset += (*t->start - *before->start) * FindMode(before->mode)->frame;
    }
    before = &*t;
  }

  CueDataTrack found;
  found.file = data->file;
  found.mode = data->mode;
  found.offset = offset;
  found.frame = FindMode(data->mode)->frame;
  found.data_at = layout->data_at;
  const auto next = std::find_if(
      data + 1, sheet.tracks.end(),
      [&](const CueSheet::Track& t) { return t.file == data->file; });
  if (next != sheet.tracks.end()) {
    // The next track's pregap, where it has one in the file, is its own.
    const std::optional<int64_t> end =
        next->pregap ? next->pregap : next->start;
    if (!end || *end < *data->start) return false;
    found.sectors = *end - *data->start;
  }
  *track = found;
  return true;
}

}  // namespace dosrt
