// areajoin: appends one disc area per line of AREAS.CD (in the current
// directory) to the board file in the given data directory. Each area is
// marked as a disc area whose listing is "@FILES" and a number that no disc
// area of the board and no listing file in the data directory uses yet. The
// board is never torn: the new one is built beside it (FBOARDS.$$$), written
// out to the disk and renamed over it; a run cut off by a hang-up or a kill
// leaves the old one.

#include <string>
#include <unordered_set>

#include "common/arguments.h"
#include "common/board_lock.h"
#include "common/board_record.h"
#include "common/console.h"
#include "common/host.h"
#include "common/record_file.h"
#include "common/run.h"
#include "common/short_string.h"
#include "common/text_file.h"
#include "common/text_helpers.h"

using dosrt::AddBackslash;
using dosrt::AreaName;
using dosrt::AreaPath;
using dosrt::BoardRecord;
using dosrt::ClearScreen;
using dosrt::Copy;
using dosrt::EndRun;
using dosrt::EndWithMessage;
using dosrt::FixedByte;
using dosrt::HelpAsked;
using dosrt::IoStatus;
using dosrt::IsDiscMark;
using dosrt::kAreaFlagsOffset;
using dosrt::kBoardFileName;
using dosrt::kBoardRecordSize;
using dosrt::kDiscAreaFlag;
using dosrt::kNewAreaBytes;
using dosrt::ListName;
using dosrt::LockBoard;
using dosrt::NumberToText;
using dosrt::ParamCount;
using dosrt::ParamStr;
using dosrt::RecordFile;
using dosrt::SetAreaName;
using dosrt::SetAreaPath;
using dosrt::SetListName;
using dosrt::SetSecondPath;
using dosrt::ShortString;
using dosrt::ShowVersion;
using dosrt::StartRun;
using dosrt::StopOnFailure;
using dosrt::TextFile;
using dosrt::UpperString;
using dosrt::VersionAsked;
using dosrt::Write;
using dosrt::WriteLine;

namespace host = dosrt::host;
namespace {

// Ctrl-C, the digit 3, "CD", a blank, Ctrl-C, the digit 5: the colour codes
// in front of every area name this tool makes.
const ShortString kNamePrefix("\0033CD \0035");
constexpr int kMaxAreaPath = 30;

// The board's new form while it is built, under this name beside it.
const ShortString kNewBoardFileName = "FBOARDS.$$$";

RecordFile board_file;
RecordFile new_board_file;
TextFile areas_file;
BoardRecord board;
ShortString board_dir;
int area_counter = 1;
// The listing names of the board's disc areas, upper case, without the mark.
std::unordered_set<std::string> used_list_names;

// The line's directory after its drive, backslashes made blanks.
ShortString AreaTitle(const ShortString& line) {
  ShortString title = Copy(line, 4, ShortString::kMaxLength);
  for (int i = 1; i <= title.length(); ++i) {
    if (title.At(i) == '\\') title.Set(i, ' ');
  }
  return title;
}

// "@" + "FILES" + n, the "FILES" cut from the right just enough for every
// digit to fit in 8 characters: "@FILES99", "@FILE100", "@FIL1000".
ShortString DiscListName(int n) {
  ShortString digits = NumberToText(n);
  return "@" + Copy("FILES", 1, 7 - digits.length()) + digits;
}

void NoteListName(const ShortString& list_name) {
  if (IsDiscMark(list_name)) {
    used_list_names.insert(UpperString(Copy(list_name, 2, 7)).str());
  }
}

// True when a disc area of the board has the name, or its listing file
// already exists in the data directory. A look-up that cannot tell (any
// error but "not found") ends the run: a number is never used unchecked.
bool ListNameInUse(const ShortString& list_name) {
  ShortString bare = Copy(list_name, 2, 7);
  if (used_list_names.count(UpperString(bare).str()) > 0) return true;
  const ShortString listing = board_dir + bare + ".dir";
  host::FoundFile found;
  IoStatus status = host::FindFirst(listing.view(), &found);
  if (status.absent()) return false;
  StopOnFailure(status, listing.view());
  return true;
}

ShortString NextListName() {
  while (ListNameInUse(DiscListName(area_counter))) ++area_counter;
  return DiscListName(area_counter);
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
  EndRun(0);
}

}  // namespace

int main(int argc, char** argv) {
  StartRun(argc, argv);
  if (VersionAsked()) ShowVersion("areajoin");
  ClearScreen();
  if (ParamCount() < 1 || HelpAsked()) ShowUsage();
  area_counter = 1;
  board_dir = AddBackslash(ParamStr(1));
  WriteLine("Adding AREAS.CD to " + board_dir + "FBOARDS.DAT.");
  LockBoard(board_dir, true);

  const ShortString board_name = board_dir + kBoardFileName;
  if (!board_file.TryOpenExisting(board_name, kBoardRecordSize).ok()) {
    EndWithMessage(board_dir + "FBOARDS.DAT not found....");
  }
  // The new board is built beside the old one, which it replaces at the
  // end; where no file can be made there, the records go onto the end of
  // the old one.
  RecordFile* target = &new_board_file;
  if (!new_board_file
           .TryCreateReplacement(board_name, kNewBoardFileName,
                                 kBoardRecordSize)
           .ok()) {
    target = &board_file;
  }
  while (!board_file.Eof()) {
    board_file.Read(board);
    NoteListName(ListName(board));
    if (target == &new_board_file) new_board_file.Write(board);
  }
  new_board_file.BeginNewRecords();
  if (!areas_file.TryOpen("areas.cd").ok()) {
    EndWithMessage(
        "AREAS.CD not found.... please make one if you plan to use this "
        "program.");
  }

  while (!areas_file.Eof()) {
    ShortString line = areas_file.ReadLine();
    ShortString area_path = AddBackslash(line);
    if (area_path.length() > kMaxAreaPath) {
      WriteLine("Not added: " + area_path + " is longer than 30 characters.");
      WriteLine();
      continue;
    }
    board.fill(0);
    SetAreaName(board, kNamePrefix + AreaTitle(line));
    SetListName(board, NextListName());
    SetAreaPath(board, area_path);
    SetSecondPath(board, "D:\\");
    board[kAreaFlagsOffset] |= kDiscAreaFlag;
    for (const FixedByte& fixed : kNewAreaBytes) {
      board[fixed.offset] = fixed.value;
    }
    target->Write(board);
    NoteListName(ListName(board));
    Write("Area name: " + AreaName(board));
    WriteLine("Filename : " + ListName(board));
    WriteLine(" Path     : " + AreaPath(board));
    WriteLine();
    ++area_counter;
  }

  areas_file.Close();
  board_file.Close();
  if (target == &new_board_file) new_board_file.CommitReplacement();
  WriteLine("Done.");
  WriteLine();
  EndRun(0);
}
