#include "boardview/all_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boardview/viewer.h"
#include "common/board_record.h"
#include "common/calendar.h"
#include "common/host.h"
#include "common/listing_record.h"
#include "common/short_string.h"
#include "common/text_helpers.h"

namespace dosrt {
namespace {

// The text form fits a screen of 80 columns without touching the last one
// (a line of 80 makes some terminals wrap onto an empty line).
constexpr int kTextWidth = 79;
// An entry's line: the name, the size and the date at fixed widths from
// their fields' capacities, then the description from column 33 on.
constexpr int kSizeWidth = 6;  // "~8192k", the most 65535 blocks make
constexpr int kDescriptionColumn =
    kFileNameCapacity + 2 + kSizeWidth + 2 + kAddedDateCapacity + 2;
// The warnings kept about one listing; the others are counted.
constexpr size_t kKeptWarnings = 20;

// The list being written.
ListForm form = ListForm::kText;
std::string data_dir;  // as named
bool dos_dir = false;  // a DOS name, else a host path
std::string board_name;
RecordReader board;
bool board_counted = false;
int64_t board_records = 0;
RecordReader listing;
int64_t unreadable = 0;  // listings that could not be read

// ---- Texts in the form's encoding ----

// Bytes of the board's files, code page 437, in the output's encoding:
// as stored in the code page 437 form (only CR, LF and Ctrl-Z, which would
// break its lines or end it, become blanks), else as UTF-8 glyphs.
std::string Dos(std::string_view bytes) {
  std::string text;
  if (form == ListForm::kCp437) {
    text.assign(bytes);
    for (char& c : text) {
      if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
    }
  } else {
    AppendGlyphs(bytes, &text);
  }
  return text;
}

// A host path's bytes, as given.
std::string Host(std::string_view bytes) { return std::string(bytes); }

std::string Html(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The columns `text` takes: a byte each in code page 437, a character each
// in UTF-8.
int Columns(std::string_view text) {
  if (form == ListForm::kCp437) return static_cast<int>(text.size());
  int columns = 0;
  for (char c : text) {
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

// The byte at which `text` passes `columns` columns (its size when it
// does not).
size_t ColumnEnd(std::string_view text, int columns) {
  for (size_t at = 0; at < text.size(); ++at) {
    bool starts = form == ListForm::kCp437 ||
                  (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80;
    if (starts && columns-- == 0) return at;
  }
  return text.size();
}

void EmitLineEnd() { Emit(form == ListForm::kCp437 ? "\r\n" : "\n"); }

// Puts out `text` as lines of at most kTextWidth columns, broken at the last
// blank that fits (not before column `indent`) or else at the width, each
// line after the first indented by `indent` blanks.
void EmitWrapped(std::string_view text, int indent) {
  int width = kTextWidth;
  bool first = true;
  while (true) {
    if (!first) {
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      if (text.empty()) return;
      Emit(std::string(static_cast<size_t>(indent), ' '));
      width = kTextWidth - indent;
    }
    std::string_view line = text;
    if (Columns(text) > width) {
      size_t end = ColumnEnd(text, width);
      size_t blank = text.substr(0, end + 1).find_last_of(' ');
      size_t lowest = first ? ColumnEnd(text, indent) : 1;
      line = text.substr(
          0, blank != std::string_view::npos && blank >= lowest ? blank : end);
    }
    text.remove_prefix(line.size());
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    Emit(line);
    EmitLineEnd();
    first = false;
    if (text.empty()) return;
  }
}

std::string Padded(std::string text, int columns, bool right = false) {
  int pad = std::max(0, columns - Columns(text));
  return right ? std::string(static_cast<size_t>(pad), ' ') + text
               : text + std::string(static_cast<size_t>(pad), ' ');
}

// ---- What the board and its listings hold ----

// The area's name without its colour codes (Ctrl-C and a digit) and the
// blanks at its end.
ShortString PlainAreaName(const BoardRecord& area) {
  ShortString name = AreaName(area);
  ShortString plain;
  for (int i = 1; i <= name.length(); ++i) {
    if (name.At(i) == 0x03 && name.At(i + 1) >= '0' && name.At(i + 1) <= '9') {
      ++i;
    } else {
      plain.Append(name.At(i));
    }
  }
  int length = plain.length();
  while (length > 0 && plain.At(length) == ' ') --length;
  plain.Truncate(length);
  return plain;
}

// An entry's size from its blocks of 128 bytes, in KiB rounded up: "~2k".
std::string SizeText(uint16_t blocks) {
  return "~" + std::to_string((blocks + 7) / 8) + "k";
}

// Where an area's listing is: the name to open, and as shown (a host
// directory as named, the rest from the board in code page 437).
struct Place {
  std::string name;
  bool any_case = false;
  std::string host_part;
  std::string dos_part;
  std::string Shown() const { return Host(host_part) + Dos(dos_part); }
};

Place PlaceOf(const BoardRecord& area) {
  if (dos_dir || !IsDiscMark(ListName(area))) {
    std::string name = ListingFileName(area, ShortString(data_dir)).str();
    return {name, false, "", name};
  }
  // A disc area of a board in a host directory: the listing is in that
  // directory, its name as the one rule gives it below any directory.
  std::string part = ListingFileName(area, ShortString()).str().substr(1);
  std::string dir = data_dir.back() == '/' ? data_dir : data_dir + "/";
  return {dir + part, true, dir, part};
}

// What reading an area's listing found.
struct Survey {
  enum class State { kRead, kAbsent, kUnreadable };
  State state = State::kRead;
  int64_t entries = 0;  // the whole entries read
  // The warnings, to be shown after the listing's name: those about the
  // file as a whole, then the first kKeptWarnings about its entries; and
  // how many more of those there are.
  std::vector<std::string> warnings;
  int64_t more_warnings = 0;
};

// Opens the area's listing into `listing` and reads it through.
Survey SurveyListing(const Place& place) {
  Survey survey;
  switch (listing.Open(place.name, place.any_case)) {
    case RecordReader::Opened::kOpen:
      break;
    case RecordReader::Opened::kAbsent:
      survey.state = Survey::State::kAbsent;
      survey.warnings.push_back(listing.reason());
      return survey;
    case RecordReader::Opened::kFailed:
      survey.state = Survey::State::kUnreadable;
      survey.warnings.push_back(listing.reason());
      return survey;
  }
  // The warnings about entries go after those about the file as a whole.
  std::vector<std::string> about_entries;
  auto keep = [&](const std::string& warning) {
    if (about_entries.size() < kKeptWarnings) {
      about_entries.push_back(warning);
    } else {
      ++survey.more_warnings;
    }
  };
  bool has_header = false;
  uint16_t count = 0;
  const uint8_t* bytes = nullptr;
  while (true) {
    RecordReader::Step step = listing.Next(kListingRecordSize, &bytes);
    if (step == RecordReader::Step::kFailed) {
      survey.state = Survey::State::kUnreadable;
      survey.warnings.push_back(listing.reason() + "; " +
                                Plural(survey.entries, "entry", "entries") +
                                " read before it");
      break;
    }
    if (step == RecordReader::Step::kEnd) {
      std::string warning = CountWarning(has_header, count, survey.entries);
      if (!warning.empty()) survey.warnings.push_back(warning);
      warning = PieceWarning(listing.piece(), kListingPieceFollows);
      if (!warning.empty()) survey.warnings.push_back(warning);
      break;
    }
    std::span<const uint8_t> record(bytes, kListingRecordSize);
    if (!has_header) {
      has_header = true;
      ListingRecord header;
      std::memcpy(header.data(), bytes, header.size());
      count = EntryCount(header);
      continue;
    }
    ++survey.entries;
    CheckListingEntry(record, survey.entries, keep);
  }
  for (std::string& warning : about_entries) {
    survey.warnings.push_back(std::move(warning));
  }
  return survey;
}

// The count an area's header and index give.
std::string CountText(const Survey& survey) {
  if (survey.state == Survey::State::kAbsent) return "no listing";
  if (survey.state == Survey::State::kUnreadable && survey.entries == 0) {
    return "listing unreadable";
  }
  if (survey.entries == 0) return "no files";
  return Plural(survey.entries, "file", "files");
}

// The warnings about the listing, each as a line's text.
std::vector<std::string> WarningTexts(const Place& place,
                                      const Survey& survey) {
  std::vector<std::string> texts;
  for (const std::string& warning : survey.warnings) {
    texts.push_back("Warning: " + place.Shown() + ": " + Dos(warning));
  }
  if (survey.more_warnings > 0) {
    texts.push_back("Warning: " + place.Shown() + ": " +
                    std::to_string(survey.more_warnings) +
                    " more warnings; boardview " + place.Shown() +
                    " shows them all");
  }
  return texts;
}

// ---- The board, in passes ----

[[noreturn]] void BoardNotRead(const std::string& reason) {
  FlushOutput();
  std::fprintf(stderr, "boardview: %s: %s\n", board_name.c_str(),
               reason.c_str());
  std::exit(kNotRead);
}

// Hands each area of the board to `visit` with its number from 1, as
// EachRecord of the single file does: the first pass counts them, later
// ones read as many again.
template <typename Visit>
void EachArea(Visit visit) {
  board.Rewind();
  int64_t k = 0;
  const uint8_t* bytes = nullptr;
  while (!board_counted || k < board_records) {
    RecordReader::Step step = board.Next(kBoardRecordSize, &bytes);
    if (step == RecordReader::Step::kFailed) BoardNotRead(board.reason());
    if (step == RecordReader::Step::kEnd) {
      if (board_counted) BoardNotRead("changed while it was read");
      break;
    }
    BoardRecord area;
    std::memcpy(area.data(), bytes, area.size());
    visit(++k, area);
  }
  if (!board_counted) board_records = k;
  board_counted = true;
}

// The board file's name as shown: a DOS name is code page 437 text.
std::string BoardShown() {
  return dos_dir ? Dos(board_name) : Host(board_name);
}

// The warnings about the board as a whole, and about one of its records.
std::vector<std::string> BoardWarnings() {
  std::string piece = PieceWarning(board.piece(), kBoardPieceFollows);
  if (piece.empty()) return {};
  return {"Warning: " + BoardShown() + ": " + piece};
}

std::vector<std::string> AreaWarnings(const BoardRecord& area, int64_t k) {
  std::vector<std::string> texts;
  CheckBoardRecord(area, k, [&](const std::string& warning) {
    texts.push_back("Warning: " + Dos(warning));
  });
  return texts;
}

// Reads the listing's entries again, as many as the survey found, handing
// each to `visit`. False when the listing no longer holds them: it changed
// since the survey.
template <typename Visit>
bool EachEntry(const Survey& survey, Visit visit) {
  listing.Rewind();
  const uint8_t* bytes = nullptr;
  for (int64_t k = 0; k <= survey.entries; ++k) {
    if (listing.Next(kListingRecordSize, &bytes) !=
        RecordReader::Step::kRecord) {
      return false;
    }
    if (k == 0) continue;  // the header
    ListingRecord entry;
    std::memcpy(entry.data(), bytes, entry.size());
    visit(entry);
  }
  return true;
}

// The warning for a listing that changed while it was listed.
std::string ChangedWarning(const Place& place) {
  return "Warning: " + place.Shown() + ": changed while it was read";
}

// ---- The text forms ----

void TextArea(int64_t k, const BoardRecord& area) {
  const Place place = PlaceOf(area);
  Survey survey = SurveyListing(place);
  EmitLineEnd();
  EmitWrapped("Area " + std::to_string(k) + ": " + Dos(PlainAreaName(area)), 2);
  std::string path = Dos(AreaPath(area));
  EmitWrapped((path.empty() ? "" : path + " - ") + CountText(survey), 2);
  for (const std::string& line : AreaWarnings(area, k)) EmitWrapped(line, 9);
  for (const std::string& line : WarningTexts(place, survey)) {
    EmitWrapped(line, 9);
  }
  bool whole = true;
  if (survey.entries > 0) {
    EmitWrapped(std::string(kTextWidth, '-'), 0);
    whole = EachEntry(survey, [](const ListingRecord& entry) {
      EmitWrapped(Padded(Dos(FileName(entry)), kFileNameCapacity) + "  " +
                      Padded(SizeText(SizeBlocks(entry)), kSizeWidth, true) +
                      "  " + Padded(Dos(AddedDate(entry)), kAddedDateCapacity) +
                      "  " + Dos(Description(entry)),
                  kDescriptionColumn);
    });
    if (!whole) EmitWrapped(ChangedWarning(place), 9);
  }
  if (!whole || survey.state == Survey::State::kUnreadable) ++unreadable;
}

// ---- The web page ----

// The page's filter: hides the rows of files that do not hold every word
// typed. The page's content security policy lets no other script run; its
// hash below is the SHA-256 of this text, in base64 (recompute it when the
// text changes: the filter does nothing until then).
constexpr char kFilterScript[] = R"js(
(() => {
  const filter = document.getElementById("filter");
  const shown = document.getElementById("shown");
  const rows = Array.from(document.querySelectorAll("tr.file"));
  const texts = rows.map(row =>
      Array.from(row.cells, cell => cell.textContent).join(" ").toLowerCase());
  const apply = () => {
    const words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
    let count = 0;
    rows.forEach((row, i) => {
      row.hidden = !words.every(word => texts[i].includes(word));
      if (!row.hidden) ++count;
    });
    shown.textContent =
        words.length ? count + " of " + rows.length + " files shown" : "";
  };
  filter.addEventListener("input", apply);
  document.getElementById("filter-line").hidden = false;
  apply();
})();
)js";
constexpr char kFilterScriptHash[] =
    "sha256-FRQApljpprERJ8wDoSnpVW8Tetf4jmGatTP3CdHvk3I=";

constexpr char kStyle[] = R"css(
body { font-family: sans-serif; margin: 1em 2em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
th, td { padding: 0.15em 0.7em; text-align: left; vertical-align: top; }
thead th { border-bottom: 1px solid #888; }
tbody tr:nth-child(even) { background: #f2f2f2; }
td.number, td.count, td.size { text-align: right; }
td.name, td.date, td.path { font-family: monospace, monospace; white-space: pre; }
.warning { color: #a00; }
#filter-line { position: sticky; top: 0; background: #fff; padding: 0.4em 0; }
)css";

void EmitHtmlLine(const std::string& html) { Emit(html + "\n"); }

void HtmlWarnings(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    EmitHtmlLine("<p class=\"warning\">" + Html(text) + "</p>");
  }
}

void HtmlIndexRow(int64_t k, const BoardRecord& area) {
  const Survey survey = SurveyListing(PlaceOf(area));
  const std::string number = std::to_string(k);
  EmitHtmlLine("<tr><td class=\"number\">" + number +
               "</td><td><a href=\"#area-" + number + "\">" +
               Html(Dos(PlainAreaName(area))) + "</a></td><td class=\"path\">" +
               Html(Dos(AreaPath(area))) + "</td><td class=\"count\">" +
               (survey.state == Survey::State::kRead || survey.entries > 0
                    ? std::to_string(survey.entries)
                    : CountText(survey)) +
               "</td></tr>");
}

void HtmlArea(int64_t k, const BoardRecord& area) {
  const Place place = PlaceOf(area);
  Survey survey = SurveyListing(place);
  const std::string number = std::to_string(k);
  EmitHtmlLine("<section class=\"area\" id=\"area-" + number + "\">");
  EmitHtmlLine("<h2>" + number + ". " + Html(Dos(PlainAreaName(area))) +
               "</h2>");
  std::string path = Html(Dos(AreaPath(area)));
  EmitHtmlLine("<p>" +
               (path.empty()
                    ? ""
                    : "<span class=\"path\">" + path + "</span> &ndash; ") +
               "<span class=\"count\">" + CountText(survey) + "</span></p>");
  HtmlWarnings(AreaWarnings(area, k));
  HtmlWarnings(WarningTexts(place, survey));
  EmitHtmlLine(
      "<table class=\"files\">\n<thead><tr><th>File</th><th>Size</th>"
      "<th>Date</th><th>Description</th></tr></thead>\n<tbody>");
  if (survey.entries == 0) {
    EmitHtmlLine("<tr class=\"none\"><td colspan=\"4\">" +
                 std::string(survey.state == Survey::State::kRead
                                 ? "No files."
                                 : "No listing to read.") +
                 "</td></tr>");
  }
  bool whole = true;
  if (survey.entries > 0) {
    whole = EachEntry(survey, [](const ListingRecord& entry) {
      EmitHtmlLine("<tr class=\"file\"><td class=\"name\">" +
                   Html(Dos(FileName(entry))) + "</td><td class=\"size\">" +
                   SizeText(SizeBlocks(entry)) + "</td><td class=\"date\">" +
                   Html(Dos(AddedDate(entry))) + "</td><td>" +
                   Html(Dos(Description(entry))) + "</td></tr>");
    });
  }
  EmitHtmlLine("</tbody>\n</table>");
  if (!whole) HtmlWarnings({ChangedWarning(place)});
  EmitHtmlLine("</section>");
  if (!whole || survey.state == Survey::State::kUnreadable) ++unreadable;
}

void HtmlPage(int64_t files) {
  const Date today = Today();
  char iso_date[16];
  std::snprintf(iso_date, sizeof iso_date, "%04d-%02d-%02d", today.year,
                today.month, today.day);
  const std::string board_html = Html(BoardShown());
  EmitHtmlLine(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\">");
  EmitHtmlLine(
      std::string("<meta http-equiv=\"Content-Security-Policy\" "
                  "content=\"default-src 'none'; style-src 'unsafe-inline'; "
                  "script-src '") +
      kFilterScriptHash + "'\">");
  EmitHtmlLine(
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">");
  EmitHtmlLine("<title>Files of the board " + board_html + "</title>");
  EmitHtmlLine(std::string("<style>") + kStyle + "</style>\n</head>\n<body>");
  EmitHtmlLine("<h1>Files of the board</h1>");
  EmitHtmlLine("<p><span class=\"board\">" + board_html +
               "</span>, listed <time datetime=\"" + iso_date + "\">" +
               Html(Dos(TodayString())) + "</time>: <span id=\"totals\">" +
               Plural(board_records, "area", "areas") + ", " +
               Plural(files, "file", "files") + "</span>.</p>");
  HtmlWarnings(BoardWarnings());
  EmitHtmlLine(
      "<p id=\"filter-line\" hidden><label for=\"filter\">Show the files "
      "holding</label> <input id=\"filter\" type=\"search\" "
      "autocomplete=\"off\"> <span id=\"shown\"></span></p>");
  EmitHtmlLine("<h2>Areas</h2>");
  EmitHtmlLine(
      "<table class=\"index\">\n<thead><tr><th>#</th><th>Area</th>"
      "<th>Path</th><th>Files</th></tr></thead>\n<tbody>");
  EachArea(HtmlIndexRow);
  EmitHtmlLine("</tbody>\n</table>");
  EachArea(HtmlArea);
  EmitHtmlLine(std::string("<script>") + kFilterScript + "</script>");
  EmitHtmlLine("</body>\n</html>");
}

void TextList(int64_t files) {
  EmitWrapped("Files of the board " + BoardShown(), 2);
  EmitWrapped("Listed " + Dos(TodayString()) + ": " +
                  Plural(board_records, "area", "areas") + ", " +
                  Plural(files, "file", "files"),
              2);
  for (const std::string& line : BoardWarnings()) EmitWrapped(line, 9);
  EachArea(TextArea);
}

}  // namespace

int ListAllFiles(const std::string& data_dir_named, ListForm list_form) {
  form = list_form;
  data_dir = data_dir_named;
  dos_dir = IsDosName(data_dir);
  if (dos_dir) {
    board_name = (AddBackslash(ShortString(data_dir)) + kBoardFileTitle).str();
  } else {
    board_name =
        (data_dir.back() == '/' ? data_dir : data_dir + "/") + kBoardFileName;
  }
  if (board.Open(board_name, true) != RecordReader::Opened::kOpen) {
    BoardNotRead(board.reason());
  }
  // The first pass counts the areas and the files, for the list's head.
  int64_t files = 0;
  EachArea([&](int64_t, const BoardRecord& area) {
    files += SurveyListing(PlaceOf(area)).entries;
  });
  if (form == ListForm::kHtml) {
    HtmlPage(files);
  } else {
    TextList(files);
  }
  FlushOutput();
  if (unreadable == 0) return kShown;
  std::fprintf(stderr, "boardview: %s could not be read; the list tells\n",
               Plural(unreadable, "listing", "listings").c_str());
  return kNotRead;
}

}  // namespace dosrt
