// discfeed: fills the board's listing files from the disc. It walks every
// area of the board file in the data directory, makes sure the area's
// listing exists, and for each area on the disc drive reads the disc's own
// file list in the area's directory and adds an entry for every listed file
// found there and not yet in the listing; then it sets the listing's count.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_description.h"
#include "board/board_lock.h"
#include "board/board_record.h"
#include "board/calendar.h"
#include "board/listing_record.h"
#include "discfeed/continued_line.h"
#include "discfeed/file_date.h"
#include "discfeed/list_line.h"
#include "host/drive_line.h"
#include "host/host.h"
#include "runtime/arguments.h"
#include "runtime/console.h"
#include "runtime/options.h"
#include "runtime/record_file.h"
#include "runtime/run.h"
#include "runtime/text_file.h"
#include "text/dos_names.h"
#include "text/name_set.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {
using ::discfeed::DescriptionColumn;
using ::discfeed::IsContinuedLine;
using ::discfeed::IsSkippedLine;
using ::discfeed::JoinContinuedLine;
using ::discfeed::LineDescription;
using ::discfeed::LookupName;
using ::discfeed::PadFileName;
using ::discfeed::SizeInBlocks;
using host::NameFrom;

namespace {

// The options, given before the six arguments.
constexpr std::string_view kJoinLines = "--join-lines";
constexpr std::string_view kFileDates = "--file-dates";
constexpr std::string_view kUnlisted = "--unlisted";
constexpr std::string_view kPrune = "--prune";
constexpr std::string_view kDiz = "--diz";
constexpr std::array<OptionSpec, 5> kOptions = {{
    {kJoinLines, "", "add a description's continued lines, led by blanks"},
    {kFileDates, "", "date each entry with its file's own date"},
    {kUnlisted, "", "add the files of an area that its list leaves out"},
    {kPrune, "", "take out the entries whose file is not on the disc"},
    {kDiz, "", "take an empty description from the FILE_ID.DIZ of an archive"},
}};
ToolOptions options(kOptions);
bool help_asked = false;  // --help, or -h as the one argument
bool join_lines = false;
bool file_dates = false;
bool unlisted = false;
bool prune = false;
bool diz = false;

// Settings, taken once from the command line and the date.
ShortString list_file_name;  // the disc's list in each directory
ShortString sysop_first_name;
ShortString sysop_last_name;
ShortString added_by;  // the first name, a blank, the last name
ShortString disc_drive;
uint8_t disc_letter = 0;
ShortString data_dir;
int description_column = 0;  // 0: found from each line
int16_t today_day = 0;

RecordFile board_file;
RecordFile listing_file;
TextFile list_file;
BoardRecord board;
// The working record: each new entry, each entry read back, the header.
ListingRecord record;
// The areas on the disc drive, how many of their lists were there, and
// how many of their directories the disc does not hold.
int disc_areas = 0;
int lists_found = 0;
int areas_not_on_disc = 0;
// What the run's second line said of a disc drive that is not mapped or
// not ready; empty for a ready drive.
std::string drive_problem;
// The run's totals: entries added, and listed files not found on the disc.
int64_t entries_added = 0;
int64_t files_not_found = 0;
// The FileNames (upper case) in the current area's listing, and how many
// entries it holds.
NameSet listed_names;
int64_t listing_entries = 0;
// The most entries a listing holds: its header counts them in a word.
constexpr int64_t kListingFull = 65535;
// The names (upper case, as the volume spells them) of the files that the
// current area's list lines found.
NameSet found_names;
// With --unlisted: the files left out for a name that is no 8.3 name.
int64_t files_left_out = 0;
// With --prune: the entries taken out of the listings.
int64_t entries_removed = 0;
// With --diz: the descriptions taken from archives, and the archives that
// could not be read.
int64_t descriptions_taken = 0;
int64_t archives_unreadable = 0;
// A line of the list read ahead of its turn, past an entry's continued
// lines.
ShortString ahead_line;
bool read_ahead = false;
// The text of an entry's line on the screen, made anew for each.
std::string added_line;
// The date's text as the entries hold it, made again only when the day's
// text changes.
ShortString date_text;
ShortString entry_date;
// The listing being filled, from its open until its count is stored
// (an empty name when none is).
ListingLocation filling;

// "Cannot read <name>: <meaning> (error NNN)." for a file that is there but
// cannot be read; the run then ends with status 1.
ShortString CannotRead(const ShortString& name, IoStatus status) {
  NoteNotDone();
  return ShortString(CannotReadLine(name.view(), status.code()));
}

// Opens the area's listing; a missing one is created with its all-zero
// header. Any other failure to open it ends the run with its report, and
// so does a list name that names no listing (path not found).
void OpenListing(const ListingLocation& listing) {
  const ShortString& listing_name = listing.name;
  if (!listing.plain) {
    StopOnFailure(IoStatus{kPathNotFound}, listing_name.view(), listing.from);
  }
  const NameFrom from = listing.from;
  IoStatus opened =
      listing_file.TryOpenExisting(listing_name, kListingRecordSize, from);
  if (opened.code() == kFileNotFound) {
    listing_file.Create(listing_name, kListingRecordSize, from);
    record.fill(0);
    listing_file.Write(record);
    return;
  }
  StopOnFailure(opened, listing_name.view(), from);
}

// Notes the names of the entries the listing holds and moves after its
// last whole record (to record 1 when it holds none), where new entries go.
void GoPastListedEntries() {
  listed_names.Clear();
  int64_t count = listing_file.RecordCount();
  listing_entries = count > 0 ? count - 1 : 0;
  listing_file.Seek(1);
  for (int64_t k = 1; k < count; ++k) {
    PollSignals();
    listing_file.Read(record);
    listed_names.Insert(UpperString(FileName(record)).view());
  }
}

// True, after its line, when the area's directory `dir` is not on the
// ready disc drive: the open of its list found no such path. On a drive
// that is not there every directory is missing, which the drive's line
// says once.
bool AreaNotOnDisc(const ShortString& dir, IoStatus list_opened) {
  if (list_opened.code() != kPathNotFound || !drive_problem.empty()) {
    return false;
  }
  WriteLine("    " + dir + " is not on the disc.");
  ++areas_not_on_disc;
  NoteNotDone();
  return true;
}

// True while the list has a line to give: one read ahead, or more of the
// file.
bool ListHasLine() { return read_ahead || !list_file.Eof(); }

// The AddedDate of the entry for the file `found` (its DOS name as the
// volume spells it): with --file-dates the file's own date when it is a
// real one, else the run's date as the entry is made.
ShortString EntryDate(const ShortString& found) {
  if (file_dates) {
    FileTime time;
    if (host::FindFileTime(found.view(), &time).ok()) {
      ShortString text = ::discfeed::FileDateText(time);
      if (!text.empty()) return text;
    }
  }
  return entry_date;
}

// Takes the date for the entry about to be made; its text is made again
// only when the day's text changes.
void TakeTodaysDate() {
  const ShortString today = TodayString();
  if (today.view() != date_text.view()) {
    date_text = today;
    entry_date = ReslashDate(date_text);
  }
}

// With --diz, the description of an entry that has none from its list:
// the one inside the file `found` of `dir` when it is an archive. A failed
// read of the drive is said, by the name `named` (as the list gives it),
// before the entry's line; it leaves the description empty. A signal noted
// meanwhile ends the run before any archive is read.
void TakeArchiveDescription(const ShortString& dir, const ShortString& named,
                            const host::FoundFile& found,
                            ShortString* description) {
  if (!diz || !description->empty() || NotedSignal() != 0 ||
      !IsArchiveName(found.name)) {
    return;
  }
  const ArchiveDescription read =
      ReadArchiveDescription((dir + ShortString(found.name)).view());
  switch (read.outcome) {
    case ArchiveOutcome::kTaken:
      *description = ShortString(read.text);
      ++descriptions_taken;
      break;
    case ArchiveOutcome::kUnreadable:
      ++archives_unreadable;
      break;
    case ArchiveOutcome::kReadFailed:
      listing_file.Announce(CannotRead(dir + named, read.status).str() +
                            "\r\n");
      break;
    case ArchiveOutcome::kNone:
      break;
  }
}

// Writes the entry `file_name` (padded) with `description` for the file
// `found` of the area's directory `dir`, and shows its line once it is in
// the listing.
void WriteEntry(const ShortString& file_name, const ShortString& description,
                const ShortString& dir, const host::FoundFile& found) {
  if (listing_entries >= kListingFull) {
    // Its count would wrap: the entry is said, not added, once.
    listed_names.Insert(UpperString(file_name).view());
    listing_file.Announce(("    Not added: " + RemoveSpaces(file_name) +
                           ": the listing is full (65,535 entries).\r\n")
                              .str());
    NoteNotDone();
    return;
  }
  // The fill leaves the word at 92 and the byte at 146 zero.
  record.fill(0);
  SetFileName(record, file_name);
  SetDescription(record, description);
  SetSizeBlocks(record, SizeInBlocks(found.size));
  SetAddedBy(record, added_by);
  SetAddedDate(record, EntryDate(dir + ShortString(found.name)));
  SetAddedDay(record, today_day);
  listing_file.Write(record);
  ++entries_added;
  ++listing_entries;
  listed_names.Insert(UpperString(file_name).view());
  // The line shows once the entry is in the listing.
  added_line.assign("    Added ");
  added_line.append(RemoveSpaces(FileName(record)).view());
  added_line.append("\r\n");
  listing_file.Announce(added_line);
}

// The list's next line: the one read ahead past an entry's continued
// lines, else the next in the file.
ShortString ReadListLine() {
  if (!read_ahead) return list_file.ReadLine();
  read_ahead = false;
  return ahead_line;
}

// With --join-lines, reads the lines that continue the entry of the line
// just read and joins their words to `*description`, until a line that
// continues nothing (kept for the next read) or a word that does not fit.
// A signal noted meanwhile ends the joining, so that the entry is written
// with what it has before the run ends.
void JoinContinuedLines(ShortString* description) {
  if (!join_lines) return;
  while (NotedSignal() == 0 && !list_file.Eof()) {
    ShortString line = list_file.ReadLine();
    if (!IsContinuedLine(line)) {
      ahead_line = line;
      read_ahead = true;
      return;
    }
    if (!JoinContinuedLine(line, description)) return;
  }
}

// The name, upper case, of the file of the area's directory `dir` that
// `dos_name` finds there; empty when it finds none there.
std::string NameInDirectory(const ShortString& dir,
                            const ShortString& dos_name) {
  host::FoundFile found;
  if (!host::FindFirst(dos_name.view(), &found).ok()) return {};
  bool same = false;
  const IoStatus told = host::SameFile((dir + ShortString(found.name)).view(),
                                       dos_name.view(), &same);
  // A file that cannot be told apart from it is taken to be it: left out
  // rather than added as an entry.
  if (told.ok() && !same) return {};
  return UpperName(found.name);
}

// With --unlisted, the file that a wildcard line the listing holds
// already finds is no file the list leaves out (a plain name's file is
// held by its name).
void NoteFoundByListedLine(const ShortString& dir, const ShortString& name) {
  if (!unlisted || !HasWildcard(name.view())) return;
  host::FoundFile found;
  if (host::FindFirst(dir + name, &found).ok()) {
    found_names.Insert(UpperName(found.name));
  }
}

// With --unlisted, adds an entry, with an empty description, for every
// ordinary file of the area's directory `dir` that no list line found and
// the listing does not hold, in DOS name order, by its name in upper
// case; not the list itself, nor the area's own listing. A name that is
// no 8.3 name is left out and counted.
void AddUnlisted(const ShortString& dir, const ShortString& listing_name) {
  if (!unlisted) return;
  std::vector<host::DirectoryEntry> entries;
  IoStatus listed = host::ListDirectory(dir.view(), &entries);
  if (!listed.ok()) {
    // After the lines of the entries the list added.
    listing_file.Announce(CannotRead(dir, listed).str() + "\r\n");
    return;
  }
  const std::string list = NameInDirectory(dir, dir + list_file_name);
  const std::string listing = NameInDirectory(dir, listing_name);
  for (const host::DirectoryEntry& entry : entries) {
    PollSignals();
    if (entry.is_directory) continue;
    const std::string upper = UpperName(entry.name);
    if (found_names.Contains(upper) || upper == list || upper == listing) {
      continue;
    }
    if (EntryKey83(upper).empty()) {
      ++files_left_out;
      continue;
    }
    const ShortString file_name = PadFileName(ShortString(upper));
    if (listed_names.Contains(UpperString(file_name).view())) continue;
    host::FoundFile found;
    IoStatus looked =
        host::FindFirst((dir + ShortString(entry.name)).view(), &found);
    if (!looked.ok()) {
      if (!looked.absent()) {
        listing_file.Announce(
            CannotRead(dir + ShortString(entry.name), looked).str() + "\r\n");
      }
      continue;
    }
    TakeTodaysDate();
    ShortString description;
    TakeArchiveDescription(dir, ShortString(entry.name), found, &description);
    WriteEntry(file_name, description, dir, found);
  }
}

// Adds an entry for each file of the area's disc list found in its
// directory whose padded name the listing does not hold yet. A list that is
// there but cannot be read is said so; a missing one is silent. So is a
// listed file that is not there; a look-up that fails otherwise is said.
// With --unlisted the files the list leaves out follow. True when the
// area's directory is on the ready disc drive, so that its listing may be
// pruned.
bool ImportList(const ShortString& listing_name) {
  ShortString dir = AddBackslash(AreaPath(board));
  const ShortString list_name = dir + list_file_name;
  WriteLine("Opening " + list_name);
  ++disc_areas;
  IoStatus opened = list_file.TryOpen(list_name);
  if (!opened.absent()) ++lists_found;
  if (AreaNotOnDisc(dir, opened)) return false;
  found_names.Clear();
  if (!opened.ok()) {
    if (!opened.absent()) {
      WriteLine(CannotRead(list_name, opened));
    } else if (drive_problem.empty() && unlisted) {
      GoPastListedEntries();
      AddUnlisted(dir, listing_name);
    }
    return drive_problem.empty();
  }
  GoPastListedEntries();
  read_ahead = false;
  while (ListHasLine()) {
    PollSignals();
    ShortString line = ReadListLine();
    if (IsSkippedLine(line)) continue;
    ShortString name = LookupName(line);
    ShortString file_name = PadFileName(name);
    const ShortString key = UpperString(file_name);
    if (listed_names.Contains(key.view())) {
      NoteFoundByListedLine(dir, name);
      continue;
    }
    // A name with a wildcard names no one file: it makes no entry.
    if (HasWildcard(name.view())) {
      ++files_not_found;
      continue;
    }
    host::FoundFile found;
    IoStatus looked = host::FindFirst(dir + name, &found);
    if (looked.absent()) {
      ++files_not_found;
      continue;
    }
    if (!looked.ok()) {
      listing_file.Announce(CannotRead(dir + name, looked).str() + "\r\n");
      continue;
    }
    TakeTodaysDate();
    ShortString description = LineDescription(line, description_column);
    JoinContinuedLines(&description);
    TakeArchiveDescription(dir, name, found, &description);

    if (unlisted) found_names.Insert(UpperName(found.name));
    WriteEntry(file_name, description, dir, found);
  }
  list_file.Close();
  AddUnlisted(dir, listing_name);
  return drive_problem.empty();
}

// An entry's name as a removed one is shown: its FileName without the
// blanks of the padded layout, and without a final '.' ("README").
ShortString ShownName(const ListingRecord& entry) {
  ShortString name = RemoveSpaces(FileName(entry));
  if (name.At(name.length()) == '.') name.Truncate(name.length() - 1);
  return name;
}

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

// With --prune, takes out of the area's listing the entries whose file is
// not in the area's directory `dir` (a wildcard name names none), by
// writing the listing anew with the rest, its header's other bytes kept,
// and says each. An entry whose look-up fails otherwise is kept and said.
void PruneListing(const ListingLocation& listing, const ShortString& dir) {
  const ShortString& listing_name = listing.name;
  int64_t count = listing_file.RecordCount();
  if (count < 2) return;
  ListingRecord header;
  listing_file.Seek(0);
  listing_file.Read(header);
  std::vector<uint8_t> kept;
  std::vector<ShortString> removed;
  for (int64_t k = 1; k < count; ++k) {
    PollSignals();
    listing_file.Read(record);
    const ShortString name = ShownName(record);
    IoStatus looked{kFileNotFound};
    if (!HasWildcard(name.view())) {
      host::FoundFile found;
      looked = host::FindFirst(dir + name, &found);
    }
    if (looked.absent()) {
      removed.push_back(name);
      continue;
    }
    if (!looked.ok()) WriteLine(CannotRead(dir + name, looked));
    kept.insert(kept.end(), record.begin(), record.end());
  }
  if (removed.empty()) return;
  bool own = false;
  IoStatus status =
      host::IsFileOfItsOwn(listing_name.view(), &own, listing.from);
  if (status.ok() && !own) {
    CannotPrune(listing_name, "not an ordinary file of its own");
    return;
  }
  listing_file.Close();
  SetEntryCount(header,
                static_cast<uint16_t>(kept.size() / kListingRecordSize));
  if (status.ok()) status = RewriteListing(listing, header, kept);
  if (!status.ok()) {
    CannotPrune(listing_name, ErrorMeaning(status.code()) + " (error " +
                                  ErrorNumberText(status.code()) + ")");
    return;
  }
  for (const ShortString& name : removed) WriteLine("    Removed " + name);
  entries_removed += static_cast<int64_t>(removed.size());
}

// Reopens the listing and stores the number of records after record 0 in
// its header, keeping the header's other bytes (a header that holds that
// number already is not written again); a listing without a whole record
// gets an all-zero header. A listing past what the header can count gets
// the most it can, never a count that wrapped.
void StoreEntryCount(const ListingLocation& listing) {
  listing_file.OpenExisting(listing.name, kListingRecordSize, listing.from);
  int64_t count = listing_file.RecordCount();
  if (count == 0) {
    record.fill(0);
  } else {
    listing_file.Read(record);
  }
  const auto entries =
      static_cast<uint16_t>(count == 0 ? 0 : std::min(count - 1, kListingFull));
  // A header that holds its count already is left as it is.
  if (count == 0 || EntryCount(record) != entries) {
    SetEntryCount(record, entries);
    listing_file.Seek(0);
    listing_file.Write(record);
  }
  listing_file.Close();
}

// A run that a signal stops stores the count of the listing it was
// filling: its entries are written already.
void StoreCountWhenStopped() {
  if (!filling.name.empty()) StoreEntryCount(filling);
}

// The run's totals: what it added to the areas on the disc drive, and how
// many listed files it did not find there.
void ShowTotals() {
  const ShortString drive = CharToString(disc_letter) + ":";
  if (disc_areas == 0) {
    WriteLine("No area of the board is on drive " + drive + ".");
    NoteNotDone();
    return;
  }
  WriteLine("Added " + Counted(entries_added, "entry", "entries") + " to the " +
            Counted(disc_areas, "area", "areas") + " on drive " + drive + "; " +
            Counted(files_not_found, "listed file was", "listed files were") +
            " not found.");
}

// "No SFFILES.BBS was found in any of the 3 areas on drive D:." when not one
// area on the disc drive had its list.
void ShowNoListFound() {
  if (lists_found > 0) return;
  WriteLine("No " + UpperString(list_file_name) + " was found in " +
            (disc_areas == 1
                 ? ShortString("the 1 area")
                 : "any of the " + NumberToText(disc_areas) + " areas") +
            " on drive " + CharToString(disc_letter) + ":.");
  NoteNotDone();
}

// "586 areas on drive D: are not on the disc." when some are.
void ShowAreasNotOnDisc() {
  if (areas_not_on_disc == 0) return;
  WriteLine(Counted(areas_not_on_disc, "area", "areas") + " on drive " +
            CharToString(disc_letter) + ": " +
            (areas_not_on_disc == 1 ? "is" : "are") + " not on the disc.");
}

// The last word on the lists: a disc drive that is not there is what
// kept them from being read, and its line says so again; else whether
// any list was found (with --unlisted no list is needed).
void ShowDriveOrNoList() {
  if (!drive_problem.empty()) {
    WriteLine(ShortString(drive_problem));
    return;
  }
  if (!unlisted) ShowNoListFound();
}

// With --prune: "Removed 3 entries whose file is not on the disc.".
void ShowEntriesRemoved() {
  if (!prune) return;
  WriteLine("Removed " + Counted(entries_removed, "entry", "entries") +
            " whose file is not on the disc.");
}

// With --diz: "Took 12 descriptions from archives; 1 archive could not be
// read.".
void ShowArchivesRead() {
  if (!diz) return;
  WriteLine(
      "Took " + Counted(descriptions_taken, "description", "descriptions") +
      " from archives; " + Counted(archives_unreadable, "archive", "archives") +
      " could not be read.");
}

// "3 files left out: not 8.3 names." when --unlisted left some out.
void ShowFilesLeftOut() {
  if (files_left_out == 0) return;
  WriteLine(Counted(files_left_out, "file", "files") +
            " left out: not 8.3 names.");
}

// The lines before the run's last, each when it applies, in this order,
// whatever options are given: the totals; the areas the disc does not
// hold; the counts the options give; then the word on the drive or the
// lists.
void ShowEndLines() {
  ShowTotals();
  if (disc_areas == 0) return;
  ShowAreasNotOnDisc();
  ShowEntriesRemoved();
  ShowArchivesRead();
  ShowFilesLeftOut();
  ShowDriveOrNoList();
}

[[noreturn]] void ShowUsage() {
  WriteLine("Usage: DISCFEED <1.> <2.> <3.> <4.> <5.> <6.>");
  WriteLine();
  WriteLine("1. Name of ASCII lists on CD i.e. SFFILES.BBS on BrimfulDisc.");
  WriteLine("2. Sysop's first name");
  WriteLine("3. Sysop's last name.");
  WriteLine("4. Drive letter of CD ROM drive - ie, D or E whatever");
  WriteLine("   just the letter, no \":\" )");
  WriteLine("5. Name of your Datafiles directory. (ex. C:\\BBS\\DFILES)");
  WriteLine(
      "6. Starting position (column) of description in file listed in #1");
  WriteLine();
  if (help_asked) {
    options.WriteHelpLines();
  } else {
    NoteNotDone();
  }
  EndRun();
}

// Takes the options off the command tail; one that names no option is
// said, then the usage screen ends the run.
void TakeOptions() {
  ShortString unknown;
  if (!options.Take(&unknown)) {
    ToolOptions::WriteUnknown(unknown);
    ShowUsage();
  }
  help_asked = options.help() || HelpAsked();
  join_lines = options.Given(kJoinLines);
  file_dates = options.Given(kFileDates);
  unlisted = options.Given(kUnlisted);
  prune = options.Given(kPrune);
  diz = options.Given(kDiz);
  if (diz || file_dates) host::KeepTimeZone();
}

// The run, from its start to its end.
[[noreturn]] void RunDiscfeed(int argc, char** argv) {
  StartRun(argc, argv, {DOSTOOLS_PROGRAM_NAME, DOSTOOLS_PROGRAM_MODULE});
  if (VersionAsked()) ShowVersion();
  ClearScreen();
  TakeOptions();
  if (ParamCount() < 6 || help_asked) ShowUsage();
  list_file_name = ParamStr(1);
  sysop_first_name = ParamStr(2);
  sysop_last_name = ParamStr(3);
  added_by = sysop_first_name + " " + sysop_last_name;
  disc_drive = UpperString(ParamStr(4));
  disc_letter = disc_drive.At(1);
  NoteDataDirectoryArgument(ParamStr(5));
  data_dir = AddBackslash(ParamStr(5));
  description_column = DescriptionColumn(ParamStr(6));
  today_day = TodayDay();

  WriteLine("Adding FILES to FILES.DIR.");
  SetStopEnd(StoreCountWhenStopped,
             "Stopped; run discfeed again to finish the listings.");
  // A disc drive that is not there is said once, where the run starts; the
  // walk goes on and finds no lists on it.
  drive_problem = DriveProblemLine(static_cast<char>(disc_letter));
  if (!drive_problem.empty()) {
    WriteLine(ShortString(drive_problem));
    NoteNotDone();
  }
  LockBoard(data_dir, true);
  // The board is only read.
  StopOnFailure(
      board_file.TryOpenForReading(data_dir + kBoardFileName, kBoardRecordSize,
                                   NameFrom::kArgument),
      (data_dir + kBoardFileName).view(), NameFrom::kArgument);

  while (!board_file.Eof()) {
    board_file.Read(board);
    ShortString list_name = ListName(board);
    const ListingLocation listing = LocateListing(board, data_dir);
    WriteLine(list_name + ".dir     ");
    WriteLine((IsDiscMark(list_name) ? "CDROM Dir " : "HD Dir ") +
              listing.name + "   ");
    OpenListing(listing);
    filling = listing;
    if (AreaOnDrive(AreaPath(board), disc_letter) && ImportList(listing.name) &&
        prune) {
      PruneListing(listing, AddBackslash(AreaPath(board)));
    }
    StoreEntryCount(listing);
    filling = ListingLocation();
  }

  board_file.Close();
  ShowEndLines();
  WriteLine();
  WriteLine("Done.");
  WriteLine();
  EndRun();
}

}  // namespace
}  // namespace dosrt

int main(int argc, char** argv) { dosrt::RunDiscfeed(argc, argv); }
