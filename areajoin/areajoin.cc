// areajoin: appends one disc area per line of AREAS.CD (in the current
// directory) to the board file in the given data directory. Each area is
// marked as a disc area whose listing is "@FILES" and a number that no disc
// area of the board and no listing file in the data directory uses yet. The
// board is never torn: the new one is built beside it (FBOARDS.$$$), written
// out to the disk and renamed over it; a run cut off by a hang-up or a kill
// leaves the old one. The board a run replaces is kept beside it as
// FBOARDS.BAK, for an undo; a run that adds no area replaces neither.

#include <string>
#include <string_view>
#include <vector>

#include "areajoin/list_numbers.h"
#include "board/board_file.h"
#include "board/board_lock.h"
#include "board/board_record.h"
#include "host/host.h"
#include "runtime/arguments.h"
#include "runtime/console.h"
#include "runtime/record_file.h"
#include "runtime/run.h"
#include "runtime/text_file.h"
#include "text/dos_names.h"
#include "text/name_set.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {
using ::areajoin::DiscListName;
using ::areajoin::ListNumbers;
using host::NameFrom;

namespace {

// Ctrl-C, the digit 3, "CD", a blank, Ctrl-C, the digit 5: the colour codes
// in front of every area name this tool makes.
const ShortString kNamePrefix("\0033CD \0035");

// The board's new form while it is built, under this name beside it.
const ShortString kNewBoardFileName = "FBOARDS.$$$";
// The board a run replaces, kept beside the new one for an undo.
const ShortString kBackupFileName = "FBOARDS.BAK";

RecordFile board_file;
RecordFile new_board_file;
TextFile areas_file;
BoardRecord board;
ShortString board_dir;
// The listing numbers in use by a disc area of the board, or by the lines
// added so far; a listing file in the data directory takes a number too,
// as each is looked for.
ListNumbers numbers_used;
int area_counter = 1;
int areas_added = 0;
// The board's area paths, upper case, each with its trailing backslash,
// and those of the lines added so far.
NameSet area_paths;

// The line's directory after its drive, backslashes made blanks.
ShortString AreaTitle(const ShortString& line) {
  ShortString title = Copy(line, 4, ShortString::kMaxLength);
  for (int i = 1; i <= title.length(); ++i) {
    if (title.At(i) == '\\') title.Set(i, ' ');
  }
  return title;
}

void NoteBoardArea(const BoardRecord& area) {
  area_paths.Insert(AreaPathKey(AreaPath(area)).view());
  const ShortString list_name = ListName(area);
  if (IsDiscMark(list_name)) {
    // The name as DOS finds its listing: blanks at its end are padding.
    numbers_used.MarkName(NewFileName(Copy(list_name, 2, 7).view()));
  }
}

// True when the data directory holds the listing file of `list_name`
// ("FILES12.DIR" in any case). A directory that cannot be read ends the
// run: a number is never used unchecked; one that is not there holds no
// listing.
bool ListingExists(const ShortString& list_name) {
  const ShortString listing = board_dir + Copy(list_name, 2, 7) + ".DIR";
  host::FoundFile found;
  const IoStatus status =
      host::FindFirst(listing.view(), &found, NameFrom::kArgument);
  if (status.absent()) return false;
  StopOnFailure(status, listing.view(), NameFrom::kArgument);
  return true;
}

// The next listing name that no disc area and no listing file uses; false
// when every one up to the last that fits is taken.
bool NextListName(ShortString* list_name) {
  do {
    if (!numbers_used.TakeNext(&area_counter)) return false;
    *list_name = DiscListName(area_counter);
  } while (ListingExists(*list_name));
  return true;
}

// An empty line, or one of blanks and tabs only: passed over without a word.
bool IsBlankLine(const ShortString& line) {
  return line.view().find_first_not_of(" \t") == std::string_view::npos;
}

bool StartsWithDrive(const ShortString& line) {
  return IsDriveLetter(static_cast<char>(line.At(1))) && line.At(2) == ':';
}

// "D:" alone is the drive's root; anything longer goes on with a separator
// ("D:GAMES" would be a directory of the drive's current one).
bool SeparatorAfterDrive(const ShortString& line) {
  return line.length() <= 2 || IsSeparator(static_cast<char>(line.At(3)));
}

// A line that adds nothing, after the records before it: the line and an
// empty one. `failed`: the line was not added as asked.
void Tell(RecordFile* target, const ShortString& text, bool failed) {
  target->Announce(text.str() + "\r\n\r\n");
  if (failed) NoteNotDone();
}

// Where the board this run replaced was kept: in the data directory by its
// DOS name, elsewhere (behind a link) by its host path.
ShortString BackupLine(const RecordFile& replaced) {
  const IoStatus kept = replaced.backup_status();
  if (!kept.ok()) {
    return "Cannot keep the board before this run: " +
           ShortString(ErrorMeaning(kept.code())) + ".";
  }
  const host::KeptBackup& backup = replaced.backup();
  return "The board before this run is kept as " +
         (backup.beside_name ? board_dir + ShortString(backup.name)
                             : ShortString(backup.host_path)) +
         ".";
}

[[noreturn]] void ShowUsage() {
  WriteLine(
      "AREAJOIN.EXE - Make a file of directory names to add and name it "
      "AREAS.CD");
  WriteLine();
  WriteLine("Usage");
  WriteLine();
  WriteLine("    AREAJOIN <path to Mboards.dat>");
  WriteLine();
  if (!HelpAsked()) NoteNotDone();
  EndRun();
}

// Copies the board's records to the new board made beside it, noting each
// area; returns where the new areas go: the new board, or, where no file
// can be made beside the old one, the end of the old one.
RecordFile* CopyBoard(const ShortString& board_name) {
  OpenBoardFile(&board_file, board_dir, BoardAccess::kReadWrite);
  // A board that is no ordinary file (a device, a FIFO) is neither
  // replaced nor written.
  RecordFile* target = &new_board_file;
  bool not_ordinary = false;
  const IoStatus made = new_board_file.TryCreateReplacement(
      board_name, kNewBoardFileName, kBoardRecordSize, NameFrom::kArgument,
      &not_ordinary);
  if (not_ordinary) StopOnFailure(made, board_name.view());
  if (!made.ok()) target = &board_file;
  new_board_file.KeepReplacedAs(kBackupFileName);
  while (!board_file.Eof()) {
    PollSignals();
    board_file.Read(board);
    NoteBoardArea(board);
    if (target == &new_board_file) new_board_file.Write(board);
  }
  new_board_file.BeginNewRecords();
  return target;
}

// The board record of a new disc area: its title, listing and path.
void MakeAreaRecord(const ShortString& line, const ShortString& list_name,
                    const ShortString& area_path) {
  board.fill(0);
  SetAreaName(board, kNamePrefix + AreaTitle(line));
  SetListName(board, list_name);
  SetAreaPath(board, area_path);
  SetSecondPath(board, "D:\\");
  board[kAreaFlagsOffset] |= kDiscAreaFlag;
  for (const FixedByte& fixed : kNewAreaBytes) {
    board[fixed.offset] = fixed.value;
  }
}

// Adds the area that a line of AREAS.CD names to `target`, or tells why
// it is not added.
void AddArea(const ShortString& line, RecordFile* target) {
  if (!StartsWithDrive(line)) {
    Tell(target, "Not added: " + line + " has no drive letter.", true);
    return;
  }
  if (HoldsControlChar(line.view())) {
    Tell(target,
         "Not added: " + CaretControls(line) + " holds a control character.",
         true);
    return;
  }
  if (!SeparatorAfterDrive(line)) {
    Tell(target, "Not added: " + line + " has no backslash after its drive.",
         true);
    return;
  }
  const ShortString area_path = AddBackslash(line);
  if (area_path.length() > kAreaPathField.capacity) {
    Tell(target, "Not added: " + area_path + " is longer than 30 characters.",
         true);
    return;
  }
  const ShortString path_key = AreaPathKey(area_path);
  if (area_paths.Contains(path_key.view())) {
    Tell(target, "Already an area of the board: " + area_path, false);
    return;
  }
  ShortString list_name;
  if (!NextListName(&list_name)) {
    Tell(target, "Not added: " + area_path + ": no listing name is free.",
         true);
    return;
  }
  MakeAreaRecord(line, list_name, area_path);
  target->Write(board);
  ++areas_added;
  area_paths.Insert(path_key.view());
  // The area's lines show once its record is in the board.
  target->Announce(("Area name: " + AreaName(board)).str() +
                   ("Filename : " + ListName(board)).str() + "\r\n" +
                   (" Path     : " + AreaPath(board)).str() + "\r\n\r\n");
}

// The run, from its start to its end.
[[noreturn]] void RunAreajoin(int argc, char** argv) {
  StartRun(argc, argv, {DOSTOOLS_PROGRAM_NAME, DOSTOOLS_PROGRAM_MODULE});
  if (VersionAsked()) ShowVersion();
  ClearScreen();
  if (ParamCount() < 1 || HelpAsked()) ShowUsage();
  area_counter = 1;
  NoteDataDirectoryArgument(ParamStr(1));
  board_dir = AddBackslash(ParamStr(1));
  WriteLine("Adding AREAS.CD to " + board_dir + "FBOARDS.DAT.");
  LockBoard(board_dir, true);

  const ShortString board_name = board_dir + kBoardFileName;
  // The new board is built beside the old one, which it replaces at the
  // end.
  RecordFile* target = CopyBoard(board_name);
  IoStatus opened = areas_file.TryOpen("areas.cd", NameFrom::kArgument);
  if (opened.absent()) {
    EndWithMessage(
        "AREAS.CD not found.... please make one if you plan to use this "
        "program.");
  }
  StopOnFailure(opened, "areas.cd");

  while (!areas_file.Eof()) {
    PollSignals();
    const ShortString line = areas_file.ReadLine();
    if (!IsBlankLine(line)) AddArea(line, target);
  }

  areas_file.Close();
  board_file.Close();
  std::string done = "Done.";
  if (target == &new_board_file && areas_added == 0) {
    // Nothing added: the board and the backup of the last run that changed
    // it stay as they are.
    new_board_file.Close();
  } else if (target == &new_board_file) {
    IoStatus directory_written = new_board_file.CommitReplacement();
    if (!directory_written.ok()) {
      WriteLine(ShortString(
          InPlaceLine(board_name.view(), directory_written.code())));
    }
    // With "Done." in one write: a signal shows both or neither.
    done = BackupLine(new_board_file).str() + "\r\n" + done;
  }
  WriteLine(done);
  WriteLine();
  EndRun();
}

}  // namespace
}  // namespace dosrt

int main(int argc, char** argv) { dosrt::RunAreajoin(argc, argv); }
