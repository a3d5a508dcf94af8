// discareas: writes the AREAS.CD that areajoin wants for a disc: one line
// per directory of the drive that holds the disc's list, as its DOS path
// without the trailing backslash ("D:\GAMES\ARCADE"; the root as "D:\"),
// lines ending CR LF, the directories in sorted order, each before the
// directories below it. A directory whose path would not fit an area's 30
// characters is left out and named on the screen, and so is a directory
// whose own name is no DOS name (a control byte, a blank, '+', ...), with
// everything below it: such a name would be no area's path, and its bytes
// could make lines of their own. Given the board's data directory, it also
// leaves out the directories that are areas of the board already, so
// adding a disc again adds only what is new.
//
// The walk goes through the drive's own directories, each entered once
// (a link to a directory already walked is passed over, so a looping tree
// ends), at any depth. Standard output holds only the lines, written once
// the whole drive is walked, or with -o FILE they go to FILE, whole or not
// at all (a drive without the list leaves FILE as it was); the messages and
// the runtime error report go to the screen.

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "board/board_file.h"
#include "board/board_lock.h"
#include "board/board_record.h"
#include "host/drive_line.h"
#include "host/drives/drives.h"
#include "host/host.h"
#include "runtime/arguments.h"
#include "runtime/console.h"
#include "runtime/options.h"
#include "runtime/record_file.h"
#include "runtime/run.h"
#include "text/dos_names.h"
#include "text/name_set.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {
using host::NameFrom;

namespace {

// The options, given before the positional arguments (-o FILE anywhere).
constexpr std::string_view kAll = "--all";
constexpr std::array<OptionSpec, 1> kOptions = {{
    {kAll, "", "every directory that holds a file, with the list or not"},
}};
ToolOptions options(kOptions);
bool help_asked = false;  // --help, or -h as the one argument
bool all_directories = false;

// Settings from the command line.
char drive_letter = 0;
ShortString list_name;
ShortString data_dir;     // empty when none was given
ShortString output_name;  // -o FILE; empty for standard output

RecordFile board_file;
BoardRecord board;
// The board's area paths, in their normal form (AreaPathKey).
NameSet board_paths;
// The directories of the board's areas on other letters than the one
// walked, whose drives are ready, by identity: a subtree of the disc
// mapped to another letter makes its areas' directories areas here too.
std::set<NodeKey> other_letter_areas;

std::string lines;  // the AREAS.CD being made
int listed = 0;
int too_long = 0;
int not_dos_names = 0;
int already_areas = 0;
int links_passed = 0;

// The directories being walked, from the root down: each with its entries
// and the next of them to look at.
struct Level {
  host::Place place;
  std::vector<host::DirectoryEntry> entries;
  size_t next = 0;
  // The highest directory on the way down to this one (this one included)
  // whose own name is no DOS name, as its place among the levels; -1 when
  // there is none. Such a directory is named once, when a list is found in
  // it or below it.
  int off_dos = -1;
  bool told = false;
};
std::vector<Level> levels;
// The identity of every directory entered.
std::set<NodeKey> entered;

void CannotRead(std::string_view name, IoStatus status) {
  WriteLine(CannotReadLine(name, status.code()));
  NoteNotDone();
}

// Notes the directory of an area on a letter other than the walked one,
// when that drive is ready; one that cannot be looked up, for whatever
// reason, is passed over without a word.
void NoteOtherLetterArea(const ShortString& key) {
  const char letter = static_cast<char>(UpCase(key.At(1)));
  if (key.At(2) != ':' || !IsDriveLetter(letter) || letter == drive_letter ||
      StateOfDrive(letter) != DriveState::kReady) {
    return;
  }
  NodeKey identity;
  if (host::FindIdentity(key.view(), &identity).ok()) {
    other_letter_areas.insert(identity);
  }
}

// Reads the board's area paths; those on the walked letter are known by
// their normal form alone, so a board of any size there costs no look-up.
void ReadBoardPaths() {
  LockBoard(data_dir, false);
  OpenBoardFile(&board_file, data_dir, BoardAccess::kRead);
  while (!board_file.Eof()) {
    PollSignals();
    board_file.Read(board);
    const ShortString key = AreaPathKey(AreaPath(board));
    if (board_paths.Insert(key.view())) NoteOtherLetterArea(key);
  }
  board_file.Close();
}

// True when `entries` hold an ordinary file.
bool HoldsAFile(const std::vector<host::DirectoryEntry>& entries) {
  return std::any_of(
      entries.begin(), entries.end(),
      [](const host::DirectoryEntry& entry) { return !entry.is_directory; });
}

// Takes the directory `place` (its DOS name ending in a backslash) when it
// holds the list (with --all, when it holds any file), then goes on with
// the directories below it. `dos_name`: its own name is a DOS name.
void Visit(host::Place place, bool dos_name) {
  const std::string& dir = place.name;
  Level level;
  level.off_dos = levels.empty() ? -1 : levels.back().off_dos;
  if (level.off_dos < 0 && !dos_name) {
    level.off_dos = static_cast<int>(levels.size());
  }
  IoStatus status = host::ListPlace(place, &level.entries);
  if (!status.ok()) {
    CannotRead(dir, status);
    return;
  }
  host::FoundFile found;
  status = host::FindFirstIn(place, list_name.view(), &found);
  if (all_directories && !status.ok() && HoldsAFile(level.entries)) {
    if (!status.absent()) CannotRead(dir + list_name.str(), status);
    status = {};
  }
  if (status.ok()) {
    if (level.off_dos >= 0) {
      const bool here = level.off_dos == static_cast<int>(levels.size());
      Level& highest = here ? level : levels[level.off_dos];
      if (!highest.told) {
        highest.told = true;
        const std::string& name = here ? dir : highest.place.name;
        WriteLine("Left out: " + CaretControls(ShortString(name)) +
                  ": not a DOS name.");
        ++not_dos_names;
      }
    } else if (dir.size() > static_cast<size_t>(kAreaPathField.capacity)) {
      WriteLine("Left out: " + dir + " is longer than 30 characters.");
      ++too_long;
    } else if (board_paths.Contains(AreaPathKey(ShortString(dir)).view()) ||
               other_letter_areas.count(place.dir.key) > 0) {
      ++already_areas;
    } else {
      // The root keeps its backslash: "D:" alone would be the drive's
      // current directory.
      lines.append(dir.size() == 3 ? dir : dir.substr(0, dir.size() - 1));
      lines += "\r\n";
      ++listed;
    }
  } else if (!status.absent()) {
    CannotRead(dir + list_name.str(), status);
  }
  level.place = std::move(place);
  levels.push_back(std::move(level));
}

// Walks the drive from its root, each directory before those below it,
// without recursion however deep the tree is.
void Walk() {
  host::Place root;
  const std::string root_name = std::string(1, drive_letter) + ":\\";
  StopOnFailure(host::FindPlace(root_name, &root), root_name);
  entered.insert(root.dir.key);
  Visit(std::move(root), true);
  while (!levels.empty()) {
    Level& top = levels.back();
    if (top.next == top.entries.size()) {
      levels.pop_back();
      continue;
    }
    const host::DirectoryEntry& entry = top.entries[top.next++];
    PollSignals();
    if (!entry.is_directory) continue;
    host::Place child;
    IoStatus status = host::EnterPlace(top.place, entry, &child);
    if (!status.ok()) {
      CannotRead(top.place.name + UpperName(entry.name) + "\\", status);
      continue;
    }
    if (!entered.insert(child.dir.key).second) {
      ++links_passed;
      continue;
    }
    Visit(std::move(child), IsDosNamePart(entry.name));
  }
}

// Writes the lines to FILE whole or not at all: into a new file beside it
// under the run's own name ("FILE.<process id>.tmp"), which then takes its
// place; two runs writing one FILE never share a file.
void WriteOutputFile() {
  host::File file;
  StopOnFailure(host::CreateOwnReplacement(output_name.view(), &file,
                                           NameFrom::kArgument),
                output_name.view(), NameFrom::kArgument);
  size_t put = 0;
  IoStatus status = host::WriteAt(file, 0, lines.data(), lines.size(), &put);
  if (status.ok() && put != lines.size()) status = {kDiskWriteError};
  IoStatus directory_written;
  if (status.ok()) status = host::CommitReplacement(file, &directory_written);
  // Whatever removing the new file or closing it gives, the write's
  // failure is what the report tells.
  if (!status.ok()) IgnoreStatus(host::DiscardReplacement(file));
  IgnoreStatus(host::CloseFile(&file));
  StopOnFailure(status, output_name.view(), NameFrom::kArgument);
  if (!directory_written.ok()) {
    WriteLine(
        ShortString(InPlaceLine(output_name.view(), directory_written.code())));
  }
}

[[noreturn]] void ShowUsage() {
  WriteLine("DISCAREAS - Write the AREAS.CD of a disc for AREAJOIN");
  WriteLine();
  WriteLine("Usage");
  WriteLine();
  WriteLine(
      "    DISCAREAS [-o <file>] <drive> <list name> [<path to Mboards.dat>]");
  WriteLine();
  WriteLine("Writes one line per directory of the drive that holds the list,");
  WriteLine(
      "to standard output or to <file>; with the board's data directory,");
  WriteLine("leaves out the directories that are areas of its FBOARDS.DAT");
  WriteLine("already:");
  WriteLine();
  WriteLine("    DISCAREAS -o AREAS.CD D SFFILES.BBS C:\\BBS\\DFILES");
  WriteLine();
  if (help_asked) {
    options.WriteHelpLines();
  } else {
    NoteNotDone();
  }
  EndRun();
}

// Takes the option `argument`, which comes before the positional
// arguments; one that names no option is said before the usage screen.
void TakeOption(const ShortString& argument) {
  if (argument == "--help") {
    help_asked = true;
    return;
  }
  const OptionSpec* spec = options.Find(argument.view());
  if (spec == nullptr) {
    ToolOptions::WriteUnknown(argument);
    ShowUsage();
  }
  options.Note(*spec, {});
}

// Takes the arguments: -o FILE anywhere, the options before the
// positional arguments, then the drive, the list's name and the data
// directory in that order.
void TakeArguments() {
  std::vector<ShortString> positional;
  for (int i = 1; i <= ParamCount(); ++i) {
    if (ParamStr(i) == "-o") {
      if (i == ParamCount()) ShowUsage();
      output_name = ParamStr(++i);
    } else if (positional.empty() && LooksLikeOption(ParamStr(i))) {
      TakeOption(ParamStr(i));
    } else {
      positional.push_back(ParamStr(i));
    }
  }
  all_directories = options.Given(kAll);
  if (help_asked) ShowUsage();
  if (positional.size() < 2) ShowUsage();
  drive_letter = static_cast<char>(UpCase(positional[0].At(1)));
  list_name = positional[1];
  if (positional.size() >= 3) {
    NoteDataDirectoryArgument(positional[2]);
    data_dir = AddBackslash(positional[2]);
  }
}

// The run, from its start to its end.
[[noreturn]] void RunDiscareas(int argc, char** argv) {
  StartRun(argc, argv, {DOSTOOLS_PROGRAM_NAME, DOSTOOLS_PROGRAM_MODULE});
  ReportOnScreen();
  if (VersionAsked()) ShowVersion();
  ClearScreen();
  help_asked = HelpAsked();
  if (help_asked) ShowUsage();
  TakeArguments();
  const std::string drive_problem = DriveProblemLine(drive_letter);
  if (!drive_problem.empty()) {
    WriteLine(ShortString(drive_problem));
    NoteNotDone();
    EndRun();
  }

  if (!data_dir.empty()) ReadBoardPaths();
  if (IsDriveLetter(drive_letter)) Walk();
  // A drive without the list is a mistake (a misspelt name, the wrong
  // disc): FILE keeps the lines of an earlier run.
  const bool found_none = listed + too_long + already_areas == 0;
  if (output_name.empty()) {
    StopOnFailure(host::WriteData(lines), "standard output");
  } else if (!found_none) {
    WriteOutputFile();
  }

  const ShortString drive = CharToString(drive_letter) + ":";
  if (too_long > 0) {
    WriteLine(Counted(too_long, "directory", "directories") +
              " left out: too long for an area's path.");
  }
  if (not_dos_names > 0) {
    WriteLine(Counted(not_dos_names, "directory", "directories") +
              " left out: not DOS names.");
  }
  if (already_areas > 0) {
    WriteLine(Counted(already_areas, "directory", "directories") +
              " left out: already areas of " + data_dir + "FBOARDS.DAT.");
  }
  if (links_passed > 0) {
    WriteLine(Counted(links_passed, "link to a directory already walked",
                      "links to directories already walked") +
              " passed over.");
  }
  if (found_none) {
    WriteLine("No " +
              (all_directories ? ShortString("file") : UpperString(list_name)) +
              " was found on drive " + drive + ".");
    NoteNotDone();
  }
  EndRun();
}

}  // namespace
}  // namespace dosrt

int main(int argc, char** argv) { dosrt::RunDiscareas(argc, argv); }
