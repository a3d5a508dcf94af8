/*
 * Streams the board as one JSON object while reading it: a pass over the board file hands each
 * record to WriteArea, which opens that area's listing, and WriteEntries puts out the entries as
 * they come. Text goes out in its final order, so what is known only once a listing has been read,
 * its error and its warnings, is written behind the entries. One listing reader serves the areas
 * in turn, and the count of unreadable listings goes into the exit status.
 */
#include "boardview/board_json.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "boardview/json.h"
#include "boardview/output.h"
#include "boardview/records.h"
#include "text/short_string.h"

namespace dosrt {
namespace {

// The warnings about a listing's entries kept while it is written; with
// more, a pass of their own writes them all.
constexpr size_t kKeptWarnings = 1000;

class BoardJson {
 public:
  explicit BoardJson(const std::string& data_dir)
      : data_dir_(data_dir), board_name_(BoardFileIn(data_dir)) {}
  // Writes the object; returns the exit status.
  int Write();

 private:
  void WriteArea(int64_t k, const BoardRecord& area);
  // Writes the entries of the open listing and gathers its warnings after
  // `warnings`; the error that kept it from being read whole, or empty.
  std::string WriteEntries(std::vector<std::string>* warnings);
  void WriteWarnings(const char* indent,
                     const std::vector<std::string>& warnings);

  const std::string data_dir_;  // as named
  const std::string board_name_;
  Output out_;
  DriveMapNotice notice_;
  RecordReader board_{&notice_, kBoardRecordSize};
  RecordPasses board_passes_{&board_, board_name_, &out_};
  RecordReader listing_{&notice_, kListingRecordSize};
  // Listings that failed to open or to be read whole; one that is simply not there is not counted.
  int64_t unreadable_ = 0;
};

// A host path as a JSON value: a string, or null when there is none.
std::string PathJson(bool known, const std::string& path) {
  return known ? Json(path, false) : "null";
}

void BoardJson::WriteWarnings(const char* indent,
                              const std::vector<std::string>& warnings) {
  out_.Put("\"warnings\": [");
  for (size_t i = 0; i < warnings.size(); ++i) {
    out_.Put((i == 0 ? "\n" : ",\n") + std::string(indent) + "  " +
             Json(warnings[i], false));
  }
  // An empty list closes on the same line, as []; otherwise the bracket gets a line of its own at
  // `indent`.
  out_.Put(warnings.empty() ? "]" : "\n" + std::string(indent) + "]");
}

std::string BoardJson::WriteEntries(std::vector<std::string>* warnings) {
  // Held apart from `warnings`, because the count and piece warnings, known only after the walk,
  // go before these.
  std::vector<std::string> about_entries;
  int64_t entry_warnings = 0;
  auto keep = [&](const std::string& warning) {
    if (about_entries.size() < kKeptWarnings) about_entries.push_back(warning);
    // Counts past the limit too, so a total above the number kept shows that some were dropped:
    // 1200 warnings leave 1000 kept and a total of 1200.
    ++entry_warnings;
  };
  uint16_t count = 0;
  int64_t entries = 0;
  const Walked walked = WalkRecords(
      listing_, kToTheEnd, [&](int64_t k, std::span<const uint8_t> bytes) {
        const ListingRecord record = RecordOf<ListingRecord>(bytes);
        if (k == 1) {
          // The first record is the listing's header: it gives the stated number of entries and is
          // not written as one.
          count = EntryCount(record);
          return;
        }
        // Record 2 is entry 1; after the walk this holds the number of entries written, 0 when
        // only the header was there.
        entries = k - 1;
        out_.Put((k == 2 ? "\n        " : ",\n        ") +
                 EntryJson(entries, record));
        CheckListingEntry(bytes, entries, keep);
      });
  out_.Put(entries > 0 ? "\n      ]" : "]");
  std::string error;
  if (walked.end == Walked::End::kFailed) {
    error = listing_.reason();
  } else {
    // Left out after a failed walk, where the entries read may fall short of the stated count just
    // because reading stopped.
    for (const std::string& warning :
         {CountWarning(walked.records > 0, count, entries),
          PieceWarning(listing_.piece(), kListingPieceFollows)}) {
      if (!warning.empty()) warnings->push_back(warning);
    }
  }
  if (entry_warnings == static_cast<int64_t>(about_entries.size())) {
    for (std::string& warning : about_entries) {
      warnings->push_back(std::move(warning));
    }
    return error;
  }
  // More than were kept: all of them, from the entries read.
  WalkRecords(listing_, entries + 1,
              [&](int64_t k, std::span<const uint8_t> bytes) {
                // The header is one of the entries + 1 records this walk may take, so it ends at
                // the last entry written.
                if (k == 1) return;
                CheckListingEntry(bytes, k - 1, [&](const std::string& w) {
                  warnings->push_back(w);
                });
              });
  return error;
}

void BoardJson::WriteArea(int64_t k, const BoardRecord& area) {
  out_.Put((k == 1 ? "\n    {" : ",\n    {") +
           BoardMembers(k, area, ShortString(data_dir_)));
  std::vector<std::string> warnings;
  CheckBoardRecord(area, k, [&](const std::string& warning) {
    warnings.push_back(warning);
  });
  const RecordReader::Opened opened =
      listing_.Open(ListingPlaceOf(area, data_dir_));
  std::string path;
  const bool known =
      opened == RecordReader::Opened::kOpen && listing_.HostPath(&path);
  out_.Put(",\n      \"listing\": " + PathJson(known, path) +
           ",\n      \"entries\": [");
  std::string error;
  if (opened == RecordReader::Opened::kOpen) {
    error = WriteEntries(&warnings);
  } else {
    out_.Put("]");
    // A missing listing is neither open nor failed: it gets an empty list and no "error" member.
    if (opened == RecordReader::Opened::kFailed) error = listing_.reason();
  }
  if (!error.empty()) {
    out_.Put(",\n      \"error\": " + Json(error, false));
    ++unreadable_;
  }
  out_.Put(",\n      ");
  WriteWarnings("      ", warnings);
  out_.Put("}");
}

int BoardJson::Write() {
  // Comes before the first Put, because a board that cannot be read must end the run with nothing
  // written.
  board_passes_.Open(true);
  std::string path;
  const bool known = board_.HostPath(&path);
  out_.Put("{\n  \"board\": " + PathJson(known, path) + ",\n  \"areas\": [");
  board_passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
    WriteArea(k, RecordOf<BoardRecord>(bytes));
  });
  out_.Put(board_passes_.records() > 0 ? "\n  ],\n  " : "],\n  ");
  std::vector<std::string> warnings;
  const std::string piece = PieceWarning(board_.piece(), kBoardPieceFollows);
  if (!piece.empty()) warnings.push_back(piece);
  WriteWarnings("  ", warnings);
  out_.Put("\n}\n");
  // The object goes out before ListingsStatus gives its message about unreadable listings.
  out_.Flush();
  return ListingsStatus(unreadable_, "JSON");
}

}  // namespace

int WriteBoardJson(const std::string& data_dir) {
  return BoardJson(data_dir).Write();
}

}  // namespace dosrt
