// Bad input, end to end: each tool on garbage, on files that are empty,
// endless, directories or not there, on odd paths and names. Each case has
// one clear end (its message or report and exit status) and changes only the
// files it may change, and never leaves a torn record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "board/listing_record.h"
#include "tests/tool_runner.h"
#include "text/dos_names.h"

namespace dosrt {

namespace {

// Runs three command-line tools on spoiled input and checks how each run ends. Cases() is a table
// of rows; for each row the one parameterized test builds a sandbox, lays down the tool's base
// fixture, lets the row spoil it, and takes a snapshot of the files. It then runs the tool and
// takes a second snapshot. Exit status, error report, end of the screen text and the two snapshots
// are compared with the row, and the row's own check runs last. The order matters: the first
// snapshot must come after the spoiling, or the row's own edits would count as the tool's.
constexpr int kBoardSize = 132;
// A listing's header record and its entries have this same size, so a listing with n entries is (n
// + 1) * 147 bytes long.
constexpr int kListingSize = 147;

// The same bytes on every run: a small linear congruential generator.
std::string Garbage(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // Unsigned arithmetic wraps modulo 2^32, so overflow is well defined here and a seed gives the
    // same bytes on any platform.
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23 of the state, since the lowest bits of a generator with a power-of-two
    // modulus repeat after a few steps.
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

using Files = std::map<std::string, std::string>;

// Makes a path fit for a failure message: bytes outside 0x20 to 0x7E come out as a backslash, x
// and two hex digits, so 0x1B becomes \x1B. The loop variable is unsigned so that bytes from 0x80
// up do not compare as negative numbers.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Maps each regular file's path, relative to the sandbox root, to its whole contents. Directories
// get no key, so a case about a directory has to look at the disk itself.
Files Snapshot(const Sandbox& box) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(box.root())) {
    if (!entry.is_regular_file()) continue;
    // The generic form has forward slashes, which is how the rows spell their may_change paths and
    // the keys they look up.
    std::string path = fs::relative(entry.path(), box.root()).generic_string();
    files[path] = box.Get(path);
  }
  return files;
}

enum class Tool { kAreajoin, kDiscfeed, kAreadrop };

// The length is given so that it can be checked against the bytes: 0x03, "3CD ", 0x03 and "5" make
// 1 + 4 + 1 + 1 = 7. The literal is split because a hex escape takes in every hex digit after it,
// and "\x033" would be another character.
const std::string kPrefix(
    "\x03"
    "3CD \x03"
    "5",
    7);

// The base fixture of each tool, which a case then spoils.
void BaseFixture(Tool tool, const Sandbox& box) {
  // The test runs each tool with this as its current directory, so it must exist even for the
  // tools whose fixture puts no file in it.
  box.MakeDir("work");
  switch (tool) {
    case Tool::kAreajoin:
      // Areajoin's board lies in C:\BBS itself, while the other two tools get theirs in
      // C:\BBS\DFILES. The rows' paths depend on this.
      box.Put("c/BBS/FBOARDS.DAT",
              BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")}));
      box.Put("work/AREAS.CD", Crlf("D:\\GAMES\n"));
      break;
    case Tool::kDiscfeed:
      box.Put("c/BBS/DFILES/FBOARDS.DAT",
              BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")}));
      box.Put("d/GAMES/SFFILES.BBS", Crlf("FOO.ZIP      Foo\n"));
      box.Put("d/GAMES/FOO.ZIP", std::string(300, 'f'));
      break;
    case Tool::kAreadrop:
      // The area on D: comes first and the one on C: second, so dropping drive D leaves exactly
      // the bytes from record 1 on. AreadropDotDotInTheDataDirectory relies on that order.
      box.Put("c/BBS/DFILES/FBOARDS.DAT",
              BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
                          MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")}));
      break;
  }
}

// Returns a reference to a function-local static, which lives until the program ends. The test
// falls back on these when a row's args are empty, so a row cannot ask for a run with no arguments
// at all.
const std::vector<std::string>& DefaultArgs(Tool tool) {
  static const std::vector<std::string> kAreajoin = {"C:\\BBS"};
  static const std::vector<std::string> kDiscfeed = {
      "SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"};
  static const std::vector<std::string> kAreadrop = {"C:\\BBS\\DFILES", "D"};
  switch (tool) {
    case Tool::kAreajoin:
      return kAreajoin;
    case Tool::kDiscfeed:
      return kDiscfeed;
    case Tool::kAreadrop:
      return kAreadrop;
  }
  // Reached for no named enumerator; it gives the function a return value on the path after the
  // switch.
  return kAreajoin;
}

const char* Program(Tool tool) {
  switch (tool) {
    case Tool::kAreajoin:
      return AREAJOIN_PATH;
    case Tool::kDiscfeed:
      return DISCFEED_PATH;
    case Tool::kAreadrop:
      return AREADROP_PATH;
  }
  return "";
}

// What the run left, for a case's own checks.
struct Outcome {
  // These are references to the test body's locals, so an Outcome is good for the length of the
  // check call and must not be kept.
  const ToolRun& run;
  const Sandbox& box;
  const Files& before;
  const Files& after;
};

// One row of the table. The rows are filled by position, so a new field belongs at the end with a
// default, or every row has to change.
struct BadInput {
  const char* name;
  Tool tool;
  // Null leaves the base fixture as it is, for rows whose fault lies in the arguments or the
  // environment.
  std::function<void(const Sandbox&)> spoil;
  int status;               // the exit status
  int report;               // the report's error number; 0: no report
  // Compared with the last bytes of the screen text. An empty string matches any screen, as in
  // AreadropGarbageBoardEndingInAPiece.
  std::string console_end;  // the screen ends so
  // Spelled as Snapshot spells its keys: relative to the sandbox, with forward slashes and in the
  // exact case. Being listed permits a change but does not demand one.
  std::vector<std::string> may_change;  // files the run may make or change
  std::function<void(const Outcome&)> check = nullptr;  // more, or none
  std::vector<std::string> args = {};           // none: the tool's defaults
  // A value that starts with '@' names a file of the sandbox, whose root is not known when the
  // table is built; the test puts the full path in its place.
  std::map<std::string, std::string> env = {};  // on top of the drives
};

const std::string kDone = "\r\nDone.\r\n\r\n";
// The end of an areajoin run that replaced the board.
const std::string kKeptDone =
    "\r\nThe board before this run is kept as C:\\BBS\\FBOARDS.BAK.\r\n"
    "Done.\r\n\r\n";
const std::string kExiting = "\r\n\r\nExiting\r\n\r\n";

// Returns everything from record number `from`, counted from 0, to the end, not a single record.
// With 264 bytes, from 1 and size 132 it gives bytes 132 to 263. A start beyond the end makes
// substr throw.
std::string Records(const std::string& bytes, size_t from, size_t size) {
  return bytes.substr(from * size, size);
}

// A listing's entry count and its whole records after the header.
void ExpectCountRight(const std::string& listing) {
  // Must come before the header bytes are read below. A failed ASSERT leaves this helper but not
  // the caller, whose later lines still run.
  ASSERT_GE(listing.size(), static_cast<size_t>(kListingSize));
  ASSERT_EQ(listing.size() % kListingSize, 0u);
  // The count is 16 bits, low byte first, at offsets 95 and 96. The casts keep a byte from 0x80 up
  // from being sign-extended. A file of 441 bytes is 3 records, one of them the header, so bytes
  // 02 00 are right.
  int count = static_cast<uint8_t>(listing[95]) |
              static_cast<uint8_t>(listing[96]) << 8;
  EXPECT_EQ(count, static_cast<int>(listing.size() / kListingSize) - 1);
}

std::vector<std::string> EntryNames(const std::string& listing) {
  std::vector<std::string> names;
  // Starts after the header and stops before a piece shorter than a record, so reading the length
  // byte stays within the string.
  for (size_t at = kListingSize; at + kListingSize <= listing.size();
       at += kListingSize) {
    // A name is stored as a length byte followed by its characters, so it may hold any byte, NUL
    // included.
    names.push_back(listing.substr(at + 1, static_cast<uint8_t>(listing[at])));
  }
  return names;
}

// A board of whole records of garbage whose listing paths cannot lead off
// the sandbox: no AreaPath is a host path, and neither it nor the ListName
// climbs with "..".
std::string GarbageBoard(int records, uint32_t seed) {
  // The same arguments give the same board, which lets DiscfeedGarbageBoard build it once as input
  // and again to work out the expected screen text.
  std::string board = Garbage(records * kBoardSize, seed);
  for (int r = 0; r < records; ++r) {
    // Offset 50 of a record is where the area path's text begins; a leading slash there would make
    // it a host path.
    char& first = board[r * kBoardSize + 50];
    if (first == '/') first = 'x';
    // Bytes 40 to 79 are swept whole, whatever the garbage says about the lengths within them.
    // Bytes are replaced in place, so the records keep their size and alignment.
    for (int i = 40; i < 80; ++i) {
      char& c = board[r * kBoardSize + i];
      if (c == '.') c = ',';
    }
  }
  return board;
}

// The lines of the n-th area of a garbage board that end the run: its
// listing's line, and the report's naming the listing.
std::string GarbageListingLines(const std::string& board, size_t n) {
  // Counts areas from 0, so the 1 passed by DiscfeedGarbageBoard is the second area; at() throws
  // if the board has no such record.
  const ShortString listing =
      ListingFileName(ParseBoard(board).at(n), "C:\\BBS\\DFILES\\");
  return listing.str() + "   \r\n" + listing.str() + ": path not found\r\n";
}

// The totals of a run over the one disc area that adds no entry.
const std::string kNoneAdded =
    "Added 0 entries to the 1 area on drive D:; 0 listed files were not "
    "found.\r\n";

// The list of an area on a disc drive that is not ready.
const std::string kNotReadyList =
    "Opening D:\\GAMES\\SFFILES.BBS\r\n"
    "Cannot read D:\\GAMES\\SFFILES.BBS: drive not ready (error 152).\r\n";

const std::string kLongLine(64 * 1024, 'A');
// 3 + 297 = 300 characters. Cut at 255, the drive and root are followed by 252 of the P's.
const std::string kLongPath = "C:\\" + std::string(297, 'P');

std::vector<BadInput> Cases() {
  return {
      // areajoin
      {"AreajoinGarbageAreasFile",
       Tool::kAreajoin,
       [](const Sandbox& box) { box.Put("work/AREAS.CD", Garbage(4096, 1)); },
       1,
       0,
       kDone,
       {"c/BBS/FBOARDS.DAT"},
       [](const Outcome& o) {
         const std::string& board = o.after.at("c/BBS/FBOARDS.DAT");
         EXPECT_EQ(board.substr(0, kBoardSize),
                   o.before.at("c/BBS/FBOARDS.DAT"));
         for (const BoardRecord& r : ParseBoard(board.substr(kBoardSize))) {
           EXPECT_LE(AreaPath(r).length(), 30);
           EXPECT_EQ(ListName(r).view().substr(0, 5), "@FILE");
         }
       }},
      {"AreajoinGarbageBoardEndingInAPiece",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         box.Put("c/BBS/FBOARDS.DAT", Garbage(7 * kBoardSize + 76, 2));
       },
       100,
       100,
       "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\n"
       "C:\\BBS\\fboards.dat: disk read error\r\n",
       {}},
      {"AreajoinGarbageBoardOfWholeRecords",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         box.Put("c/BBS/FBOARDS.DAT", Garbage(7 * kBoardSize, 3));
       },
       0,
       0,
       kKeptDone,
       {"c/BBS/FBOARDS.DAT"},
       [](const Outcome& o) {
         const std::string& board = o.after.at("c/BBS/FBOARDS.DAT");
         EXPECT_EQ(board.size(), 8u * kBoardSize);
         EXPECT_EQ(board.substr(0, 7 * kBoardSize),
                   o.before.at("c/BBS/FBOARDS.DAT"));
       }},
      {"AreajoinLineOf64KiB",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         box.Put("work/AREAS.CD", kLongLine + "\r\nD:\\PICS\r\n");
       },
       1,
       0,
       "Area name: " + kPrefix +
           "PICSFilename : @FILES1\r\n Path     : "
           "D:\\PICS\\\r\n\r\n" +
           kKeptDone.substr(2),
       {"c/BBS/FBOARDS.DAT"},
       [](const Outcome& o) {
         // The line is its first 255 characters, without a drive; the
         // message is cut at 255 characters as every text is.
         std::string shown =
             "Not added: " + std::string(244, 'A') + "\r\n\r\nArea name: ";
         EXPECT_NE(o.run.console.find(shown), std::string::npos);
         EXPECT_EQ(o.after.at("c/BBS/FBOARDS.DAT").size(), 2u * kBoardSize);
       }},
      // A NUL is a control byte: such a line names no directory of DOS.
      {"AreajoinNulBytesInALine",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         box.Put("work/AREAS.CD", std::string("D:\\GA\0MES\r\n", 11));
       },
       1,
       0,
       "Not added: D:\\GA^@MES holds a control character.\r\n" + kDone,
       {"c/BBS/FBOARDS.DAT"},
       [](const Outcome& o) {
         EXPECT_EQ(ParseBoard(o.after.at("c/BBS/FBOARDS.DAT")).size(), 1u);
       }},
      {"AreajoinCtrlZFirst",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         box.Put("work/AREAS.CD",
                 "\x1A"
                 "D:\\GAMES\r\n");
       },
       0,
       0,
       "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\nDone.\r\n\r\n",
       {}},
      {"AreajoinEmptyAreasFile",
       Tool::kAreajoin,
       [](const Sandbox& box) { box.Put("work/AREAS.CD", ""); },
       0,
       0,
       "Adding AREAS.CD to C:\\BBS\\FBOARDS.DAT.\r\nDone.\r\n\r\n",
       {}},
      {"AreajoinEmptyBoard",
       Tool::kAreajoin,
       [](const Sandbox& box) { box.Put("c/BBS/FBOARDS.DAT", ""); },
       0,
       0,
       kKeptDone,
       {"c/BBS/FBOARDS.DAT"},
       [](const Outcome& o) {
         EXPECT_EQ(o.after.at("c/BBS/FBOARDS.DAT").size(),
                   static_cast<size_t>(kBoardSize));
       }},
      // The message is the path and " not found....", cut at 255
      // characters as every text is.
      {"AreajoinPathOf300Characters",
       Tool::kAreajoin,
       nullptr,
       1,
       0,
       "\r\n" + kLongPath.substr(0, 255) + kExiting,
       {},
       nullptr,
       {kLongPath}},
      // A board or AREAS.CD that is there but cannot be opened is no
      // missing one: the report says why.
      {"AreajoinBoardIsADirectory",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         fs::remove(box.Path("c/BBS/FBOARDS.DAT"));
         box.MakeDir("c/BBS/FBOARDS.DAT");
       },
       5,
       5,
       "C:\\BBS\\fboards.dat: access denied\r\n",
       {}},
      {"AreajoinAreasFileIsADirectory",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         fs::remove(box.Path("work/AREAS.CD"));
         box.MakeDir("work/AREAS.CD");
       },
       5,
       5,
       "areas.cd: access denied\r\n",
       {}},
      {"AreajoinDriveNamesAMissingDirectory",
       Tool::kAreajoin,
       nullptr,
       152,
       152,
       "Drive C: is not ready; DOSDRIVE_C names /nonexistent/drive/c.\r\n"
       "C:\\BBS\\fboards.dat: drive not ready\r\n",
       {},
       nullptr,
       {},
       {{"DOSDRIVE_C", "/nonexistent/drive/c"}}},
      {"AreajoinDriveNamesAFileThatIsNoDiscImage",
       Tool::kAreajoin,
       [](const Sandbox& box) { box.Put("notadisc.img", Garbage(4096, 4)); },
       152,
       152,
       "notadisc.img, which is no CD image.\r\n"
       "C:\\BBS\\fboards.dat: drive not ready\r\n",
       {},
       nullptr,
       {},
       {{"DOSDRIVE_C", "@notadisc.img"}}},
      // Code page 437 letters are a DOS name's; control bytes are not: the
      // line holding them is not added, and is shown with each as ^X.
      {"AreajoinControlBytesAndCp437LettersInALine",
       Tool::kAreajoin,
       [](const Sandbox& box) {
         box.Put("work/AREAS.CD",
                 "D:\\\x84RGER\\UTIL\r\nD:\\\x84RGER\\\x01\x07\x1B[2J\r\n");
       },
       1,
       0,
       "Not added: D:\\\x84RGER\\^A^G^[[2J holds a control character.\r\n" +
           kKeptDone,
       {"c/BBS/FBOARDS.DAT"},
       [](const Outcome& o) {
         auto added = ParseBoard(o.after.at("c/BBS/FBOARDS.DAT"));
         ASSERT_EQ(added.size(), 2u);
         EXPECT_EQ(AreaPath(added[1]).str(), "D:\\\x84RGER\\UTIL\\");
         EXPECT_EQ(AreaName(added[1]).str(), kPrefix + "\x84RGER UTIL");
         // The screen gets the letters as they are (it is a file here).
         EXPECT_NE(o.run.console.find(" Path     : D:\\\x84RGER\\UTIL\\\r\n"),
                   std::string::npos);
       }},

      // discfeed
      {"DiscfeedGarbageList",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put("d/GAMES/SFFILES.BBS", Garbage(4096, 5));
       },
       0,
       0,
       kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         ExpectCountRight(o.after.at("c/BBS/DFILES/FILES1.DIR"));
       }},
      // The first area's listing name holds a NUL, where it is cut: a
      // hard-disk listing in the current directory, created empty. The
      // second's directory is not there: report 3 after its two lines.
      {"DiscfeedGarbageBoard",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put("c/BBS/DFILES/FBOARDS.DAT", GarbageBoard(6, 6));
       },
       3,
       3,
       GarbageListingLines(GarbageBoard(6, 6), 1),
       {"work/" + UpperName("M\x94\x1A\x81H\xC7"
                            "9\xAA-\xAB\xFD\x8C\x9F"
                            "8\xA3"
                            "\x19\xEC\x03X\xB2\n\x92\x9AQSbMz")},
       [](const Outcome& o) {
         EXPECT_EQ(o.after.size(), o.before.size() + 1);
         for (const auto& [path, bytes] : o.after) {
           if (!o.before.count(path)) {
             EXPECT_EQ(bytes, std::string(kListingSize, '\0'));
           }
         }
       }},
      {"DiscfeedGarbageBoardEndingInAPiece",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put("c/BBS/DFILES/FBOARDS.DAT", Garbage(76, 7));
       },
       100,
       100,
       "Adding FILES to FILES.DIR.\r\n"
       "C:\\BBS\\DFILES\\fboards.dat: disk read error\r\n",
       {}},
      {"DiscfeedLineOf64KiB",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put("d/GAMES/SFFILES.BBS",
                 kLongLine + "\r\nFOO.ZIP      Foo\r\n" + kLongLine);
         box.Put("d/GAMES/AAAAAAAA", "a");
       },
       0,
       0,
       kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         // The long line names AAAAAAAAAAAA, which finds AAAAAAAA by 8.3
         // rules; the line after it is read from its start, and the same
         // long line at the end adds nothing more.
         const std::string& listing = o.after.at("c/BBS/DFILES/FILES1.DIR");
         ExpectCountRight(listing);
         EXPECT_EQ(EntryNames(listing),
                   (std::vector<std::string>{"AAAAAAAAAAAA", "FOO     .ZIP"}));
       }},
      {"DiscfeedNulBytesInTheList",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put("d/GAMES/SFFILES.BBS",
                 std::string("FOO\0.ZIP     Cut at the NUL\r\n"
                             "BAR.ZIP      De\0scribed\r\n",
                             54));
         box.Put("d/GAMES/BAR.ZIP", "b");
       },
       0,
       0,
       kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         // A name is cut at a NUL when it is looked up: FOO finds nothing.
         const std::string& listing = o.after.at("c/BBS/DFILES/FILES1.DIR");
         ExpectCountRight(listing);
         ASSERT_EQ(EntryNames(listing),
                   (std::vector<std::string>{"BAR     .ZIP"}));
         EXPECT_EQ(listing.substr(kListingSize + 14, 10),
                   std::string("De\0scribed", 10));
       }},
      {"DiscfeedCtrlZFirst",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put("d/GAMES/SFFILES.BBS",
                 "\x1A"
                 "FOO.ZIP      Foo\r\n");
       },
       0,
       0,
       "Opening D:\\GAMES\\SFFILES.BBS\r\n" + kNoneAdded + kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         EXPECT_EQ(o.after.at("c/BBS/DFILES/FILES1.DIR"),
                   std::string(kListingSize, '\0'));
       }},
      {"DiscfeedEmptyList",
       Tool::kDiscfeed,
       [](const Sandbox& box) { box.Put("d/GAMES/SFFILES.BBS", ""); },
       0,
       0,
       "Opening D:\\GAMES\\SFFILES.BBS\r\n" + kNoneAdded + kDone,
       {"c/BBS/DFILES/FILES1.DIR"}},
      {"DiscfeedEmptyBoard",
       Tool::kDiscfeed,
       [](const Sandbox& box) { box.Put("c/BBS/DFILES/FBOARDS.DAT", ""); },
       1,
       0,
       "Adding FILES to FILES.DIR.\r\nNo area of the board is on drive "
       "D:.\r\n" +
           kDone,
       {}},
      {"DiscfeedEmptyListing",
       Tool::kDiscfeed,
       [](const Sandbox& box) { box.Put("c/BBS/DFILES/FILES1.DIR", ""); },
       0,
       0,
       "    Added FOO.ZIP\r\nAdded 1 entry to the 1 area on drive D:; 0 listed "
       "files were not found.\r\n" +
           kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         const std::string& listing = o.after.at("c/BBS/DFILES/FILES1.DIR");
         ExpectCountRight(listing);
         EXPECT_EQ(EntryNames(listing),
                   (std::vector<std::string>{"FOO     .ZIP"}));
       }},
      // The board's name is the data directory and "fboards.dat", cut at 255
      // characters: the directory's first 255 alone.
      {"DiscfeedPathOf300Characters",
       Tool::kDiscfeed,
       nullptr,
       2,
       2,
       "Adding FILES to FILES.DIR.\r\n" + kLongPath.substr(0, 255) +
           ": file not found\r\n",
       {},
       nullptr,
       {"SFFILES.BBS", "Sam", "Sysop", "D", kLongPath, "0"}},
      {"DiscfeedListIsADirectory",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         fs::remove(box.Path("d/GAMES/SFFILES.BBS"));
         box.MakeDir("d/GAMES/SFFILES.BBS");
       },
       1,
       0,
       "Opening D:\\GAMES\\SFFILES.BBS\r\n"
       "Cannot read D:\\GAMES\\SFFILES.BBS: access denied (error 005).\r\n" +
           kNoneAdded + kDone,
       {"c/BBS/DFILES/FILES1.DIR"}},
      {"DiscfeedBoardIsADirectory",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         fs::remove(box.Path("c/BBS/DFILES/FBOARDS.DAT"));
         box.MakeDir("c/BBS/DFILES/FBOARDS.DAT");
       },
       5,
       5,
       "Adding FILES to FILES.DIR.\r\n"
       "C:\\BBS\\DFILES\\fboards.dat: access denied\r\n",
       {}},
      {"DiscfeedListingIsADirectory",
       Tool::kDiscfeed,
       [](const Sandbox& box) { box.MakeDir("c/BBS/DFILES/files1.dir"); },
       5,
       5,
       "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
       "C:\\BBS\\DFILES\\FILES1.dir: access denied\r\n",
       {},
       [](const Outcome& o) {
         EXPECT_TRUE(fs::is_directory(o.box.Path("c/BBS/DFILES/files1.dir")));
       }},
      {"DiscfeedDotDotInAreaPaths",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put(
             "c/BBS/DFILES/FBOARDS.DAT",
             BoardBytes({MakeBoard("Games", "@FILES1", "D:\\..\\..\\GAMES\\"),
                         MakeBoard("Up", "UP", "C:\\..\\BBS\\..\\..\\UP")}));
         box.MakeDir("c/UP");
       },
       0,
       0,
       kDone,
       {"c/BBS/DFILES/FILES1.DIR", "c/UP/UP.DIR"},
       [](const Outcome& o) {
         // ".." at a drive's root stays there: the list is D:\GAMES's and
         // the second listing is C:\UP\UP.dir.
         EXPECT_EQ(EntryNames(o.after.at("c/BBS/DFILES/FILES1.DIR")),
                   (std::vector<std::string>{"FOO     .ZIP"}));
         EXPECT_EQ(o.after.at("c/UP/UP.DIR"), std::string(kListingSize, '\0'));
       }},
      // The drive's line names the mapping, cut with the line at 255
      // characters.
      {"DiscfeedDiscDriveNamesAMissingDirectory",
       Tool::kDiscfeed,
       nullptr,
       1,
       0,
       kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         // The drive's line after the start line, and again at the end.
         const std::string drive =
             std::string(
                 "Drive D: is not ready; DOSDRIVE_D names /nonexistent/" +
                 std::string(290, 'd'))
                 .substr(0, 255) +
             "\r\n";
         EXPECT_NE(o.run.console.find("\r\n" + drive + "@FILES1.dir"),
                   std::string::npos);
         EXPECT_TRUE(o.run.console.ends_with(kNotReadyList + kNoneAdded +
                                             drive + kDone));
       },
       {},
       {{"DOSDRIVE_D", "/nonexistent/" + std::string(290, 'd')}}},
      {"DiscfeedDiscDriveNamesAFileThatIsNoDiscImage",
       Tool::kDiscfeed,
       [](const Sandbox& box) { box.Put("notadisc.img", Garbage(40000, 8)); },
       1,
       0,
       kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         // The drive's line after the start line, and again at the end.
         const std::string drive = "Drive D: is not ready; DOSDRIVE_D names " +
                                   o.box.Path("notadisc.img").string() +
                                   ", which is no CD image.\r\n";
         EXPECT_NE(o.run.console.find("\r\n" + drive + "@FILES1.dir"),
                   std::string::npos);
         EXPECT_TRUE(o.run.console.ends_with(kNotReadyList + kNoneAdded +
                                             drive + kDone));
       },
       {},
       {{"DOSDRIVE_D", "@notadisc.img"}}},
      {"DiscfeedControlBytesAndCp437LettersInNames",
       Tool::kDiscfeed,
       [](const Sandbox& box) {
         box.Put("d/GAMES/SFFILES.BBS",
                 "\x84RGER.ZIP    Found in any case\r\n"
                 "\x01\x02.ZIP      Found by its exact name\r\n"
                 "\x01\x03.ZIP      Not there\r\n");
         box.Put("d/GAMES/\x8ERGER.ZIP", "u");
         box.Put("d/GAMES/\x01\x02.ZIP", "c");
       },
       0,
       0,
       kDone,
       {"c/BBS/DFILES/FILES1.DIR"},
       [](const Outcome& o) {
         const std::string& listing = o.after.at("c/BBS/DFILES/FILES1.DIR");
         ExpectCountRight(listing);
         EXPECT_EQ(EntryNames(listing),
                   (std::vector<std::string>{"\x84RGER   .ZIP",
                                             "\x01\x02      .ZIP"}));
       }},

      // areadrop
      {"AreadropGarbageBoard",
       Tool::kAreadrop,
       [](const Sandbox& box) {
         box.Put("c/BBS/DFILES/FBOARDS.DAT", GarbageBoard(9, 9));
       },
       1,  // no area of it is on drive D:
       0,
       "\r\nDone. Now you must copy FBOARDS.DAT to C:\\BBS\\DFILES\\\r\n\r\n",
       {"work/FBOARDS.DAT"},
       [](const Outcome& o) {
         // Every record is kept byte for byte, unless its path is on D:.
         std::string want;
         for (const BoardRecord& r :
              ParseBoard(o.before.at("c/BBS/DFILES/FBOARDS.DAT"))) {
           if (!AreaOnDrive(AreaPath(r), 'D')) {
             want.append(reinterpret_cast<const char*>(r.data()), r.size());
           }
         }
         EXPECT_EQ(o.after.at("work/FBOARDS.DAT"), want);
       }},
      {"AreadropGarbageBoardEndingInAPiece",
       Tool::kAreadrop,
       [](const Sandbox& box) {
         box.Put("c/BBS/DFILES/FBOARDS.DAT",
                 GarbageBoard(3, 10) + Garbage(50, 11));
       },
       100,
       100,
       "",
       {},
       [](const Outcome& o) {
         // The new file takes the output's place only once whole.
         EXPECT_EQ(o.after.count("work/FBOARDS.DAT"), 0u);
         EXPECT_EQ(o.run.console.find("New FBOARDS.DAT"), std::string::npos);
       }},
      {"AreadropEmptyBoard",
       Tool::kAreadrop,
       [](const Sandbox& box) { box.Put("c/BBS/DFILES/FBOARDS.DAT", ""); },
       1,
       0,
       "No area of the board is on drive D:.\r\n\r\n"
       "New FBOARDS.DAT contains : \r\n\r\nDone. Now you must copy "
       "FBOARDS.DAT to C:\\BBS\\DFILES\\\r\n\r\n",
       {"work/FBOARDS.DAT"},
       [](const Outcome& o) { EXPECT_EQ(o.after.at("work/FBOARDS.DAT"), ""); }},
      {"AreadropPathOf300Characters",
       Tool::kAreadrop,
       nullptr,
       1,
       0,
       "\r\n" + kLongPath.substr(0, 255) + kExiting,
       {},
       nullptr,
       {kLongPath, "D"}},
      {"AreadropBoardIsADirectory",
       Tool::kAreadrop,
       [](const Sandbox& box) {
         fs::remove(box.Path("c/BBS/DFILES/FBOARDS.DAT"));
         box.MakeDir("c/BBS/DFILES/FBOARDS.DAT");
       },
       5,
       5,
       "C:\\BBS\\DFILES\\fboards.dat: access denied\r\n",
       {}},
      {"AreadropNewBoardIsADirectory",
       Tool::kAreadrop,
       [](const Sandbox& box) { box.MakeDir("work/FBOARDS.DAT"); },
       5,
       5,
       "Updating C:\\BBS\\DFILES\\FBOARDS.DAT.\r\n"
       "fboards.dat: access denied\r\n",
       {},
       [](const Outcome& o) {
         EXPECT_TRUE(fs::is_directory(o.box.Path("work/FBOARDS.DAT")));
       }},
      {"AreadropDotDotInTheDataDirectory",
       Tool::kAreadrop,
       nullptr,
       0,
       0,
       "Done. Now you must copy FBOARDS.DAT to "
       "C:\\..\\..\\BBS\\DFILES\\\r\n\r\n",
       {"work/FBOARDS.DAT"},
       [](const Outcome& o) {
         EXPECT_EQ(
             o.after.at("work/FBOARDS.DAT"),
             Records(o.before.at("c/BBS/DFILES/FBOARDS.DAT"), 1, kBoardSize));
       },
       {"C:\\..\\..\\BBS\\DFILES", "D"}},
      {"AreadropDriveNamesAMissingDirectory",
       Tool::kAreadrop,
       nullptr,
       152,
       152,
       "C:\\BBS\\DFILES\\fboards.dat: drive not ready\r\n",
       {},
       nullptr,
       {},
       {{"DOSDRIVE_C", "/nonexistent/drive/c"}}},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, HasOneClearEnd) {
  const BadInput& c = GetParam();
  Sandbox box;
  BaseFixture(c.tool, box);
  if (c.spoil) c.spoil(box);
  const Files before = Snapshot(box);
  std::map<std::string, std::string> env = {
      {"DOSDRIVE_C", box.Path("c").string()},
      {"DOSDRIVE_D", box.Path("d").string()},
      {"DOSTEST_DATE", "2024-03-15"}};
  for (const auto& [key, value] : c.env) {
    // "@name" stands for a file of the sandbox.
    env[key] =
        value.rfind('@', 0) == 0 ? box.Path(value.substr(1)).string() : value;
  }
  ToolRun run =
      RunTool({Program(c.tool), c.args.empty() ? DefaultArgs(c.tool) : c.args,
               box.Path("work"), env});
  const Files after = Snapshot(box);

  EXPECT_EQ(run.status, c.status) << run.console << run.report;
  if (c.report == 0) {
    EXPECT_EQ(run.report, "");
  } else {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", c.report);
    EXPECT_EQ(run.report.rfind(prefix, 0), 0u) << run.report;
  }
  ASSERT_GE(run.console.size(), c.console_end.size()) << run.console;
  EXPECT_EQ(run.console.substr(run.console.size() - c.console_end.size()),
            c.console_end)
      << run.console;
  for (const auto& [path, bytes] : after) {
    bool may = std::find(c.may_change.begin(), c.may_change.end(), path) !=
               c.may_change.end();
    auto old = before.find(path);
    // A board that areajoin replaced is kept whole beside the new one.
    if (path == "c/BBS/FBOARDS.BAK" && old == before.end()) {
      EXPECT_TRUE(before.contains("c/BBS/FBOARDS.DAT") &&
                  bytes == before.at("c/BBS/FBOARDS.DAT"))
          << "FBOARDS.BAK is not the board before the run";
      continue;
    }
    if (!may) {
      EXPECT_TRUE(old != before.end() && old->second == bytes)
          << Printable(path) << " changed";
    }
    const std::string upper = UpperName(path);
    int size = upper.ends_with(".DIR")   ? kListingSize
               : upper.ends_with(".DAT") ? kBoardSize
                                         : 0;
    if (size != 0 && (may || old == before.end())) {
      EXPECT_EQ(bytes.size() % size, 0u) << path << " is torn";
    }
  }
  for (const auto& [path, bytes] : before) {
    EXPECT_TRUE(after.count(path)) << path << " is gone";
  }
  if (c.check) c.check({run, box, before, after});
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BadInput>& info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // in the table and made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A text file that is a stream: AREAS.CD or a disc's list as a FIFO whose
// writer comes after the run opened it and writes in two pieces, or as a
// pipe (a link to a descriptor of this test's, whose writer has written and
// closed it). Each is read to its end, as `cat` reads it: the run ends as
// it does on the ordinary file of the same bytes, screen and files. The
// run is bounded: should it not end, it is killed and the case fails.
TEST(StreamInputTest, IsReadToItsEnd) {
  struct StreamCase {
    const char* what;
    Tool tool;
    const char* path;  // the text file in the fixture
    std::string text;
    bool fifo;  // else a pipe
  };
  std::string long_list;
  for (int i = 0; i < 4000; ++i)
    long_list += "NONE" + std::to_string(i) + "\r\n";
  long_list += "FOO.ZIP      Foo\r\n";
  const StreamCase cases[] = {
      {"AREAS.CD as a FIFO", Tool::kAreajoin, "work/AREAS.CD",
       Crlf("D:\\GAMES\nD:\\UTILS\n"), true},
      {"AREAS.CD as a pipe", Tool::kAreajoin, "work/AREAS.CD",
       Crlf("D:\\GAMES\nD:\\UTILS\n"), false},
      {"a list as a FIFO", Tool::kDiscfeed, "d/GAMES/SFFILES.BBS", long_list,
       true},
      {"a list as a pipe", Tool::kDiscfeed, "d/GAMES/SFFILES.BBS",
       Crlf("FOO.ZIP      Foo\n"), false},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, std::string> env = {
        {"DOSTEST_DATE", "2024-03-15"}};
    // The run on the ordinary file of the same bytes.
    Sandbox plain;
    BaseFixture(c.tool, plain);
    plain.Put(c.path, c.text);
    ToolCall call{Program(c.tool),
                  DefaultArgs(c.tool),
                  plain.Path("work"),
                  {{"DOSDRIVE_C", plain.Path("c").string()},
                   {"DOSDRIVE_D", plain.Path("d").string()},
                   {"DOSTEST_DATE", "2024-03-15"}}};
    const ToolRun want = RunTool(call);
    ASSERT_EQ(want.status, 0) << want.console;
    Files want_files = Snapshot(plain);

    Sandbox box;
    BaseFixture(c.tool, box);
    fs::remove(box.Path(c.path));
    int pipe_ends[2] = {-1, -1};
    if (c.fifo) {
      ASSERT_EQ(mkfifo(box.Path(c.path).c_str(), 0644), 0);
    } else {
      ASSERT_EQ(pipe(pipe_ends), 0);
      ASSERT_EQ(write(pipe_ends[1], c.text.data(), c.text.size()),
                static_cast<ssize_t>(c.text.size()));
      close(pipe_ends[1]);
      fs::create_symlink("/proc/" + std::to_string(getpid()) + "/fd/" +
                             std::to_string(pipe_ends[0]),
                         box.Path(c.path));
    }
    call.cwd = box.Path("work");
    call.env["DOSDRIVE_C"] = box.Path("c").string();
    call.env["DOSDRIVE_D"] = box.Path("d").string();
    RunningTool running = StartTool(call);
    const auto ended = [&] {
      siginfo_t info{};
      return waitid(P_PID, static_cast<id_t>(running.pid), &info,
                    WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == running.pid;
    };
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto in_time = [&] {
      return std::chrono::steady_clock::now() < give_up;
    };
    bool written = !c.fifo;
    if (c.fifo) {
      // The writer comes once the run has the FIFO open for reading.
      int fd = -1;
      while (fd < 0 && !ended() && in_time()) {
        fd = open(box.Path(c.path).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (fd >= 0) {
        fcntl(fd, F_SETFL, 0);
        const size_t half = c.text.size() / 2;
        written = write(fd, c.text.data(), half) == static_cast<ssize_t>(half);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        written =
            written && write(fd, c.text.data() + half, c.text.size() - half) ==
                           static_cast<ssize_t>(c.text.size() - half);
        close(fd);
      }
    }
    while (!ended() && in_time()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool in_bound = ended();
    if (!in_bound) kill(running.pid, SIGKILL);
    const ToolRun run = FinishTool(running);
    if (pipe_ends[0] >= 0) close(pipe_ends[0]);
    ASSERT_TRUE(in_bound) << "the run did not end";
    EXPECT_TRUE(written) << "the run never opened the FIFO";
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console, want.console);
    EXPECT_EQ(run.report, "");
    Files files = Snapshot(box);
    files.erase(c.path);
    want_files.erase(c.path);
    EXPECT_EQ(files, want_files);
  }
}

}  // namespace

}  // namespace dosrt
