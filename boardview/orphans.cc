#include "boardview/orphans.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "boardview/output.h"
#include "boardview/records.h"
#include "host/drives/drives.h"
#include "host/host.h"
#include "text/dos_names.h"
#include "text/io_status.h"
#include "text/text_helpers.h"

namespace dosrt {
namespace {

// The names of listing files end so, in any case.
constexpr char kListingSuffix[] = ".DIR";
class Orphans {
 public:
  explicit Orphans(const std::string& data_dir)
      : data_dir_(data_dir),
        dos_dir_(IsDosName(data_dir)),
        listing_dir_(data_dir),
        board_name_(BoardFileIn(data_dir)) {}
  // Writes the list; returns its exit status.
  int List();

 private:
  // The data directory's listing files, sorted by their identities.
  void FindCandidates();
  // Marks as used the file of the data directory that the area's listing
  // is, if any; a listing whose place cannot be known, or whose look-up
  // fails for another reason than that nothing is there, ends the run.
  void MarkListing(const BoardRecord& area);
  void MarkKey(const NodeKey& key);
  // Ends the run with nothing listed: the area's listing cannot be looked
  // for, for `why`.
  [[noreturn]] void CannotLookFor(const BoardRecord& area,
                                  const std::string& why);
  void Warn(const std::string& text) { Say("Warning: " + text); }

  const std::string data_dir_;     // as named
  const bool dos_dir_;             // a DOS name, else a host path
  const ShortString listing_dir_;  // as discfeed takes it
  const std::string board_name_;
  Output out_;
  DriveMapNotice notice_;
  RecordReader board_{&notice_, kBoardRecordSize};
  // The board, read in one pass.
  RecordPasses board_passes_{&board_, board_name_, &out_};
  std::string absolute_;  // the data directory's absolute host path
  // The data directory's listing files, and which of them an area uses.
  host::HostDirectoryFiles files_;
  std::vector<bool> used_;
  // The files' numbers in the order of their identities.
  std::vector<uint32_t> by_key_;
};

void Orphans::FindCandidates() {
  const IoStatus status = host::ListHostFiles(
      data_dir_, !dos_dir_, kListingSuffix, &absolute_, &files_);
  if (!status.ok()) {
    NotRead(&out_, data_dir_,
            status.code() == kWriteProtected
                ? "lies on a disc image, from which no file can be removed"
                : ErrorText(status.code()));
  }
  used_.assign(files_.size(), false);
  by_key_.resize(files_.size());
  for (uint32_t k = 0; k < by_key_.size(); ++k) by_key_[k] = k;
  std::sort(by_key_.begin(), by_key_.end(), [&](uint32_t a, uint32_t b) {
    return files_.keys[a] < files_.keys[b];
  });
}

void Orphans::MarkKey(const NodeKey& node) {
  // A node of a disc image is no file of the host's data directory.
  if (node.sector != 0) return;
  const host::HostDirectoryFiles::Key key{node.device, node.inode};
  auto at = std::lower_bound(
      by_key_.begin(), by_key_.end(), key,
      [&](uint32_t file, const auto& k) { return files_.keys[file] < k; });
  for (; at != by_key_.end() && files_.keys[*at] == key; ++at) {
    used_[*at] = true;
  }
}

void Orphans::CannotLookFor(const BoardRecord& area, const std::string& why) {
  Say("no file is named: the listing of the area " +
      BoardText(AreaPath(area).view()) + " cannot be looked for: " + why + ".");
  std::exit(kNotRead);
}

void Orphans::MarkListing(const BoardRecord& area) {
  const ListingLocation where = LocateListing(area, listing_dir_);
  // A list name that would lead into another directory names no listing.
  if (!where.plain) return;
  // A drive this run cannot reach may be where the board system finds the
  // data directory: nothing is named then.
  const std::string unreachable = DriveUnreachable(where.drive);
  if (!unreachable.empty()) CannotLookFor(area, unreachable);
  NodeKey key;
  const IoStatus status = FindListing(where, &key);
  if (status.ok()) {
    MarkKey(key);
    return;
  }
  // Nothing there: no file of the data directory.
  if (status.absent()) return;
  CannotLookFor(area, FailureText(status, where.drive));
}

int Orphans::List() {
  // Without the drives its file maps, no listing on them can be told.
  std::string file, meaning;
  if (DriveConfigurationUnread(&file, &meaning)) {
    Say("no file is named: DOSDRIVE_CONF " + CaretText(file) +
        " cannot be read: " + meaning + ".");
    return kNotRead;
  }
  LockShared(data_dir_, board_name_);
  board_passes_.Open(true);
  FindCandidates();
  board_passes_.Pass([&](int64_t, std::span<const uint8_t> bytes) {
    MarkListing(RecordOf<BoardRecord>(bytes));
  });
  const std::string piece = PieceWarning(board_.piece(), kBoardPieceFollows);
  if (!piece.empty()) Warn(board_name_ + ": " + piece);

  // The files no area uses, by their names' bytes: the order of their
  // paths, which all start with the directory's.
  std::vector<uint32_t> orphans;
  for (uint32_t k = 0; k < files_.size(); ++k) {
    if (!used_[k]) orphans.push_back(k);
  }
  std::sort(orphans.begin(), orphans.end(), [&](uint32_t a, uint32_t b) {
    return files_.name(a) < files_.name(b);
  });
  const std::string dir = AddSlash(absolute_);
  std::string path;
  for (uint32_t k : orphans) {
    path.assign(dir).append(files_.name(k));
    // A line of the list is a whole name, ended by the line's end.
    if (HoldsControlChar(path)) {
      Warn(CaretText(path) + ": left out, its name holds a control character");
      continue;
    }
    out_.Put(path + "\n");
  }
  out_.Flush();
  return kShown;
}

}  // namespace

int ListOrphans(const std::string& data_dir) {
  return Orphans(data_dir).List();
}

}  // namespace dosrt
