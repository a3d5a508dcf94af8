// discfeed: fills the board's listing files from the disc. It walks every
// area of the board file in the data directory, makes sure the area's
// listing exists, and for each area on the disc drive reads the disc's own
// file list in the area's directory and adds an entry for every listed file
// found there and not yet in the listing; then it sets the listing's count.

#include <cstdint>
#include <string>

#include "board/board_lock.h"
#include "board/board_record.h"
#include "board/calendar.h"
#include "board/listing_record.h"
#include "discfeed/list_line.h"
#include "host/drive_line.h"
#include "host/host.h"
#include "runtime/arguments.h"
#include "runtime/console.h"
#include "runtime/record_file.h"
#include "runtime/run.h"
#include "runtime/text_file.h"
#include "text/name_set.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {
using ::discfeed::DescriptionColumn;
using ::discfeed::IsSkippedLine;
using ::discfeed::LineDescription;
using ::discfeed::LookupName;
using ::discfeed::PadFileName;
using ::discfeed::SizeInBlocks;
using host::NameFrom;

namespace {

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
// The areas on the disc drive, and how many of their lists were there.
int disc_areas = 0;
int lists_found = 0;
// The run's totals: entries added, and listed files not found on the disc.
int64_t entries_added = 0;
int64_t files_not_found = 0;
// The FileNames (upper case) in the current area's listing.
NameSet listed_names;
// The text of an entry's line on the screen, made anew for each.
std::string added_line;
// The date's text as the entries hold it, made again only when the day's
// text changes.
ShortString date_text;
ShortString entry_date;

// "Cannot read <name>: <meaning> (error NNN)." for a file that is there but
// cannot be read; the run then ends with status 1.
ShortString CannotRead(const ShortString& name, IoStatus status) {
  NoteNotDone();
  return ShortString(CannotReadLine(name.view(), status.code()));
}

// Where the area's listing name comes from: a disc area's listing is in the
// data directory that the command line gave; any other's in the area's own
// directory, a name from the board.
NameFrom ListingFrom() {
  return IsDiscMark(ListName(board)) ? NameFrom::kArgument : NameFrom::kFile;
}

// Opens the area's listing; a missing one is created with its all-zero
// header. Any other failure to open it ends the run with its report, and
// so does a list name that names no listing (path not found).
void OpenListing(const ShortString& listing_name) {
  if (!ListNameIsPlain(board)) {
    StopOnFailure(IoStatus{kPathNotFound}, listing_name.view(), ListingFrom());
  }
  const NameFrom from = ListingFrom();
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
  listing_file.Seek(1);
  for (int64_t k = 1; k < count; ++k) {
    PollSignals();
    listing_file.Read(record);
    listed_names.Insert(UpperString(FileName(record)).view());
  }
}

// Adds an entry for each file of the area's disc list found in its
// directory whose padded name the listing does not hold yet. A list that is
// there but cannot be read is said so; a missing one is silent. So is a
// listed file that is not there; a look-up that fails otherwise is said.
void ImportList() {
  ShortString dir = AddBackslash(AreaPath(board));
  const ShortString list_name = dir + list_file_name;
  WriteLine("Opening " + list_name);
  ++disc_areas;
  IoStatus opened = list_file.TryOpen(list_name);
  if (!opened.absent()) ++lists_found;
  if (!opened.ok()) {
    if (!opened.absent()) WriteLine(CannotRead(list_name, opened));
    return;
  }
  GoPastListedEntries();
  while (!list_file.Eof()) {
    PollSignals();
    ShortString line = list_file.ReadLine();
    if (IsSkippedLine(line)) continue;
    ShortString name = LookupName(line);
    ShortString file_name = PadFileName(name);
    const ShortString key = UpperString(file_name);
    if (listed_names.Contains(key.view())) continue;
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
    const ShortString today = TodayString();
    if (today.view() != date_text.view()) {
      date_text = today;
      entry_date = ReslashDate(date_text);
    }

    // The fill leaves the word at 92 and the byte at 146 zero.
    record.fill(0);
    SetFileName(record, file_name);
    SetDescription(record, LineDescription(line, description_column));
    SetSizeBlocks(record, SizeInBlocks(found.size));
    SetAddedBy(record, added_by);
    SetAddedDate(record, entry_date);
    SetAddedDay(record, today_day);
    listing_file.Write(record);
    ++entries_added;
    listed_names.Insert(key.view());
    // The line shows once the entry is in the listing.
    added_line.assign("    Added ");
    added_line.append(RemoveSpaces(FileName(record)).view());
    added_line.append("\r\n");
    listing_file.Announce(added_line);
  }
  list_file.Close();
}

// Reopens the listing and stores the number of records after record 0 in
// its header, keeping the header's other bytes (a header that holds that
// number already is not written again); a listing without a whole record
// gets an all-zero header.
void StoreEntryCount(const ShortString& listing_name) {
  listing_file.OpenExisting(listing_name, kListingRecordSize, ListingFrom());
  int64_t count = listing_file.RecordCount();
  if (count == 0) {
    record.fill(0);
  } else {
    listing_file.Read(record);
  }
  const uint16_t entries = static_cast<uint16_t>(count == 0 ? 0 : count - 1);
  // A header that holds its count already is left as it is.
  if (count == 0 || EntryCount(record) != entries) {
    SetEntryCount(record, entries);
    listing_file.Seek(0);
    listing_file.Write(record);
  }
  listing_file.Close();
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
  if (!HelpAsked()) NoteNotDone();
  EndRun();
}

// The run, from its start to its end.
[[noreturn]] void RunDiscfeed(int argc, char** argv) {
  StartRun(argc, argv, {DOSTOOLS_PROGRAM_NAME, DOSTOOLS_PROGRAM_MODULE});
  if (VersionAsked()) ShowVersion();
  ClearScreen();
  if (ParamCount() < 6 || HelpAsked()) ShowUsage();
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
  // A disc drive that is not there is said once, where the run starts; the
  // walk goes on and finds no lists on it.
  const std::string drive_problem =
      DriveProblemLine(static_cast<char>(disc_letter));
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
    ShortString listing_name = ListingFileName(board, data_dir);
    WriteLine(list_name + ".dir     ");
    WriteLine((IsDiscMark(list_name) ? "CDROM Dir " : "HD Dir ") +
              listing_name + "   ");
    OpenListing(listing_name);
    if (AreaOnDrive(AreaPath(board), disc_letter)) ImportList();
    StoreEntryCount(listing_name);
  }

  board_file.Close();
  ShowTotals();
  if (disc_areas > 0 && lists_found == 0) {
    WriteLine("No " + UpperString(list_file_name) + " was found in " +
              (disc_areas == 1
                   ? ShortString("the 1 area")
                   : "any of the " + NumberToText(disc_areas) + " areas") +
              " on drive " + CharToString(disc_letter) + ":.");
    NoteNotDone();
  }
  WriteLine();
  WriteLine("Done.");
  WriteLine();
  EndRun();
}

}  // namespace
}  // namespace dosrt

int main(int argc, char** argv) { dosrt::RunDiscfeed(argc, argv); }
