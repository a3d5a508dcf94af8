#include "boardview/orphans.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/board_record.h"
#include "boardview/output.h"
#include "boardview/records.h"
#include "host/host.h"
#include "text/dos_names.h"
#include "text/io_status.h"

namespace dosrt {
namespace {

// The names of listing files end so, in any case.
constexpr char kListingSuffix[] = ".DIR";
// How long a run that waits for the lock sleeps between its tries.
constexpr auto kLockWait = std::chrono::milliseconds(20);

bool IsControl(char c) { return IsControlByte(static_cast<uint8_t>(c)); }

// A host name as a warning shows it: its control bytes as ^X, DEL as ^?.
std::string Visible(std::string_view name) {
  std::string shown;
  for (char c : name) {
    if (IsControl(c)) {
      AppendCaret(static_cast<uint8_t>(c), &shown);
    } else {
      shown += c;
    }
  }
  return shown;
}

// Compares `name` in upper case with `upper`, as NameBefore orders names
// first: below 0, 0 or above 0.
int CompareUpper(std::string_view name, std::string_view upper) {
  const size_t n = std::min(name.size(), upper.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t a = UpCase(static_cast<uint8_t>(name[i]));
    const uint8_t b = static_cast<uint8_t>(upper[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return name.size() == upper.size() ? 0 : name.size() < upper.size() ? -1 : 1;
}

class Orphans {
 public:
  explicit Orphans(const std::string& data_dir)
      : data_dir_(data_dir),
        dos_dir_(IsDosName(data_dir)),
        board_name_(BoardFileIn(data_dir)) {}
  // Writes the list; returns its exit status.
  int List();

 private:
  // Takes the shared lock on the data directory, waiting while another run
  // holds the exclusive one; a lock that cannot be taken is said, and the
  // run goes on without (a directory that is not there is left to the
  // board's open).
  void Lock();
  // The data directory's listing files, sorted by their identities.
  void FindCandidates();
  // Marks as used the file of the data directory that area `k`'s listing
  // is, if any.
  void MarkListing(int64_t k, const BoardRecord& area);
  // The disc area's listing `name` in a host data directory, found as
  // opening it finds it: the name as spelt, else the first of those equal
  // to it in any case.
  void MarkByName(const std::string& name);
  void MarkKey(const NodeKey& key);
  void Warn(const std::string& text) { Say("Warning: " + text); }

  const std::string data_dir_;  // as named
  const bool dos_dir_;          // a DOS name, else a host path
  const std::string board_name_;
  Output out_;
  DriveMapNotice notice_;
  RecordReader board_{&notice_};
  // The board, read in one pass.
  RecordPasses board_passes_{&board_, kBoardRecordSize, board_name_, &out_};
  std::string absolute_;  // the data directory's absolute host path
  // The data directory's listing files, and which of them an area uses.
  host::HostDirectoryFiles files_;
  std::vector<bool> used_;
  // The files' numbers in the order of their identities, and for a host
  // data directory in NameBefore order.
  std::vector<uint32_t> by_key_;
  std::vector<uint32_t> by_name_;
};

void Orphans::Lock() {
  bool said = false;
  for (;;) {
    bool taken = false;
    const IoStatus status = host::TryLockBoard(board_name_, false, &taken,
                                               host::NameFrom::kArgument);
    if (!status.ok()) {
      if (!status.absent() && status.code() != kDriveNotReady) {
        Say("Cannot lock " + data_dir_ + ": " + ErrorMeaning(status.code()) +
            "; going on without.");
      }
      return;
    }
    if (taken) return;
    if (!said) {
      Say("Waiting for another run to finish with " + board_name_ + "...");
      said = true;
    }
    std::this_thread::sleep_for(kLockWait);
  }
}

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
  if (dos_dir_) return;
  by_name_ = by_key_;
  std::sort(by_name_.begin(), by_name_.end(), [&](uint32_t a, uint32_t b) {
    return NameBefore(files_.name(a), files_.name(b));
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

void Orphans::MarkByName(const std::string& name) {
  const std::string upper = UpperName(name);
  // NameBefore orders by the upper-case name, then by the name's bytes.
  auto first = std::lower_bound(by_name_.begin(), by_name_.end(), upper,
                                [&](uint32_t at, const std::string& u) {
                                  return CompareUpper(files_.name(at), u) < 0;
                                });
  auto last = std::upper_bound(first, by_name_.end(), upper,
                               [&](const std::string& u, uint32_t at) {
                                 return CompareUpper(files_.name(at), u) > 0;
                               });
  if (first == last) return;
  auto exact = std::lower_bound(
      first, last, name,
      [&](uint32_t at, const std::string& n) { return files_.name(at) < n; });
  const uint32_t chosen =
      exact != last && files_.name(*exact) == name ? *exact : *first;
  const host::HostDirectoryFiles::Key& key = files_.keys[chosen];
  MarkKey(NodeKey{key.device, key.inode, 0});
}

void Orphans::MarkListing(int64_t k, const BoardRecord& area) {
  const ListingPlace place = ListingPlaceOf(area, data_dir_);
  // A list name that would lead into another directory names no listing.
  if (!place.plain) return;
  if (place.any_case) {
    MarkByName(place.dos_part);
    return;
  }
  notice_.BeforeDosName();
  NodeKey key;
  const IoStatus status = host::FindIdentity(place.name, &key);
  if (status.ok()) {
    MarkKey(key);
    return;
  }
  // Nothing there, or on a drive that is not ready: no file of the data
  // directory, which is there.
  if (status.absent() || status.code() == kDriveNotReady) return;
  NotRead(&out_, place.name,
          ErrorText(status.code()) + "; the listing of area " +
              std::to_string(k) + " cannot be told from the files of " +
              data_dir_ + ", so none is listed");
}

int Orphans::List() {
  if (dos_dir_) notice_.BeforeDosName();
  Lock();
  board_passes_.Open(true);
  FindCandidates();
  board_passes_.Pass([&](int64_t k, std::span<const uint8_t> bytes) {
    MarkListing(k, RecordOf<BoardRecord>(bytes));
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
    if (std::any_of(path.begin(), path.end(), IsControl)) {
      Warn(Visible(path) + ": left out, its name holds a control character");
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
