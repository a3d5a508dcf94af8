#include "boardview/missing.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "boardview/output.h"
#include "boardview/records.h"
#include "host/host.h"
#include "text/dos_names.h"
#include "text/io_status.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {
namespace {

class Missing {
 public:
  explicit Missing(const std::string& data_dir)
      : data_dir_(data_dir),
        listing_dir_(data_dir),
        board_name_(BoardFileIn(data_dir)) {}
  // Writes the list; returns its exit status.
  int List();

 private:
  // Lists the area's missing entries, or says why it cannot.
  void ListArea(const BoardRecord& area);
  // Looks up each entry of the listing at `where` in `dir`, noting in
  // missing_ those whose file is not there; empty when every look-up was
  // made, else why not.
  std::string LookUp(const ListingLocation& where, const ShortString& dir);
  // Why the open listing could not be read.
  std::string ListingFailure() const {
    return listing_.error() != 0 ? FailureText({listing_.error()}, 0)
                                 : listing_.reason();
  }

  const std::string data_dir_;  // as named
  const ShortString listing_dir_;
  const std::string board_name_;
  Output out_;
  DriveMapNotice notice_;
  RecordReader board_{&notice_, kBoardRecordSize};
  RecordPasses board_passes_{&board_, board_name_, &out_};
  RecordReader listing_{&notice_, kListingRecordSize};
  // Entry k's file is not there: missing_[k - 1].
  std::vector<bool> missing_;
  bool failed_ = false;
};

std::string Missing::LookUp(const ListingLocation& where,
                            const ShortString& dir) {
  missing_.clear();
  switch (listing_.Open(where)) {
    case RecordReader::Opened::kOpen:
      break;
    case RecordReader::Opened::kAbsent:
      return {};  // no listing, no entries
    case RecordReader::Opened::kFailed:
      return ListingFailure();
  }
  const char drive = host::DriveOfName(dir.view());
  std::string why;
  const Walked walked = WalkRecords(
      listing_, kToTheEnd, [&](int64_t k, std::span<const uint8_t> bytes) {
        if (k == 1 || !why.empty()) return;
        const ShortString name = EntryFileName(RecordOf<ListingRecord>(bytes));
        bool gone = name.empty() || HasWildcard(name.view());
        if (!gone) {
          host::FoundFile found;
          const IoStatus status = host::FindFirst((dir + name).view(), &found);
          gone = status.absent();
          if (!status.ok() && !gone) {
            why = FailureText(status, drive);
          }
        }
        missing_.push_back(gone);
      });
  if (!why.empty()) return why;
  if (walked.end == Walked::End::kFailed) return ListingFailure();
  return {};
}

void Missing::ListArea(const BoardRecord& area) {
  const ShortString dir = AddBackslash(AreaPath(area));
  const ListingLocation where = LocateListing(area, listing_dir_);
  std::string why = DriveUnreachable(host::DriveOfName(dir.view()));
  if (why.empty()) why = DriveUnreachable(where.drive);
  if (why.empty()) why = LookUp(where, dir);
  if (why.empty() && !missing_.empty()) {
    std::string line;
    const Walked walked = WalkRecords(
        listing_, static_cast<int64_t>(missing_.size()) + 1,
        [&](int64_t k, std::span<const uint8_t> bytes) {
          if (k == 1 || !missing_[static_cast<size_t>(k - 2)]) return;
          line.assign(dir.view());
          line.append(EntryFileName(RecordOf<ListingRecord>(bytes)).view());
          // A line of the list is a whole name, ended by the line's end.
          if (HoldsControlChar(line)) {
            Say("Warning: " + BoardText(line) +
                ": left out, its name holds a control character");
            return;
          }
          out_.Put(line + "\n");
        });
    if (walked.end != Walked::End::kWhole) {
      why = walked.end == Walked::End::kFailed
                ? ListingFailure()
                : "its listing changed while it was read";
    }
  }
  if (why.empty()) return;
  out_.Flush();
  Say("cannot look in " + BoardText(AreaPath(area).view()) + ": " + why + ".");
  failed_ = true;
}

int Missing::List() {
  LockShared(data_dir_, board_name_);
  board_passes_.Open(true);
  board_passes_.Pass([&](int64_t, std::span<const uint8_t> bytes) {
    ListArea(RecordOf<BoardRecord>(bytes));
  });
  const std::string piece = PieceWarning(board_.piece(), kBoardPieceFollows);
  if (!piece.empty()) Say("Warning: " + board_name_ + ": " + piece);
  out_.Flush();
  return failed_ ? kNotRead : kShown;
}

}  // namespace

int ListMissing(const std::string& data_dir) {
  return Missing(data_dir).List();
}

}  // namespace dosrt
