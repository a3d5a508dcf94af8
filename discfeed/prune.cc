#include "discfeed/prune.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "runtime/console.h"
#include "runtime/run.h"
#include "text/dos_names.h"
#include "text/io_status.h"
#include "text/text_helpers.h"

namespace dosrt {
namespace {

// "Cannot prune <listing>: <why>." for a listing that stays as it was; the
// run then ends with status 1.
void CannotPrune(const ShortString& listing_name, std::string_view why) {
  WriteLine("Cannot prune " + listing_name + ": " + ShortString(why) + ".");
  NoteNotDone();
}

// Writes `header` and `entries` to a new file beside the listing under the
// run's own name ("FILES1.DIR.<pid>.tmp", as every output of a run is
// made), which then takes its place whole (its owner and permissions the
// listing's); any failure leaves the listing as it was and is the result.
IoStatus RewriteListing(const ListingLocation& listing,
                        const ListingRecord& header,
                        const std::vector<uint8_t>& entries) {
  const ShortString& listing_name = listing.name;
  host::File file;
  IoStatus status =
      host::CreateOwnReplacement(listing_name.view(), &file, listing.from);
  if (!status.ok()) return status;
  size_t put = 0;
  status = host::WriteAt(file, 0, header.data(), header.size(), &put);
  if (status.ok() && put != header.size()) status = {kDiskWriteError};
  if (status.ok() && !entries.empty()) {
    status = host::WriteAt(file, kListingRecordSize, entries.data(),
                           entries.size(), &put);
    if (status.ok() && put != entries.size()) status = {kDiskWriteError};
  }
  IoStatus directory_written;
  if (status.ok()) status = host::CommitReplacement(file, &directory_written);
  // Whatever removing the new file or closing it gives, the failure before
  // is what counts.
  if (!status.ok()) IgnoreStatus(host::DiscardReplacement(file));
  IgnoreStatus(host::CloseFile(&file));
  if (status.ok() && !directory_written.ok()) {
    WriteLine(ShortString(
        InPlaceLine(listing_name.view(), directory_written.code())));
  }
  return status;
}

}  // namespace

int64_t PruneListing(RecordFile* listing_file, const ListingLocation& listing,
                     const ShortString& dir) {
  const ShortString& listing_name = listing.name;
  int64_t count = listing_file->RecordCount();
  if (count < 2) return 0;
  ListingRecord header;
  ListingRecord record;
  listing_file->Seek(0);
  listing_file->Read(header);
  std::vector<uint8_t> kept;
  std::vector<ShortString> removed;
  for (int64_t k = 1; k < count; ++k) {
    PollSignals();
    listing_file->Read(record);
    const ShortString name = EntryFileName(record);
    IoStatus looked{kFileNotFound};
    if (!HasWildcard(name.view())) {
      host::FoundFile found;
      looked = host::FindFirst(dir + name, &found);
    }
    if (looked.absent()) {
      removed.push_back(name);
      continue;
    }
    if (!looked.ok()) {
      // The entry stays, and the run ends with status 1.
      NoteNotDone();
      WriteLine(
          ShortString(CannotReadLine((dir + name).view(), looked.code())));
    }
    kept.insert(kept.end(), record.begin(), record.end());
  }
  if (removed.empty()) return 0;
  bool own = false;
  IoStatus status =
      host::IsFileOfItsOwn(listing_name.view(), &own, listing.from);
  if (status.ok() && !own) {
    CannotPrune(listing_name, "not an ordinary file of its own");
    return 0;
  }
  listing_file->Close();
  // More entries than the header can count: the most it can, as the
  // count stored at an area's end is.
  const auto kept_entries =
      static_cast<int64_t>(kept.size() / kListingRecordSize);
  SetEntryCount(header,
                static_cast<uint16_t>(std::min(kept_entries, kListingFull)));
  if (status.ok()) status = RewriteListing(listing, header, kept);
  if (!status.ok()) {
    CannotPrune(listing_name, MeaningWithNumber(status.code()));
    return 0;
  }
  // A name read from the listing acts on no screen: its control bytes are
  // shown as ^X.
  for (const ShortString& name : removed) {
    WriteLine("    Removed " + CaretControls(name));
  }
  return static_cast<int64_t>(removed.size());
}

}  // namespace dosrt
