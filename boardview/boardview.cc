// boardview: shows a board file ("fboards.dat") or a listing file
// ("<name>.dir") as a table, one row a record with every field decoded, or
// with --json as one JSON object for scripts. It only reads.
//
// Which file it is: a name ending in ".dat" (in any case) is a board file,
// one ending in ".dir" a listing file; --board and --listing say so for any
// name. How the file is found: a name with a drive ("C:...") or a backslash
// is a DOS name, found through the host layer as the tools find theirs (the
// DOSDRIVE_ drives, any case, 8.3 names); any other name is a host path,
// opened as it is, however long.
//
// On the table, a string's control bytes show as ^X (Ctrl-C as ^C, DEL as
// ^?) and its bytes from 128 on as their code page 437 glyphs. In the JSON
// form every string of a record is its code page 437 text in Unicode, the
// control bytes as \u00XX escapes.
//
// Exit status: 0 when the file was shown (its warnings included), 1 when it
// cannot be read or the output cannot be written, 2 for a wrong command
// line.


#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_record.h"
#include "common/screen.h"
#include "common/host.h"
#include "common/listing_record.h"
#include "common/short_string.h"

namespace host = dosrt::host;
using dosrt::AddedBy;
using dosrt::AddedDate;
using dosrt::AddedDay;
using dosrt::AreaName;
using dosrt::AreaPath;
using dosrt::BoardRecord;
using dosrt::Cp437Glyph;
using dosrt::Description;
using dosrt::EntryCount;
using dosrt::ErrorMeaning;
using dosrt::FileName;
using dosrt::IoStatus;
using dosrt::IsDiscMark;
using dosrt::ListName;
using dosrt::ListingFileName;
using dosrt::ListingRecord;
using dosrt::SecondPath;
using dosrt::ShortString;
using dosrt::SizeBlocks;
using dosrt::UpCase;
using dosrt::kAddedByCapacity;
using dosrt::kAddedByOffset;
using dosrt::kAddedDateCapacity;
using dosrt::kAddedDateOffset;
using dosrt::kAreaNameCapacity;
using dosrt::kAreaNameOffset;
using dosrt::kAreaPathCapacity;
using dosrt::kAreaPathOffset;
using dosrt::kBoardRecordSize;
using dosrt::kDescriptionCapacity;
using dosrt::kDescriptionOffset;
using dosrt::kFileNameCapacity;
using dosrt::kFileNameOffset;
using dosrt::kListNameCapacity;
using dosrt::kListNameOffset;
using dosrt::kListingRecordSize;
using dosrt::kSecondPathCapacity;
using dosrt::kSecondPathOffset;

namespace {

enum class FileKind { kUnknown, kBoard, kListing };

constexpr int kShown = 0;
constexpr int kNotRead = 1;
constexpr int kWrongUsage = 2;

// Settings from the command line.
bool json_form = false;
FileKind file_kind = FileKind::kUnknown;
std::string file_name;

// The file's bytes, and what the table or the JSON form says about them.
std::vector<uint8_t> file_bytes;
std::vector<std::string> warnings;
std::string out;

// A cell of the table: its bytes and how many columns they take.
struct Cell {
  std::string text;
  int width = 0;
  bool right = false;  // numbers stand at the right of their column
};
using Row = std::vector<Cell>;

// ---- Reading the file ----

bool IsDosName(std::string_view name) {
  bool drive = name.size() >= 2 && name[1] == ':' &&
               ((name[0] >= 'A' && name[0] <= 'Z') ||
                (name[0] >= 'a' && name[0] <= 'z'));
  return drive || name.find('\\') != std::string_view::npos;
}

// Reads the DOS-named file through the host layer; on failure tells why.
bool ReadDosFile(std::string* reason) {
  host::File file;
  IoStatus status = host::OpenFile(file_name, false, &file);
  if (status.ok()) {
    file_bytes.resize(static_cast<size_t>(file.size));
    size_t got = 0;
    status = host::ReadAt(file, 0, file_bytes.data(), file_bytes.size(), &got);
    file_bytes.resize(got);
    host::CloseFile(&file);
  }
  if (status.ok()) return true;
  *reason =
      "error " + std::to_string(status.code) + ", " + ErrorMeaning(status.code);
  return false;
}

// Reads the file at the host path; on failure tells why.
bool ReadHostFile(std::string* reason) {
  int system_error = 0;
  switch (host::ReadPlainFile(file_name, &file_bytes, &system_error)) {
    case host::PlainRead::kRead:
      return true;
    case host::PlainRead::kDirectory:
      *reason = "is a directory";
      return false;
    case host::PlainRead::kNotOrdinary:
      *reason = "is no ordinary file";
      return false;
    case host::PlainRead::kSystemError:
      break;
  }
  *reason = std::strerror(system_error);
  return false;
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

// Notes a warning when the length byte of the string field at `offset`
// claims more than the field's `capacity`: the field is shown cut there.
void CheckLength(std::span<const uint8_t> record, const std::string& which,
                 const char* field, int offset, int capacity) {
  if (record[offset] <= capacity) return;
  warnings.push_back(which + ": the length byte of " + field + " is " +
                     std::to_string(record[offset]) + ", over its " +
                     std::to_string(capacity) + " characters; shown cut to " +
                     std::to_string(capacity));
}

// Notes the trailing piece, when the file ends in one.
void CheckTrailingPiece(int record_size, const char* what_follows) {
  size_t piece = file_bytes.size() % record_size;
  if (piece == 0) return;
  warnings.push_back(std::to_string(piece) +
                     " bytes after the last whole record: a piece of a "
                     "record (" +
                     what_follows + ")");
}

// ---- The table ----

void AppendPadded(const Cell& cell, int width, bool last) {
  int pad = width - cell.width;
  if (cell.right) out.append(pad, ' ');
  out += cell.text;
  if (!cell.right && !last) out.append(pad, ' ');
}

void AppendTable(const Row& heads, const std::vector<Row>& rows) {
  std::vector<int> widths;
  for (const Cell& head : heads) widths.push_back(head.width);
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i].width > widths[i]) widths[i] = row[i].width;
    }
  }
  auto append_row = [&](const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += "  ";
      AppendPadded(row[i], widths[i], i + 1 == row.size());
    }
    // An empty last cell leaves no blanks at the end of the row.
    out.erase(out.find_last_not_of(' ') + 1);
    out += '\n';
  };
  append_row(heads);
  for (const Row& row : rows) append_row(row);
}

void AppendWarnings() {
  for (const std::string& warning : warnings) {
    out += "Warning: " + warning + "\n";
  }
}

void AppendJsonWarnings() {
  out += "  \"warnings\": [";
  for (size_t i = 0; i < warnings.size(); ++i) {
    out += (i == 0 ? "\n    " : ",\n    ") + Json(warnings[i], false);
  }
  out += warnings.empty() ? "]\n" : "\n  ]\n";
}

std::string Plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- A board file ----

BoardRecord BoardAt(size_t k) {
  BoardRecord record;
  std::memcpy(record.data(), file_bytes.data() + k * kBoardRecordSize,
              kBoardRecordSize);
  return record;
}

void ShowBoard() {
  const size_t areas = file_bytes.size() / kBoardRecordSize;
  const ShortString data_dir = DataDirectory();
  CheckTrailingPiece(kBoardRecordSize, "the tools stop at it with error 100");
  std::vector<Row> rows;
  std::string json_areas;
  for (size_t k = 0; k < areas; ++k) {
    BoardRecord board = BoardAt(k);
    std::string which = "area " + std::to_string(k + 1);
    CheckLength(board, which, "Area name", kAreaNameOffset, kAreaNameCapacity);
    CheckLength(board, which, "List name", kListNameOffset, kListNameCapacity);
    CheckLength(board, which, "Path", kAreaPathOffset, kAreaPathCapacity);
    CheckLength(board, which, "Second path", kSecondPathOffset,
                kSecondPathCapacity);
    bool disc = IsDiscMark(ListName(board));
    ShortString listing = ListingFileName(board, data_dir);
    rows.push_back({Number(static_cast<long>(k + 1)), Shown(AreaName(board)),
                    Shown(ListName(board)), Plain(disc ? "disc" : "hard disk"),
                    Shown(AreaPath(board)), Shown(SecondPath(board)),
                    Shown(listing)});
    json_areas += std::string(k == 0 ? "\n" : ",\n") +
                  "    {\"number\": " + std::to_string(k + 1) +
                  ", \"area_name\": " + Json(AreaName(board)) +
                  ", \"list_name\": " + Json(ListName(board)) +
                  ", \"area_path\": " + Json(AreaPath(board)) +
                  ", \"second_path\": " + Json(SecondPath(board)) +
                  ", \"disc_area\": " + (disc ? "true" : "false") +
                  ", \"listing_file\": " + Json(listing) + "}";
  }
  if (json_form) {
    out += "{\n  \"file\": " + Json(file_name, false) +
           ",\n  \"type\": \"board\",\n  \"size\": " +
           std::to_string(file_bytes.size()) +
           ",\n  \"record_size\": " + std::to_string(kBoardRecordSize) +
           ",\n  \"trailing_bytes\": " +
           std::to_string(file_bytes.size() % kBoardRecordSize) +
           ",\n  \"areas\": [" + json_areas + (areas ? "\n  ],\n" : "],\n");
    AppendJsonWarnings();
    out += "}\n";
    return;
  }
  out += file_name + ": board file, " + Plural(areas, "area", "areas") + " (" +
         Plural(file_bytes.size(), "byte", "bytes") + ", " +
         std::to_string(kBoardRecordSize) + " an area)\n";
  AppendWarnings();
  if (areas == 0) return;
  out += '\n';
  AppendTable(
      {Plain("#", true), Plain("Area name"), Plain("List name"), Plain("Kind"),
       Plain("Path"), Plain("Second path"), Plain("Listing file")},
      rows);
}

// ---- A listing file ----

ListingRecord ListingAt(size_t k) {
  ListingRecord record;
  std::memcpy(record.data(), file_bytes.data() + k * kListingRecordSize,
              kListingRecordSize);
  return record;
}

// The header's count beside the number of entries the file holds.
std::string CountLine(bool has_header, uint16_t count, size_t entries) {
  std::string line = "Header count: ";
  line += has_header ? std::to_string(count) : "none (no whole record)";
  if (has_header && entries > 0xFFFF && count == (entries & 0xFFFF)) {
    line += " (the low 16 bits of " + std::to_string(entries) + ")";
  }
  return line + "; entries in the file: " + std::to_string(entries) + "\n";
}

void ShowListing() {
  const size_t records = file_bytes.size() / kListingRecordSize;
  const bool has_header = records > 0;
  const size_t entries = has_header ? records - 1 : 0;
  const uint16_t count = has_header ? EntryCount(ListingAt(0)) : 0;
  if (has_header && count != (entries & 0xFFFF)) {
    warnings.push_back("the header counts " + std::to_string(count) +
                       " entries, the file holds " + std::to_string(entries));
  }
  CheckTrailingPiece(kListingRecordSize,
                     "discfeed writes its next entry over it");
  std::vector<Row> rows;
  std::string json_entries;
  for (size_t k = 1; k <= entries; ++k) {
    ListingRecord entry = ListingAt(k);
    std::string which = "entry " + std::to_string(k);
    CheckLength(entry, which, "File name", kFileNameOffset, kFileNameCapacity);
    CheckLength(entry, which, "Description", kDescriptionOffset,
                kDescriptionCapacity);
    CheckLength(entry, which, "Added by", kAddedByOffset, kAddedByCapacity);
    CheckLength(entry, which, "Date", kAddedDateOffset, kAddedDateCapacity);
    rows.push_back({Number(static_cast<long>(k)), Shown(FileName(entry)),
                    Number(SizeBlocks(entry)), Shown(AddedBy(entry)),
                    Shown(AddedDate(entry)), Number(AddedDay(entry)),
                    Shown(Description(entry))});
    json_entries += std::string(k == 1 ? "\n" : ",\n") +
                    "    {\"number\": " + std::to_string(k) +
                    ", \"file_name\": " + Json(FileName(entry)) +
                    ", \"description\": " + Json(Description(entry)) +
                    ", \"size_blocks\": " + std::to_string(SizeBlocks(entry)) +
                    ", \"added_by\": " + Json(AddedBy(entry)) +
                    ", \"added_date\": " + Json(AddedDate(entry)) +
                    ", \"added_day\": " + std::to_string(AddedDay(entry)) + "}";
  }
  if (json_form) {
    out += "{\n  \"file\": " + Json(file_name, false) +
           ",\n  \"type\": \"listing\",\n  \"size\": " +
           std::to_string(file_bytes.size()) +
           ",\n  \"record_size\": " + std::to_string(kListingRecordSize) +
           ",\n  \"trailing_bytes\": " +
           std::to_string(file_bytes.size() % kListingRecordSize) +
           ",\n  \"entry_count\": " +
           (has_header ? std::to_string(count) : "null") +
           ",\n  \"entries_in_file\": " + std::to_string(entries) +
           ",\n  \"entries\": [" + json_entries +
           (entries ? "\n  ],\n" : "],\n");
    AppendJsonWarnings();
    out += "}\n";
    return;
  }
  out += file_name + ": listing file, " +
         (has_header ? "a header and " + Plural(entries, "entry", "entries")
                     : std::string("no header")) +
         " (" + Plural(file_bytes.size(), "byte", "bytes") + ", " +
         std::to_string(kListingRecordSize) + " a record)\n";
  out += CountLine(has_header, count, entries);
  AppendWarnings();
  if (entries == 0) return;
  out += '\n';
  AppendTable({Plain("#", true), Plain("File name"), Plain("Blocks", true),
               Plain("Added by"), Plain("Date"), Plain("Day", true),
               Plain("Description")},
              rows);
}

// ---- The command line ----

const char kUsage[] =
    "Usage: boardview [--json] [--board | --listing] FILE\n"
    "\n"
    "Shows a board file (FBOARDS.DAT) or a listing file (NAME.DIR) as a\n"
    "table, one row a record with every field decoded. It only reads.\n"
    "\n"
    "  --json     one JSON object instead of the table\n"
    "  --board    read FILE as a board file, whatever its name\n"
    "  --listing  read FILE as a listing file, whatever its name\n"
    "  --help     show this screen\n"
    "\n"
    "Without --board or --listing, a name ending in .dat is a board file and\n"
    "one ending in .dir a listing file. A name with a drive or a backslash\n"
    "(C:\\BBS\\DFILES\\FBOARDS.DAT) is a DOS name on the DOSDRIVE_ drives;\n"
    "any other name is a host path.\n";

[[noreturn]] void WrongUsage(const std::string& message) {
  std::fprintf(stderr, "boardview: %s\n\n%s", message.c_str(), kUsage);
  std::exit(kWrongUsage);
}

void TakeArguments(int argc, char** argv) {
  bool names_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!names_only && arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(kShown);
    } else if (!names_only && arg == "--json") {
      json_form = true;
    } else if (!names_only && arg == "--board") {
      file_kind = FileKind::kBoard;
    } else if (!names_only && arg == "--listing") {
      file_kind = FileKind::kListing;
    } else if (!names_only && arg == "--") {
      names_only = true;
    } else if (!names_only && arg.size() > 1 && arg[0] == '-') {
      WrongUsage("unknown option " + std::string(arg));
    } else if (file_name.empty()) {
      file_name = arg;
    } else {
      WrongUsage("one file at a time");
    }
  }
  if (file_name.empty()) WrongUsage("no file named");
  if (file_kind == FileKind::kUnknown) file_kind = KindFromName(file_name);
  if (file_kind == FileKind::kUnknown) {
    WrongUsage(file_name + ": neither .dat nor .dir; say --board or --listing");
  }
}

}  // namespace

int main(int argc, char** argv) {
  TakeArguments(argc, argv);
  std::string reason;
  if (!(IsDosName(file_name) ? ReadDosFile(&reason) : ReadHostFile(&reason))) {
    std::fprintf(stderr, "boardview: %s: %s\n", file_name.c_str(),
                 reason.c_str());
    return kNotRead;
  }
  if (file_kind == FileKind::kBoard) {
    ShowBoard();
  } else {
    ShowListing();
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "boardview: cannot write: %s\n", std::strerror(errno));
    return kNotRead;
  }
  return kShown;
}
