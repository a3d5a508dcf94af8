// boardview: shows a board file ("fboards.dat") or a listing file
// ("<name>.dir") as a table, one row a record with every field decoded, or
// with --json as one JSON object for scripts; with --all, lists every file
// of a board, area by area, as text or as one web page (all_files.h). It
// only reads.
//
// Which file it is: a name ending in ".dat" (in any case) is a board file,
// one ending in ".dir" a listing file; --board and --listing say so for any
// name. How the file is found: a name with a drive ("C:...") or a backslash
// is a DOS name, found through the host layer as the tools find theirs (the
// DOSDRIVE_ drives, any case, 8.3 names); any other name is a host path,
// opened as it is, however long.
//
// The file is read record by record, in passes: the first reads it all and
// finds the table's column widths and the warnings, the next ones show it.
// Memory stays bounded however large the file is, or claims to be.
//
// On the table, a string's control bytes show as ^X (Ctrl-C as ^C, DEL as
// ^?) and its bytes from 128 on as their code page 437 glyphs. In the JSON
// form every string of a record is its code page 437 text in Unicode, the
// control bytes as \u00XX escapes.
//
// Exit status: 0 when the file was shown (its warnings included), 1 when it
// cannot be read or the output cannot be written (with --all: when any
// listing could not be read), 2 for a wrong command line.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boardview/all_files.h"
#include "boardview/viewer.h"
#include "common/board_record.h"
#include "common/listing_record.h"
#include "common/screen.h"
#include "common/short_string.h"
#include "common/version.h"

namespace dosrt {
namespace {

enum class FileKind { kUnknown, kBoard, kListing };

// Settings from the command line.
bool json_form = false;
bool all_files = false;
ListForm list_form = ListForm::kText;
bool cp437_form = false;
bool html_form = false;
FileKind file_kind = FileKind::kUnknown;
std::string file_name;

// The file, and what the first pass over it found.
RecordReader reader;
bool counted = false;
int64_t records = 0;  // whole records
// The warnings: those about the file as a whole, then those about its
// records, the first kKeptWarnings of them kept; with more, a pass of their
// own shows them all.
constexpr size_t kKeptWarnings = 1000;
std::vector<std::string> file_warnings;
std::vector<std::string> record_warnings;
int64_t record_warning_count = 0;

// A cell of the table: its bytes and how many columns they take.
struct Cell {
  std::string text;
  int width = 0;
  bool right = false;  // numbers stand at the right of their column
};
using Row = std::vector<Cell>;

// ---- Reading the file ----

// Ends the run: the file cannot be read, for `reason`.
[[noreturn]] void NotRead(const std::string& reason) {
  FlushOutput();
  std::fprintf(stderr, "boardview: %s: %s\n", file_name.c_str(),
               reason.c_str());
  std::exit(kNotRead);
}

// Hands each whole record of the file to `visit` with its number from 1.
// The first pass reads to the end and counts them; each later pass reads as
// many again and ends the run when the file no longer holds them.
void EachRecord(
    int record_size,
    const std::function<void(int64_t, std::span<const uint8_t>)>& visit) {
  reader.Rewind();
  int64_t k = 0;
  const uint8_t* bytes = nullptr;
  while (!counted || k < records) {
    RecordReader::Step step = reader.Next(record_size, &bytes);
    if (step == RecordReader::Step::kFailed) NotRead(reader.reason());
    if (step == RecordReader::Step::kEnd) {
      if (counted) NotRead("changed while it was read");
      break;
    }
    ++k;
    visit(k, std::span<const uint8_t>(bytes, record_size));
  }
  if (!counted) records = k;
  counted = true;
}

void KeepWarning(const std::string& warning) {
  if (record_warnings.size() < kKeptWarnings) {
    record_warnings.push_back(warning);
  }
  ++record_warning_count;
}

void AddFileWarning(std::string warning) {
  if (!warning.empty()) file_warnings.push_back(std::move(warning));
}

// Hands `show` every warning in order; `check` finds a record's own.
void EachWarning(int record_size,
                 const std::function<void(int64_t, std::span<const uint8_t>,
                                          const Warn&)>& check,
                 const Warn& show) {
  for (const std::string& warning : file_warnings) show(warning);
  if (record_warning_count == static_cast<int64_t>(record_warnings.size())) {
    for (const std::string& warning : record_warnings) show(warning);
    return;
  }
  EachRecord(record_size, [&](int64_t k, std::span<const uint8_t> record) {
    check(k, record, show);
  });
}

template <typename Record>
Record RecordOf(std::span<const uint8_t> bytes) {
  Record record;
  std::memcpy(record.data(), bytes.data(), record.size());
  return record;
}

// The kind the name's extension gives: ".dat" a board, ".dir" a listing.
FileKind KindFromName(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  std::string_view last =
      slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  if (dot == std::string_view::npos) return FileKind::kUnknown;
  std::string extension(last.substr(dot));
  for (char& c : extension) c = static_cast<char>(UpCase(c));
  if (extension == ".DAT") return FileKind::kBoard;
  if (extension == ".DIR") return FileKind::kListing;
  return FileKind::kUnknown;
}

// The board's data directory, as the file was named: the name without its
// last part ("." when the name has no directory).
ShortString DataDirectory() {
  size_t slash = file_name.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return std::string_view(file_name).substr(0, slash == 0 ? 1 : slash);
}

// ---- Shown texts ----

// A string of a record as the table shows it.
Cell Shown(const ShortString& text) {
  Cell cell;
  for (int i = 1; i <= text.length(); ++i) {
    uint8_t c = text.At(i);
    if (c < 0x20 || c == 0x7F) {
      cell.text += '^';
      cell.text += static_cast<char>(c == 0x7F ? '?' : c + '@');
      cell.width += 2;
    } else {
      cell.text += c < 0x80 ? std::string(1, static_cast<char>(c))
                            : std::string(Cp437Glyph(c));
      cell.width += 1;
    }
  }
  return cell;
}

// Text the tool writes itself (numbers, the file's name): one column a byte.
Cell Plain(std::string text, bool right = false) {
  int width = 0;
  for (char c : text) {
    // A UTF-8 continuation byte takes no column of its own.
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++width;
  }
  return Cell{std::move(text), width, right};
}

Cell Number(long value) { return Plain(std::to_string(value), true); }

// A JSON string: `text` as code page 437 when `cp437`, else its bytes as
// they are (a host name, taken as UTF-8).
std::string Json(std::string_view text, bool cp437 = true) {
  std::string result = "\"";
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      result += escape;
    } else if (c >= 0x80 && cp437) {
      result += Cp437Glyph(c);
    } else {
      result += ch;
    }
  }
  return result + "\"";
}

// ---- The table ----

// The widths of the columns: the heads' at first, then widened to each row.
std::vector<int> widths;

void Widen(const Row& row) {
  if (widths.size() < row.size()) widths.resize(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i].width > widths[i]) widths[i] = row[i].width;
  }
}

// Puts out a row, each cell padded to its column's width (a cell wider
// than its column, in a file that changed between passes, is not cut).
void EmitRow(const Row& row) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) line += "  ";
    const Cell& cell = row[i];
    const int pad = std::max(0, widths[i] - cell.width);
    if (cell.right) line.append(pad, ' ');
    line += cell.text;
    if (!cell.right && i + 1 < row.size()) line.append(pad, ' ');
  }
  // An empty last cell leaves no blanks at the end of the row.
  line.erase(line.find_last_not_of(' ') + 1);
  line += '\n';
  Emit(line);
}

void EmitWarningLine(const std::string& warning) {
  Emit("Warning: " + warning + "\n");
}

// The "warnings" member of the JSON form, every warning in it.
void EmitJsonWarnings(
    int record_size,
    const std::function<void(int64_t, std::span<const uint8_t>, const Warn&)>&
        check) {
  Emit("  \"warnings\": [");
  bool first = true;
  EachWarning(record_size, check, [&](const std::string& warning) {
    Emit((first ? "\n    " : ",\n    ") + Json(warning, false));
    first = false;
  });
  Emit(first ? "]\n" : "\n  ]\n");
}

// The members of the JSON form up to its array of records.
void EmitJsonHead(const char* type, int record_size) {
  Emit("{\n  \"file\": " + Json(file_name, false) + ",\n  \"type\": \"" + type +
       "\",\n  \"size\": " + std::to_string(reader.size()) +
       ",\n  \"record_size\": " + std::to_string(record_size) +
       ",\n  \"trailing_bytes\": " + std::to_string(reader.piece()) + ",\n");
}

// ---- A board file ----

Row BoardRow(int64_t k, const BoardRecord& board, const ShortString& data_dir) {
  bool disc = IsDiscMark(ListName(board));
  return {Number(static_cast<long>(k)),
          Shown(AreaName(board)),
          Shown(ListName(board)),
          Plain(disc ? "disc" : "hard disk"),
          Shown(AreaPath(board)),
          Shown(SecondPath(board)),
          Shown(ListingFileName(board, data_dir))};
}

std::string BoardJson(int64_t k, const BoardRecord& board,
                      const ShortString& data_dir) {
  bool disc = IsDiscMark(ListName(board));
  return "    {\"number\": " + std::to_string(k) +
         ", \"area_name\": " + Json(AreaName(board)) +
         ", \"list_name\": " + Json(ListName(board)) +
         ", \"area_path\": " + Json(AreaPath(board)) +
         ", \"second_path\": " + Json(SecondPath(board)) +
         ", \"disc_area\": " + (disc ? "true" : "false") +
         ", \"listing_file\": " + Json(ListingFileName(board, data_dir)) + "}";
}

void CheckBoard(int64_t k, std::span<const uint8_t> record, const Warn& warn) {
  CheckBoardRecord(record, k, warn);
}

void ShowBoard() {
  const ShortString data_dir = DataDirectory();
  const Row heads = {Plain("#", true),     Plain("Area name"),
                     Plain("List name"),   Plain("Kind"),
                     Plain("Path"),        Plain("Second path"),
                     Plain("Listing file")};
  Widen(heads);
  EachRecord(kBoardRecordSize, [&](int64_t k, std::span<const uint8_t> bytes) {
    if (!json_form) Widen(BoardRow(k, RecordOf<BoardRecord>(bytes), data_dir));
    CheckBoardRecord(bytes, k, KeepWarning);
  });
  AddFileWarning(PieceWarning(reader.piece(), kBoardPieceFollows));
  if (json_form) {
    EmitJsonHead("board", kBoardRecordSize);
    Emit("  \"areas\": [");
    EachRecord(kBoardRecordSize,
               [&](int64_t k, std::span<const uint8_t> bytes) {
                 Emit(k == 1 ? "\n" : ",\n");
                 Emit(BoardJson(k, RecordOf<BoardRecord>(bytes), data_dir));
               });
    Emit(records > 0 ? "\n  ],\n" : "],\n");
    EmitJsonWarnings(kBoardRecordSize, CheckBoard);
    Emit("}\n");
    return;
  }
  Emit(file_name + ": board file, " + Plural(records, "area", "areas") + " (" +
       Plural(reader.size(), "byte", "bytes") + ", " +
       std::to_string(kBoardRecordSize) + " an area)\n");
  EachWarning(kBoardRecordSize, CheckBoard, EmitWarningLine);
  if (records == 0) return;
  Emit("\n");
  EmitRow(heads);
  EachRecord(kBoardRecordSize, [&](int64_t k, std::span<const uint8_t> bytes) {
    EmitRow(BoardRow(k, RecordOf<BoardRecord>(bytes), data_dir));
  });
}

// ---- A listing file ----

// Record 1 of a listing is its header; entry k is record k + 1.
Row ListingRow(int64_t k, const ListingRecord& entry) {
  return {Number(static_cast<long>(k)), Shown(FileName(entry)),
          Number(SizeBlocks(entry)),    Shown(AddedBy(entry)),
          Shown(AddedDate(entry)),      Number(AddedDay(entry)),
          Shown(Description(entry))};
}

std::string ListingJson(int64_t k, const ListingRecord& entry) {
  return "    {\"number\": " + std::to_string(k) +
         ", \"file_name\": " + Json(FileName(entry)) +
         ", \"description\": " + Json(Description(entry)) +
         ", \"size_blocks\": " + std::to_string(SizeBlocks(entry)) +
         ", \"added_by\": " + Json(AddedBy(entry)) +
         ", \"added_date\": " + Json(AddedDate(entry)) +
         ", \"added_day\": " + std::to_string(AddedDay(entry)) + "}";
}

void CheckListing(int64_t k, std::span<const uint8_t> record,
                  const Warn& warn) {
  if (k > 1) CheckListingEntry(record, k - 1, warn);
}

// The header's count beside the number of entries the file holds.
std::string CountLine(bool has_header, uint16_t count, int64_t entries) {
  std::string line = "Header count: ";
  line += has_header ? std::to_string(count) : "none (no whole record)";
  if (has_header && entries > 0xFFFF && count == (entries & 0xFFFF)) {
    line += " (the low 16 bits of " + std::to_string(entries) + ")";
  }
  return line + "; entries in the file: " + std::to_string(entries) + "\n";
}

void ShowListing() {
  const Row heads = {Plain("#", true),      Plain("File name"),
                     Plain("Blocks", true), Plain("Added by"),
                     Plain("Date"),         Plain("Day", true),
                     Plain("Description")};
  Widen(heads);
  uint16_t count = 0;
  EachRecord(kListingRecordSize,
             [&](int64_t k, std::span<const uint8_t> bytes) {
               ListingRecord record = RecordOf<ListingRecord>(bytes);
               if (k == 1) {
                 count = EntryCount(record);
                 return;
               }
               if (!json_form) Widen(ListingRow(k - 1, record));
               CheckListingEntry(bytes, k - 1, KeepWarning);
             });
  const bool has_header = records > 0;
  const int64_t entries = has_header ? records - 1 : 0;
  AddFileWarning(CountWarning(has_header, count, entries));
  AddFileWarning(PieceWarning(reader.piece(), kListingPieceFollows));
  if (json_form) {
    EmitJsonHead("listing", kListingRecordSize);
    Emit("  \"entry_count\": " + (has_header ? std::to_string(count) : "null") +
         ",\n  \"entries_in_file\": " + std::to_string(entries) +
         ",\n  \"entries\": [");
    EachRecord(kListingRecordSize,
               [&](int64_t k, std::span<const uint8_t> bytes) {
                 if (k == 1) return;
                 Emit(k == 2 ? "\n" : ",\n");
                 Emit(ListingJson(k - 1, RecordOf<ListingRecord>(bytes)));
               });
    Emit(entries > 0 ? "\n  ],\n" : "],\n");
    EmitJsonWarnings(kListingRecordSize, CheckListing);
    Emit("}\n");
    return;
  }
  Emit(file_name + ": listing file, " +
       (has_header ? "a header and " + Plural(entries, "entry", "entries")
                   : std::string("no header")) +
       " (" + Plural(reader.size(), "byte", "bytes") + ", " +
       std::to_string(kListingRecordSize) + " a record)\n");
  Emit(CountLine(has_header, count, entries));
  EachWarning(kListingRecordSize, CheckListing, EmitWarningLine);
  if (entries == 0) return;
  Emit("\n");
  EmitRow(heads);
  EachRecord(kListingRecordSize,
             [&](int64_t k, std::span<const uint8_t> bytes) {
               if (k > 1)
                 EmitRow(ListingRow(k - 1, RecordOf<ListingRecord>(bytes)));
             });
}

// ---- The command line ----

const char kUsage[] =
    "Usage: boardview [--json] [--board | --listing] FILE\n"
    "       boardview --all [--cp437 | --html] DATADIR\n"
    "\n"
    "Shows a board file (FBOARDS.DAT) or a listing file (NAME.DIR) as a\n"
    "table, one row a record with every field decoded. With --all, lists\n"
    "every file of the board in DATADIR, area by area. It only reads.\n"
    "\n"
    "  --json     one JSON object instead of the table\n"
    "  --board    read FILE as a board file, whatever its name\n"
    "  --listing  read FILE as a listing file, whatever its name\n"
    "  --all      the list of all files: FBOARDS.DAT in DATADIR and every\n"
    "             area's listing, as UTF-8 text\n"
    "  --cp437    the list's text in code page 437 with CR LF line ends,\n"
    "             as stored, to post on the board\n"
    "  --html     the list as one web page\n"
    "  --help     show this screen (-h too)\n"
    "  --version  show the version\n"
    "\n"
    "Without --board or --listing, a name ending in .dat is a board file and\n"
    "one ending in .dir a listing file. A name with a drive or a backslash\n"
    "(C:\\BBS\\DFILES\\FBOARDS.DAT) is a DOS name on the DOSDRIVE_ drives;\n"
    "any other name is a host path.\n";

[[noreturn]] void WrongUsage(const std::string& message) {
  std::fprintf(stderr, "boardview: %s\n\n%s", message.c_str(), kUsage);
  std::exit(kWrongUsage);
}

[[noreturn]] void ShowAndExit(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::exit(std::fflush(stdout) == 0 ? kShown : kNotRead);
}

void TakeArguments(int argc, char** argv) {
  bool names_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!names_only && (arg == "--help" || arg == "-h")) {
      ShowAndExit(kUsage);
    } else if (!names_only && arg == "--version") {
      ShowAndExit(std::string("boardview ") + ToolsVersion() + "\n");
    } else if (!names_only && arg == "--json") {
      json_form = true;
    } else if (!names_only && arg == "--board") {
      file_kind = FileKind::kBoard;
    } else if (!names_only && arg == "--listing") {
      file_kind = FileKind::kListing;
    } else if (!names_only && arg == "--all") {
      all_files = true;
    } else if (!names_only && arg == "--cp437") {
      cp437_form = true;
    } else if (!names_only && arg == "--html") {
      html_form = true;
    } else if (!names_only && arg == "--") {
      names_only = true;
    } else if (!names_only && arg.size() > 1 && arg[0] == '-') {
      WrongUsage("unknown option " + std::string(arg));
    } else if (file_name.empty()) {
      file_name = arg;
    } else {
      WrongUsage(all_files ? "one data directory at a time"
                           : "one file at a time");
    }
  }
  if (all_files) {
    if (json_form) WrongUsage("--all writes text or a web page, not JSON");
    if (file_kind != FileKind::kUnknown) {
      WrongUsage(
          "--all reads the board and its listings: no --board or "
          "--listing");
    }
    if (cp437_form && html_form) WrongUsage("--cp437 or --html, not both");
    if (file_name.empty()) WrongUsage("no data directory named");
    list_form = html_form    ? ListForm::kHtml
                : cp437_form ? ListForm::kCp437
                             : ListForm::kText;
    return;
  }
  if (cp437_form || html_form) WrongUsage("--cp437 and --html go with --all");
  if (file_name.empty()) WrongUsage("no file named");
  if (file_kind == FileKind::kUnknown) file_kind = KindFromName(file_name);
  if (file_kind == FileKind::kUnknown) {
    WrongUsage(file_name + ": neither .dat nor .dir; say --board or --listing");
  }
}

}  // namespace
}  // namespace dosrt

int main(int argc, char** argv) {
  using dosrt::RecordReader;
  dosrt::TakeArguments(argc, argv);
  if (dosrt::all_files) {
    return dosrt::ListAllFiles(dosrt::file_name, dosrt::list_form);
  }
  if (dosrt::reader.Open(dosrt::file_name) != RecordReader::Opened::kOpen) {
    dosrt::NotRead(dosrt::reader.reason());
  }
  if (dosrt::file_kind == dosrt::FileKind::kBoard) {
    dosrt::ShowBoard();
  } else {
    dosrt::ShowListing();
  }
  dosrt::FlushOutput();
  return dosrt::kShown;
}
