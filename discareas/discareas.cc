// discareas: writes the AREAS.CD that areajoin wants for a disc: one line
// per directory of the drive that holds the disc's list, as its DOS path
// without the trailing backslash ("D:\GAMES\ARCADE"; the root as "D:\"),
// lines ending CR LF, the directories in sorted order, each before the
// directories below it. A directory whose path would not fit an area's 30
// characters is left out and named on the screen. Given the board's data
// directory, it also leaves out the directories that are areas of the board
// already, so adding a disc again adds only what is new. Its lines go to
// standard output once the whole drive is walked; its messages go to the
// screen.

#include <string>
#include <unordered_set>
#include <vector>

#include "common/arguments.h"
#include "common/board_lock.h"
#include "common/board_record.h"
#include "common/console.h"
#include "common/dos_names.h"
#include "common/host.h"
#include "common/record_file.h"
#include "common/run.h"
#include "common/short_string.h"
#include "common/text_helpers.h"

namespace host = dosrt::host;
using dosrt::AddBackslash;
using dosrt::AreaPath;
using dosrt::BoardRecord;
using dosrt::ClearScreen;
using dosrt::EndRun;
using dosrt::EndWithMessage;
using dosrt::HelpAsked;
using dosrt::IoStatus;
using dosrt::kBoardFileName;
using dosrt::kBoardRecordSize;
using dosrt::LockBoard;
using dosrt::NumberToText;
using dosrt::ParamCount;
using dosrt::ParamStr;
using dosrt::RecordFile;
using dosrt::ShortString;
using dosrt::ShowVersion;
using dosrt::StartRun;
using dosrt::StopOnFailure;
using dosrt::UpperString;
using dosrt::VersionAsked;
using dosrt::WriteLine;

namespace {

// An area's path holds 30 characters, its trailing backslash included.
constexpr int kMaxAreaPath = 30;

// Settings from the command line.
ShortString drive;  // "D:"
ShortString list_name;
ShortString data_dir;  // empty when none was given

RecordFile board_file;
BoardRecord board;
// The board's area paths, upper case, each with its trailing backslash.
std::unordered_set<std::string> board_paths;

std::string lines;  // what goes to standard output
int listed = 0;
int too_long = 0;
int already_areas = 0;

void ReadBoardPaths() {
  const ShortString board_name = data_dir + kBoardFileName;
  LockBoard(data_dir, false);
  if (!board_file.TryOpenExisting(board_name, kBoardRecordSize).ok()) {
    EndWithMessage(data_dir + "FBOARDS.DAT not found....");
  }
  while (!board_file.Eof()) {
    board_file.Read(board);
    board_paths.insert(UpperString(AddBackslash(AreaPath(board))).str());
  }
  board_file.Close();
}

// Takes the directory `dir` (its DOS path with a trailing backslash) when
// it holds the list, then each directory below it in turn.
void Walk(const ShortString& dir) {
  std::vector<host::DirectoryEntry> entries;
  StopOnFailure(host::ListDirectory(dir.view(), &entries), dir.view());
  host::FoundFile found;
  IoStatus status = host::FindFirst((dir + list_name).view(), &found);
  if (!status.ok() && !status.absent()) {
    StopOnFailure(status, (dir + list_name).view());
  }
  if (status.ok()) {
    if (dir.length() > kMaxAreaPath) {
      WriteLine("Left out: " + dir + " is longer than 30 characters.");
      ++too_long;
    } else if (board_paths.count(UpperString(dir).str()) > 0) {
      ++already_areas;
    } else {
      // The root keeps its backslash: "D:" alone would be the drive's
      // current directory.
      const ShortString line =
          dir.length() == 3 ? dir : dosrt::Copy(dir, 1, dir.length() - 1);
      lines.append(line.view());
      lines += "\r\n";
      ++listed;
    }
  }
  for (const host::DirectoryEntry& entry : entries) {
    if (!entry.is_directory) continue;
    // A path past what the runtime keeps of a name cannot be an area.
    if (dir.length() + static_cast<int>(entry.name.size()) + 1 >=
        ShortString::kMaxLength) {
      continue;
    }
    Walk(dir + ShortString(dosrt::UpperName(entry.name)) + "\\");
  }
}

// "1 directory", "2 directories".
ShortString Directories(int n) {
  return NumberToText(n) + (n == 1 ? " directory" : " directories");
}

[[noreturn]] void ShowUsage() {
  WriteLine("DISCAREAS - Write the AREAS.CD of a disc for AREAJOIN");
  WriteLine();
  WriteLine("Usage");
  WriteLine();
  WriteLine("    DISCAREAS <drive> <list name> [<path to Mboards.dat>]");
  WriteLine();
  WriteLine("Writes to standard output one line per directory of the drive");
  WriteLine("that holds the list; with the board's data directory, leaves out");
  WriteLine("the directories that are areas of its FBOARDS.DAT already:");
  WriteLine();
  WriteLine("    DISCAREAS D SFFILES.BBS C:\\BBS\\DFILES > AREAS.CD");
  WriteLine();
  EndRun(0);
}

}  // namespace

int main(int argc, char** argv) {
  StartRun(argc, argv);
  if (VersionAsked()) ShowVersion("discareas");
  ClearScreen();
  if (ParamCount() < 2 || HelpAsked()) ShowUsage();
  drive = dosrt::CharToString(dosrt::UpCase(ParamStr(1).At(1))) + ":";
  list_name = ParamStr(2);
  if (ParamCount() >= 3) data_dir = AddBackslash(ParamStr(3));

  if (!data_dir.empty()) ReadBoardPaths();
  Walk(drive + "\\");
  host::WriteOutput(lines);

  if (too_long > 0) {
    WriteLine(Directories(too_long) +
              " left out: too long for an area's path.");
  }
  if (already_areas > 0) {
    WriteLine(Directories(already_areas) + " left out: already areas of " +
              data_dir + "FBOARDS.DAT.");
  }
  if (listed + too_long + already_areas == 0) {
    WriteLine("No " + UpperString(list_name) + " was found on drive " + drive +
              ".");
  }
  EndRun(0);
}
