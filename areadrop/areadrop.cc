// areadrop: writes into the current directory a new board file "fboards.dat"
// holding every area of the board file in the given data directory except
// those on the given drive (or, with --area PATH, those whose path is PATH),
// each kept record byte for byte and in its order, then lists the new file's
// areas. The sysop copies the new file back. It refuses to run when the
// current directory's "fboards.dat" is the very file it reads, however that
// file is reached, since creating it would empty it.
// The new file is written whole or not at all: built beside the output
// under the run's own name and renamed over it once complete.

#include "board/board_file.h"
#include "board/board_lock.h"
#include "board/board_record.h"
#include "host/host.h"
#include "runtime/arguments.h"
#include "runtime/console.h"
#include "runtime/options.h"
#include "runtime/record_file.h"
#include "runtime/run.h"
#include "text/dos_names.h"
#include "text/io_status.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {
using host::NameFrom;

namespace {

RecordFile source_file;  // the board file in the data directory
RecordFile new_file;     // the new board file in the current directory
BoardRecord board;
ShortString board_dir;
ShortString drop_drive;  // the drive argument in upper case
// With --area: the path of the area to drop, as AreaPathKey gives it.
ShortString drop_path;
int dropped = 0;  // the records left out of the new file

constexpr OptionSpec kOptions[] = {
    {"--area", "PATH",
     "drop only the areas whose path is PATH, with no drive argument"},
};
ToolOptions options(kOptions);

// The drive as the Checking lines show it: the argument in upper case, or
// the letter alone for one that begins with a letter and a colon ("d:\"
// shows as "D"), which the line's own colon follows.
ShortString ShownDrive(const ShortString& drive) {
  if (IsDriveLetter(static_cast<char>(drive.At(1))) && drive.At(2) == ':') {
    return Copy(drive, 1, 1);
  }
  return drive;
}

// True when the record is one that the run drops.
bool Dropped(const BoardRecord& record) {
  const ShortString area_path = AreaPath(record);
  if (drop_path.empty()) return AreaOnDrive(area_path, drop_drive.At(1));
  return !area_path.empty() && AreaPathKey(area_path) == drop_path;
}

// The usage screen; after --help, with a line for each option.
[[noreturn]] void ShowUsage(bool help) {
  WriteLine(
      "AREADROP.EXE - Removes All files on a specified drive on your "
      "FBOARDS.DAT");
  WriteLine();
  WriteLine(
      "NOTE: YOU MUST RUN THIS PROGRAM FROM A DIRECTORY OTHER THAN THE ONE "
      "THAT");
  WriteLine("      YOUR FBOARDS.DAT IS IN!");
  WriteLine();
  WriteLine("Usage");
  WriteLine();
  WriteLine(
      "    Areadrop <path to Mboards.dat> <Drive letter of delete areas of>");
  WriteLine();
  if (help) {
    options.WriteHelpLines();
    WriteLine();
  } else {
    NoteNotDone();
  }
  EndRun();
}

// Ends the run when FBOARDS.DAT in the current directory, the output, is
// the board `source_name` being read. The guard knows or refuses: a
// look-up that fails (not "not there") ends the run before anything is
// created.
void RefuseTheBoardItself(const ShortString& source_name) {
  bool same = false;
  const IoStatus looked =
      host::SameFile(source_name, kBoardFileName, &same, NameFrom::kArgument);
  if (!looked.ok()) {
    EndWithMessage("Cannot tell whether FBOARDS.DAT here is the board: " +
                   ShortString(ErrorMeaning(looked.code())) + ".");
  }
  if (same) {
    EndWithMessage(
        "FBOARDS.DAT in the current directory is the one being read; run "
        "AREADROP from another directory.");
  }
}

// Shows the areas of the new board. The list is read from the run's own
// new file before it takes the output's place: it shows what this run
// wrote.
void ShowNewBoard() {
  new_file.Seek(0);
  while (!new_file.Eof()) {
    new_file.Read(board);
    WriteLine(AreaName(board) + " in " + AreaPath(board));
  }
}

// The options and the arguments: the data directory, and the drive whose
// areas go, or with --area (then the data directory is the only argument)
// the area's path; a wrong command line ends the run with the usage.
// Returns whether --area is given.
bool TakeCommandLine() {
  ShortString unknown;
  if (!options.Take(&unknown)) {
    ToolOptions::WriteUnknown(unknown);
    ShowUsage(false);
  }
  if (options.help()) ShowUsage(true);
  const bool one_area = options.Given("--area");
  if (ParamCount() < (one_area ? 1 : 2)) ShowUsage(false);
  NoteDataDirectoryArgument(ParamStr(1));
  board_dir = AddBackslash(ParamStr(1));
  if (one_area) {
    drop_path = AreaPathKey(options.Value("--area"));
  } else {
    drop_drive = UpperString(ParamStr(2));
  }
  return one_area;
}

// Copies the board's areas to the new file but those that go, saying
// each. A copy equal to the board is no success: a run that drops none
// says so and ends with status 1.
void DropAreas(bool one_area) {
  const ShortString dropping =
      one_area ? drop_path : "drive " + ShownDrive(drop_drive) + ":";
  while (!source_file.Eof()) {
    source_file.Read(board);
    Write("Checking " + AreaPath(board) + " for " + dropping);
    if (Dropped(board)) {
      ++dropped;
      WriteLine(" - Removing..");
    } else {
      new_file.Write(board);
      WriteLine();
    }
  }
  if (dropped == 0) {
    WriteLine(one_area ? "No area of the board has the path " + drop_path + "."
                       : "No area of the board is on drive " +
                             Copy(drop_drive, 1, 1) + ":.");
    NoteNotDone();
  }
}

// The run, from its start to its end.
[[noreturn]] void RunAreadrop(int argc, char** argv) {
  StartRun(argc, argv, {DOSTOOLS_PROGRAM_NAME, DOSTOOLS_PROGRAM_MODULE});
  if (VersionAsked()) ShowVersion();
  ClearScreen();
  if (HelpAsked()) ShowUsage(true);
  const bool one_area = TakeCommandLine();
  WriteLine("Updating " + board_dir + "FBOARDS.DAT.");
  LockBoard(board_dir, false);

  // The board is only read; a board that is there but cannot be read ends
  // the run with its report.
  const ShortString source_name = board_dir + kBoardFileName;
  OpenBoardFile(&source_file, board_dir, BoardAccess::kRead);
  RefuseTheBoardItself(source_name);
  // The new file is made under the run's own name beside the output and
  // takes its place only once it is whole: a run that fails or is cut off
  // leaves the output as it was, and one that is no ordinary file (a
  // device, a FIFO) is not replaced.
  StopOnFailure(
      new_file.TryCreateReplacement(kBoardFileName, ShortString(),
                                    kBoardRecordSize, NameFrom::kArgument),
      kBoardFileName);

  DropAreas(one_area);

  source_file.Close();
  WriteLine();
  WriteLine("New FBOARDS.DAT contains : ");
  ShowNewBoard();
  const IoStatus directory_written = new_file.CommitReplacement();
  if (!directory_written.ok()) {
    WriteLine(
        ShortString(InPlaceLine(kBoardFileName, directory_written.code())));
  }
  WriteLine();
  WriteLine("Done. Now you must copy FBOARDS.DAT to " + board_dir);
  WriteLine();
  EndRun();
}

}  // namespace
}  // namespace dosrt

int main(int argc, char** argv) { dosrt::RunAreadrop(argc, argv); }
