#include "boardview/all_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_record.h"
#include "board/calendar.h"
#include "board/listing_record.h"
#include "boardview/output.h"
#include "boardview/records.h"
#include "boardview/web_page.h"
#include "text/short_string.h"

namespace dosrt {
namespace {

// The text form fits a screen of 80 columns without touching the last one
// (a line of 80 makes some terminals wrap onto an empty line).
constexpr int kTextWidth = 79;
// An entry's line: the name, the size and the date at fixed widths from
// their fields' capacities, then the description from column 33 on.
constexpr int kSizeWidth = 6;  // "~8192k", the most 65535 blocks make
constexpr int kDescriptionColumn =
    kFileNameField.capacity + 2 + kSizeWidth + 2 + kAddedDateField.capacity + 2;
// The warnings kept about one listing; the others are counted.
constexpr size_t kKeptWarnings = 20;

// ---- Texts the same in every form ----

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

// What reading an area's listing found.
struct Survey {
  enum class State { kRead, kAbsent, kUnreadable };
  State state = State::kRead;
  int64_t entries = 0;  // the whole entries read
  int64_t shown = 0;    // those of them the list shows
  // The warnings, to be shown after the listing's name: those about the
  // file as a whole, then the first kKeptWarnings about its entries; and
  // how many more of those there are.
  std::vector<std::string> warnings;
  int64_t more_warnings = 0;
};

// The count an area's header and index give.
std::string CountText(const Survey& survey) {
  if (survey.state == Survey::State::kAbsent) return "no listing";
  if (survey.state == Survey::State::kUnreadable && survey.shown == 0) {
    return "listing unreadable";
  }
  if (survey.shown == 0) return "no files";
  return Plural(survey.shown, "file", "files");
}

// ---- The list being written ----

class AllFiles {
 public:
  AllFiles(const std::string& data_dir, ListForm form, int new_days);
  // Writes the list; returns its exit status.
  int Write();

 private:
  // Bytes of the board's files, code page 437, in the output's encoding:
  // as stored in the code page 437 form (only CR, LF and Ctrl-Z, which
  // would break its lines or end it, become blanks), else as UTF-8 glyphs.
  std::string Dos(std::string_view bytes) const;
  // The columns `text` takes: a byte each in code page 437, a character
  // each in UTF-8.
  int Columns(std::string_view text) const;
  // The byte at which `text` passes `columns` columns (its size when it
  // does not).
  size_t ColumnEnd(std::string_view text, int columns) const;
  std::string Padded(std::string text, int columns, bool right = false) const;
  void EmitLineEnd() { out_.Put(form_ == ListForm::kCp437 ? "\r\n" : "\n"); }
  // Puts out `text` as lines of at most kTextWidth columns, broken at the
  // last blank that fits (not before column `indent`) or else at the width,
  // each line after the first indented by `indent` blanks.
  void EmitWrapped(std::string_view text, int indent);
  void EmitHtmlLine(const std::string& html) { out_.Put(html + "\n"); }
  void HtmlWarnings(const std::vector<std::string>& texts);

  std::string Shown(const ListingPlace& place) const {
    return Host(place.host_part) + Dos(place.dos_part);
  }
  ListingPlace PlaceOf(const BoardRecord& area) const {
    return ListingPlaceOf(area, data_dir_);
  }
  // Opens the area's listing and reads it through.
  Survey SurveyListing(const ListingPlace& place);
  // True for an entry the list shows: any, or one added in the last days
  // asked for.
  bool Shows(std::span<const uint8_t> entry) const {
    if (new_days_ == 0) return true;
    const auto day = static_cast<int16_t>(GetNumber(entry, kAddedDayField));
    return day >= first_day_ && day <= today_;
  }
  // True for an area the list leaves out: one without an entry to show,
  // when only new files are listed.
  bool LeftOut(const Survey& survey) const {
    return new_days_ != 0 && survey.shown == 0;
  }
  // Reads the listing's entries again, as many as the survey found, handing
  // each that the list shows to `visit`. False when the listing no longer
  // holds them: it changed since the survey.
  template <typename Visit>
  bool EachEntry(const Survey& survey, Visit visit) {
    const Walked walked =
        WalkRecords(listing_, survey.entries + 1,
                    [&](int64_t k, std::span<const uint8_t> bytes) {
                      if (k > 1 && Shows(bytes)) {
                        visit(RecordOf<ListingRecord>(bytes));
                      }
                    });
    return walked.end == Walked::End::kWhole;
  }
  // The list's heading: "Files", or "New files since MM/DD/YY".
  std::string Heading() const {
    if (new_days_ == 0) return "Files";
    return "New files since " + DateString(DateOfDay(first_day_)).str();
  }
  // The warnings about the listing, each as a line's text.
  std::vector<std::string> WarningTexts(const ListingPlace& place,
                                        const Survey& survey) const;
  // The warning for a listing that changed while it was listed.
  std::string ChangedWarning(const ListingPlace& place) const {
    return "Warning: " + Shown(place) + ": changed while it was read";
  }

  // Hands each area of the board to `visit(k, area)`, k from 1, in passes.
  template <typename Visit>
  void EachArea(Visit visit) {
    board_passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
      visit(k, RecordOf<BoardRecord>(bytes));
    });
  }
  // The board file's name as shown: a DOS name is code page 437 text.
  std::string BoardShown() const {
    return dos_dir_ ? Dos(board_name_) : Host(board_name_);
  }
  // The warnings about the board as a whole, and about one of its records.
  std::vector<std::string> BoardWarnings() const;
  std::vector<std::string> AreaWarnings(const BoardRecord& area,
                                        int64_t k) const;

  void TextList(int64_t areas, int64_t files);
  void TextArea(int64_t k, const BoardRecord& area);
  void HtmlPage(int64_t areas, int64_t files);
  void HtmlIndexRow(int64_t k, const BoardRecord& area);
  void HtmlArea(int64_t k, const BoardRecord& area);

  const ListForm form_;
  const int new_days_;  // 0: every entry
  // The days whose entries the list shows, with new_days_.
  int16_t today_ = 0;
  int16_t first_day_ = 0;
  const std::string data_dir_;  // as named
  const bool dos_dir_;          // a DOS name, else a host path
  const std::string board_name_;
  Output out_;
  DriveMapNotice notice_;
  RecordReader board_{&notice_, kBoardRecordSize};
  RecordPasses board_passes_;
  RecordReader listing_{&notice_, kListingRecordSize};
  int64_t unreadable_ = 0;  // listings that could not be read
};

AllFiles::AllFiles(const std::string& data_dir, ListForm form, int new_days)
    : form_(form),
      new_days_(new_days),
      data_dir_(data_dir),
      dos_dir_(IsDosName(data_dir)),
      board_name_(BoardFileIn(data_dir)),
      board_passes_(&board_, board_name_, &out_) {}

std::string AllFiles::Dos(std::string_view bytes) const {
  std::string text;
  if (form_ == ListForm::kCp437) {
    text.assign(bytes);
    for (char& c : text) {
      if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
    }
  } else {
    AppendGlyphs(bytes, &text);
  }
  return text;
}

int AllFiles::Columns(std::string_view text) const {
  if (form_ == ListForm::kCp437) return static_cast<int>(text.size());
  return Utf8Columns(text);
}

size_t AllFiles::ColumnEnd(std::string_view text, int columns) const {
  for (size_t at = 0; at < text.size(); ++at) {
    bool starts = form_ == ListForm::kCp437 || !IsUtf8Continuation(text[at]);
    if (starts && columns-- == 0) return at;
  }
  return text.size();
}

std::string AllFiles::Padded(std::string text, int columns, bool right) const {
  int pad = std::max(0, columns - Columns(text));
  return right ? std::string(static_cast<size_t>(pad), ' ') + text
               : text + std::string(static_cast<size_t>(pad), ' ');
}

void AllFiles::EmitWrapped(std::string_view text, int indent) {
  int width = kTextWidth;
  bool first = true;
  while (true) {
    if (!first) {
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      if (text.empty()) return;
      out_.Put(std::string(static_cast<size_t>(indent), ' '));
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
    out_.Put(line);
    EmitLineEnd();
    first = false;
    if (text.empty()) return;
  }
}

void AllFiles::HtmlWarnings(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    EmitHtmlLine("<p class=\"warning\">" + Html(text) + "</p>");
  }
}

// ---- What the board and its listings hold ----

Survey AllFiles::SurveyListing(const ListingPlace& place) {
  Survey survey;
  switch (listing_.Open(place)) {
    case RecordReader::Opened::kOpen:
      break;
    case RecordReader::Opened::kAbsent:
      survey.state = Survey::State::kAbsent;
      survey.warnings.push_back(listing_.reason());
      return survey;
    case RecordReader::Opened::kFailed:
      survey.state = Survey::State::kUnreadable;
      survey.warnings.push_back(listing_.reason());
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
  uint16_t count = 0;
  const Walked walked = WalkRecords(
      listing_, kToTheEnd, [&](int64_t k, std::span<const uint8_t> bytes) {
        if (k == 1) {
          count = EntryCount(RecordOf<ListingRecord>(bytes));
          return;
        }
        survey.entries = k - 1;
        if (Shows(bytes)) ++survey.shown;
        CheckListingEntry(bytes, k - 1, keep);
      });
  if (walked.end == Walked::End::kFailed) {
    survey.state = Survey::State::kUnreadable;
    survey.warnings.push_back(listing_.reason() + "; " +
                              Plural(survey.entries, "entry", "entries") +
                              " read before it");
  } else {
    std::string warning =
        CountWarning(walked.records > 0, count, survey.entries);
    if (!warning.empty()) survey.warnings.push_back(warning);
    warning = PieceWarning(listing_.piece(), kListingPieceFollows);
    if (!warning.empty()) survey.warnings.push_back(warning);
  }
  for (std::string& warning : about_entries) {
    survey.warnings.push_back(std::move(warning));
  }
  return survey;
}

std::vector<std::string> AllFiles::WarningTexts(const ListingPlace& place,
                                                const Survey& survey) const {
  std::vector<std::string> texts;
  for (const std::string& warning : survey.warnings) {
    texts.push_back("Warning: " + Shown(place) + ": " + Dos(warning));
  }
  if (survey.more_warnings > 0) {
    texts.push_back("Warning: " + Shown(place) + ": " +
                    std::to_string(survey.more_warnings) +
                    " more warnings; boardview " + Shown(place) +
                    " shows them all");
  }
  return texts;
}

std::vector<std::string> AllFiles::BoardWarnings() const {
  std::string piece = PieceWarning(board_.piece(), kBoardPieceFollows);
  if (piece.empty()) return {};
  return {"Warning: " + BoardShown() + ": " + piece};
}

std::vector<std::string> AllFiles::AreaWarnings(const BoardRecord& area,
                                                int64_t k) const {
  std::vector<std::string> texts;
  CheckBoardRecord(area, k, [&](const std::string& warning) {
    texts.push_back("Warning: " + Dos(warning));
  });
  return texts;
}

// ---- The text forms ----

void AllFiles::TextArea(int64_t k, const BoardRecord& area) {
  const ListingPlace place = PlaceOf(area);
  Survey survey = SurveyListing(place);
  if (LeftOut(survey)) {
    // What could not be read is still said, in the area's place.
    if (survey.state == Survey::State::kRead) return;
    EmitLineEnd();
    for (const std::string& line : WarningTexts(place, survey)) {
      EmitWrapped(line, 9);
    }
    if (survey.state == Survey::State::kUnreadable) ++unreadable_;
    return;
  }
  EmitLineEnd();
  EmitWrapped("Area " + std::to_string(k) + ": " + Dos(PlainAreaName(area)), 2);
  std::string path = Dos(AreaPath(area));
  EmitWrapped((path.empty() ? "" : path + " - ") + CountText(survey), 2);
  for (const std::string& line : AreaWarnings(area, k)) EmitWrapped(line, 9);
  for (const std::string& line : WarningTexts(place, survey)) {
    EmitWrapped(line, 9);
  }
  bool whole = true;
  if (survey.shown > 0) {
    EmitWrapped(std::string(kTextWidth, '-'), 0);
    whole = EachEntry(survey, [&](const ListingRecord& entry) {
      EmitWrapped(Padded(Dos(FileName(entry)), kFileNameField.capacity) + "  " +
                      Padded(SizeText(SizeBlocks(entry)), kSizeWidth, true) +
                      "  " +
                      Padded(Dos(AddedDate(entry)), kAddedDateField.capacity) +
                      "  " + Dos(Description(entry)),
                  kDescriptionColumn);
    });
    if (!whole) EmitWrapped(ChangedWarning(place), 9);
  }
  if (!whole || survey.state == Survey::State::kUnreadable) ++unreadable_;
}

void AllFiles::TextList(int64_t areas, int64_t files) {
  EmitWrapped(Heading() + " of the board " + BoardShown(), 2);
  EmitWrapped("Listed " + Dos(TodayString()) + ": " +
                  Plural(areas, "area", "areas") + ", " +
                  Plural(files, "file", "files"),
              2);
  for (const std::string& line : BoardWarnings()) EmitWrapped(line, 9);
  EachArea([&](int64_t k, const BoardRecord& area) { TextArea(k, area); });
}

// ---- The web page ----

void AllFiles::HtmlIndexRow(int64_t k, const BoardRecord& area) {
  const Survey survey = SurveyListing(PlaceOf(area));
  if (LeftOut(survey)) return;
  const std::string number = std::to_string(k);
  EmitHtmlLine("<tr><td class=\"number\">" + number +
               "</td><td><a href=\"#area-" + number + "\">" +
               Html(Dos(PlainAreaName(area))) + "</a></td><td class=\"path\">" +
               Html(Dos(AreaPath(area))) + "</td><td class=\"count\">" +
               (survey.state == Survey::State::kRead || survey.shown > 0
                    ? std::to_string(survey.shown)
                    : CountText(survey)) +
               "</td></tr>");
}

void AllFiles::HtmlArea(int64_t k, const BoardRecord& area) {
  const ListingPlace place = PlaceOf(area);
  Survey survey = SurveyListing(place);
  if (LeftOut(survey)) {
    // What could not be read is still said, in the area's place.
    if (survey.state == Survey::State::kRead) return;
    HtmlWarnings(WarningTexts(place, survey));
    if (survey.state == Survey::State::kUnreadable) ++unreadable_;
    return;
  }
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
  if (survey.shown == 0) {
    EmitHtmlLine("<tr class=\"none\"><td colspan=\"4\">" +
                 std::string(survey.state == Survey::State::kRead
                                 ? "No files."
                                 : "No listing to read.") +
                 "</td></tr>");
  }
  bool whole = true;
  if (survey.shown > 0) {
    whole = EachEntry(survey, [&](const ListingRecord& entry) {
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
  if (!whole || survey.state == Survey::State::kUnreadable) ++unreadable_;
}

void AllFiles::HtmlPage(int64_t areas, int64_t files) {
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
  EmitHtmlLine("<title>" + Heading() + " of the board " + board_html +
               "</title>");
  EmitHtmlLine(std::string("<style>") + kStyle + "</style>\n</head>\n<body>");
  EmitHtmlLine("<h1>" + (new_days_ == 0 ? "Files of the board" : Heading()) +
               "</h1>");
  EmitHtmlLine("<p><span class=\"board\">" + board_html +
               "</span>, listed <time datetime=\"" + iso_date + "\">" +
               Html(Dos(TodayString())) + "</time>: <span id=\"totals\">" +
               Plural(areas, "area", "areas") + ", " +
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
  EachArea([&](int64_t k, const BoardRecord& area) { HtmlIndexRow(k, area); });
  EmitHtmlLine("</tbody>\n</table>");
  EachArea([&](int64_t k, const BoardRecord& area) { HtmlArea(k, area); });
  EmitHtmlLine(std::string("<script>") + kFilterScript + "</script>");
  EmitHtmlLine("</body>\n</html>");
}

int AllFiles::Write() {
  today_ = TodayDay();
  first_day_ = static_cast<int16_t>(std::max(0, today_ - new_days_ + 1));
  board_passes_.Open(true);
  // The first pass counts the areas and the files, for the list's head.
  int64_t areas = 0;
  int64_t files = 0;
  EachArea([&](int64_t, const BoardRecord& area) {
    const Survey survey = SurveyListing(PlaceOf(area));
    files += survey.shown;
    areas += LeftOut(survey) ? 0 : 1;
  });
  if (form_ == ListForm::kHtml) {
    HtmlPage(areas, files);
  } else {
    TextList(areas, files);
  }
  out_.Flush();
  return ListingsStatus(unreadable_, "list");
}

}  // namespace

int ListAllFiles(const std::string& data_dir, ListForm form, int new_days) {
  return AllFiles(data_dir, form, new_days).Write();
}

}  // namespace dosrt
