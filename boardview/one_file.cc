#include "boardview/one_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "boardview/json.h"
#include "boardview/output.h"
#include "boardview/records.h"
#include "runtime/screen.h"
#include "text/dos_names.h"
#include "text/short_string.h"

namespace dosrt {
namespace {

// A cell of the table: its bytes and how many columns they take.
struct Cell {
  std::string text;
  int width = 0;
  bool right = false;  // numbers stand at the right of their column
};
using Row = std::vector<Cell>;

// ---- Shown texts ----

// A string of a record as the table shows it.
Cell Shown(const ShortString& text) {
  Cell cell;
  cell.text = BoardText(text.view());
  cell.width = Utf8Columns(cell.text);
  return cell;
}

// Text the tool writes itself (numbers, the file's name), as UTF-8: one
// column a character.
Cell Plain(std::string text, bool right = false) {
  const int width = Utf8Columns(text);
  return Cell{std::move(text), width, right};
}

Cell Number(long value) { return Plain(std::to_string(value), true); }

// ---- The rows of a board and of a listing ----

// A field's cell: a string as the table shows it, a number at the right.
Cell FieldCell(std::span<const uint8_t> record, const RecordField& field) {
  if (field.kind == FieldKind::kString) return Shown(GetString(record, field));
  return Number(GetNumber(record, field));
}

// The fields in the order a table shows them: the wide ones last.
template <size_t n>
constexpr std::array<RecordField, n> TableOrder(
    const RecordField (&fields)[n]) {
  std::array<RecordField, n> order{};
  size_t at = 0;
  for (bool wide : {false, true}) {
    for (const RecordField& field : fields) {
      if (field.wide == wide) order[at++] = field;
    }
  }
  return order;
}
// The two tables' orders, made once as the program is compiled.
constexpr auto kBoardTableOrder = TableOrder(kBoardFields);
constexpr auto kListingTableOrder = TableOrder(kListingFields);

// A board's columns: its fields, the area's kind after its list name, and
// its listing file.
Row BoardHeads() {
  Row heads = {Plain("#", true)};
  for (const RecordField& field : kBoardTableOrder) {
    heads.push_back(Plain(std::string(field.title)));
    if (field.offset == kListNameField.offset) heads.push_back(Plain("Kind"));
  }
  heads.push_back(Plain("Listing file"));
  return heads;
}

Row BoardRow(int64_t k, const BoardRecord& board, const ShortString& data_dir) {
  Row row = {Number(static_cast<long>(k))};
  for (const RecordField& field : kBoardTableOrder) {
    row.push_back(FieldCell(board, field));
    if (field.offset == kListNameField.offset) {
      row.push_back(Plain(IsDiscMark(ListName(board)) ? "disc" : "hard disk"));
    }
  }
  row.push_back(Shown(ListingFileName(board, data_dir)));
  return row;
}

std::string BoardJson(int64_t k, const BoardRecord& board,
                      const ShortString& data_dir) {
  return "    {" + BoardMembers(k, board, data_dir) + "}";
}

// A listing's columns: its entries' fields.
Row ListingHeads() {
  Row heads = {Plain("#", true)};
  for (const RecordField& field : kListingTableOrder) {
    heads.push_back(
        Plain(std::string(field.title), field.kind != FieldKind::kString));
  }
  return heads;
}

// Record 1 of a listing is its header; entry k is record k + 1.
Row ListingRow(int64_t k, const ListingRecord& entry) {
  Row row = {Number(static_cast<long>(k))};
  for (const RecordField& field : kListingTableOrder) {
    row.push_back(FieldCell(entry, field));
  }
  return row;
}

std::string ListingJson(int64_t k, const ListingRecord& entry) {
  return "    " + EntryJson(k, entry);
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

// The board's data directory, as the file was named: the name without its
// last part ("." when the name has no directory).
ShortString DataDirectory(const std::string& file_name) {
  size_t slash = file_name.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return std::string_view(file_name).substr(0, slash == 0 ? 1 : slash);
}

// ---- One file, shown ----

class OneFile {
 public:
  OneFile(const std::string& name, int record_size, bool json)
      : name_(name),
        json_(json),
        reader_(&notice_, record_size),
        passes_(&reader_, name, &out_) {
    passes_.Open();
  }
  void ShowBoard();
  void ShowListing();
  void Finish() { out_.Flush(); }

 private:
  // The warnings: those about the file as a whole, then those about its
  // records, the first kKeptWarnings of them kept; with more, a pass of
  // their own shows them all.
  static constexpr size_t kKeptWarnings = 1000;

  void KeepWarning(const std::string& warning) {
    if (record_warnings_.size() < kKeptWarnings) {
      record_warnings_.push_back(warning);
    }
    ++record_warning_count_;
  }
  void AddFileWarning(std::string warning) {
    if (!warning.empty()) file_warnings_.push_back(std::move(warning));
  }
  // Hands `show` every warning in order; `check(k, record, show)` finds a
  // record's own.
  template <typename Check, typename Show>
  void EachWarning(Check check, Show show) {
    for (const std::string& warning : file_warnings_) show(warning);
    if (record_warning_count_ ==
        static_cast<int64_t>(record_warnings_.size())) {
      for (const std::string& warning : record_warnings_) show(warning);
      return;
    }
    passes_.Pass([&](int64_t k, std::span<const uint8_t> record) {
      check(k, record, show);
    });
  }

  // The columns' widths: the heads' at first, then widened to each row.
  void Widen(const Row& row);
  // Puts out a row, each cell padded to its column's width (a cell wider
  // than its column, in a file that changed between passes, is not cut).
  void EmitRow(const Row& row);
  void EmitWarningLine(const std::string& warning) {
    out_.Put("Warning: " + warning + "\n");
  }
  // The members of the JSON form up to its array of records, and its
  // "warnings" member with every warning in it.
  void EmitJsonHead(const char* type, int record_size);
  template <typename Check>
  void EmitJsonWarnings(Check check) {
    out_.Put("  \"warnings\": [");
    bool first = true;
    EachWarning(check, [&](const std::string& warning) {
      out_.Put((first ? "\n    " : ",\n    ") + Json(warning, false));
      first = false;
    });
    out_.Put(first ? "]\n" : "\n  ]\n");
  }

  const std::string name_;
  const bool json_;
  Output out_;
  DriveMapNotice notice_;
  RecordReader reader_;
  RecordPasses passes_;
  std::vector<std::string> file_warnings_;
  std::vector<std::string> record_warnings_;
  int64_t record_warning_count_ = 0;
  std::vector<int> widths_;
};

void OneFile::Widen(const Row& row) {
  if (widths_.size() < row.size()) widths_.resize(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i].width > widths_[i]) widths_[i] = row[i].width;
  }
}

void OneFile::EmitRow(const Row& row) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) line += "  ";
    const Cell& cell = row[i];
    const int pad = std::max(0, widths_[i] - cell.width);
    if (cell.right) line.append(pad, ' ');
    line += cell.text;
    if (!cell.right && i + 1 < row.size()) line.append(pad, ' ');
  }
  // An empty last cell leaves no blanks at the end of the row.
  line.erase(line.find_last_not_of(' ') + 1);
  line += '\n';
  out_.Put(line);
}

void OneFile::EmitJsonHead(const char* type, int record_size) {
  out_.Put("{\n  \"file\": " + Json(name_, false) + ",\n  \"type\": \"" + type +
           "\",\n  \"size\": " + std::to_string(reader_.size()) +
           ",\n  \"record_size\": " + std::to_string(record_size) +
           ",\n  \"trailing_bytes\": " + std::to_string(reader_.piece()) +
           ",\n");
}

void OneFile::ShowBoard() {
  const ShortString data_dir = DataDirectory(name_);
  const Row heads = BoardHeads();
  auto check = [](int64_t k, std::span<const uint8_t> record, auto& warn) {
    CheckBoardRecord(record, k, warn);
  };
  Widen(heads);
  passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
    if (!json_) Widen(BoardRow(k, RecordOf<BoardRecord>(bytes), data_dir));
    CheckBoardRecord(bytes, k,
                     [&](const std::string& warning) { KeepWarning(warning); });
  });
  const int64_t records = passes_.records();
  AddFileWarning(PieceWarning(reader_.piece(), kBoardPieceFollows));
  if (json_) {
    EmitJsonHead("board", kBoardRecordSize);
    out_.Put("  \"areas\": [");
    passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
      out_.Put(k == 1 ? "\n" : ",\n");
      out_.Put(BoardJson(k, RecordOf<BoardRecord>(bytes), data_dir));
    });
    out_.Put(records > 0 ? "\n  ],\n" : "],\n");
    EmitJsonWarnings(check);
    out_.Put("}\n");
    return;
  }
  out_.Put(name_ + ": board file, " + Plural(records, "area", "areas") + " (" +
           Plural(reader_.size(), "byte", "bytes") + ", " +
           std::to_string(kBoardRecordSize) + " an area)\n");
  EachWarning(check,
              [&](const std::string& warning) { EmitWarningLine(warning); });
  if (records == 0) return;
  out_.Put("\n");
  EmitRow(heads);
  passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
    EmitRow(BoardRow(k, RecordOf<BoardRecord>(bytes), data_dir));
  });
}

void OneFile::ShowListing() {
  const Row heads = ListingHeads();
  auto check = [](int64_t k, std::span<const uint8_t> record, auto& warn) {
    if (k > 1) CheckListingEntry(record, k - 1, warn);
  };
  Widen(heads);
  uint16_t count = 0;
  passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
    ListingRecord record = RecordOf<ListingRecord>(bytes);
    if (k == 1) {
      count = EntryCount(record);
      return;
    }
    if (!json_) Widen(ListingRow(k - 1, record));
    CheckListingEntry(bytes, k - 1, [&](const std::string& warning) {
      KeepWarning(warning);
    });
  });
  const bool has_header = passes_.records() > 0;
  const int64_t entries = has_header ? passes_.records() - 1 : 0;
  AddFileWarning(CountWarning(has_header, count, entries));
  AddFileWarning(PieceWarning(reader_.piece(), kListingPieceFollows));
  if (json_) {
    EmitJsonHead("listing", kListingRecordSize);
    out_.Put(
        "  \"entry_count\": " + (has_header ? std::to_string(count) : "null") +
        ",\n  \"entries_in_file\": " + std::to_string(entries) +
        ",\n  \"entries\": [");
    passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
      if (k == 1) return;
      out_.Put(k == 2 ? "\n" : ",\n");
      out_.Put(ListingJson(k - 1, RecordOf<ListingRecord>(bytes)));
    });
    out_.Put(entries > 0 ? "\n  ],\n" : "],\n");
    EmitJsonWarnings(check);
    out_.Put("}\n");
    return;
  }
  out_.Put(name_ + ": listing file, " +
           (has_header ? "a header and " + Plural(entries, "entry", "entries")
                       : std::string("no header")) +
           " (" + Plural(reader_.size(), "byte", "bytes") + ", " +
           std::to_string(kListingRecordSize) + " a record)\n");
  out_.Put(CountLine(has_header, count, entries));
  EachWarning(check,
              [&](const std::string& warning) { EmitWarningLine(warning); });
  if (entries == 0) return;
  out_.Put("\n");
  EmitRow(heads);
  passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
    if (k > 1) EmitRow(ListingRow(k - 1, RecordOf<ListingRecord>(bytes)));
  });
}

}  // namespace

FileKind KindFromName(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  std::string_view last =
      slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  if (dot == std::string_view::npos) return FileKind::kUnknown;
  const std::string extension = UpperName(last.substr(dot));
  if (extension == ".DAT") return FileKind::kBoard;
  if (extension == ".DIR") return FileKind::kListing;
  return FileKind::kUnknown;
}

int ShowFile(const std::string& name, FileKind kind, bool json) {
  const bool board = kind == FileKind::kBoard;
  OneFile file(name, board ? kBoardRecordSize : kListingRecordSize, json);
  if (board) {
    file.ShowBoard();
  } else {
    file.ShowListing();
  }
  file.Finish();
  return kShown;
}

}  // namespace dosrt
