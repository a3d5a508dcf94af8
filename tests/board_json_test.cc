// boardview --all --json as a process: the whole board as one JSON object,
// read back with Python's json module and compared, field by field, with
// the board file's and the listings' bytes and with the one-file JSON form;
// listings missing, unreadable, torn and failing part way; the command line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/listing_record.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

// Reads the JSON (argv[1]) and the one-file JSON of the board (argv[2]),
// checks every member against the files' bytes, and prints one line an
// area: whether it has a listing, its entries, an error, its warnings.
constexpr char kChecker[] = R"py(
import json, os, struct, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
one = json.load(open(sys.argv[2], encoding="utf-8"))
assert sorted(doc) == ["areas", "board", "warnings"], sorted(doc)
board_path = doc["board"]
assert board_path == os.path.realpath(board_path), board_path
data = open(board_path, "rb").read()
# The board file's own warnings at the top, each area's with it.
assert doc["warnings"] == [w for w in one["warnings"]
                           if not w.startswith("area ")], doc["warnings"]

def text(record, offset, capacity):
    n = min(record[offset], capacity)
    return record[offset + 1:offset + 1 + n].decode("cp437")

BOARD = [("area_name", 0, 39), ("list_name", 40, 8), ("area_path", 49, 30),
         ("second_path", 80, 30)]
ENTRY = [("file_name", 0, 12), ("description", 13, 78), ("added_by", 97, 36),
         ("added_date", 134, 8)]
KEYS = ["number", "area_name", "list_name", "area_path", "second_path",
        "disc_area", "listing_file", "listing", "entries", "warnings"]
ENTRY_KEYS = ["number", "file_name", "description", "size_blocks",
              "added_by", "added_date", "added_day"]
areas = doc["areas"]
assert len(areas) == len(data) // 132 == len(one["areas"])
for k, area in enumerate(areas, 1):
    record = data[(k - 1) * 132:k * 132]
    keys = [key for key in area]
    assert keys == KEYS or keys == KEYS[:-1] + ["error", "warnings"], keys
    assert area["number"] == k
    for key, offset, capacity in BOARD:
        assert area[key] == text(record, offset, capacity), (k, key)
    mark = record[40] > 0 and record[41:42] in (b"@", b"`")
    assert area["disc_area"] == mark, k
    for key, value in one["areas"][k - 1].items():
        assert area[key] == value, (k, key)
    own = [w for w in one["warnings"] if w.startswith("area %d: " % k)]
    assert area["warnings"][:len(own)] == own, (k, area["warnings"])
    entries = area["entries"]
    if area["listing"] is not None:
        assert area["listing"] == os.path.realpath(area["listing"])
        listing = open(area["listing"], "rb").read()
        whole = max(len(listing) // 147 - 1, 0)
        assert len(entries) == whole or ("error" in area and
                                         len(entries) < whole), k
        for j, entry in enumerate(entries, 1):
            r = listing[j * 147:(j + 1) * 147]
            assert list(entry) == ENTRY_KEYS, list(entry)
            assert entry["number"] == j
            for key, offset, capacity in ENTRY:
                assert entry[key] == text(r, offset, capacity), (k, j, key)
            assert entry["size_blocks"] == struct.unpack("<H", r[95:97])[0]
            assert entry["added_day"] == struct.unpack("<h", r[143:145])[0]
    else:
        assert entries == [], k
    print(k, "listing" if area["listing"] else "null", len(entries),
          "error: " + area["error"] if "error" in area else "whole",
          len(area["warnings"]))
)py";

// Each test gets a fresh fixture and so its own sandbox. A report from Json goes on to Checked,
// which reruns the tool on the same board file, so the board and its listings must stay as they
// were between the two calls.
class BoardJsonTest : public testing::Test {
 protected:
  ToolRun Json(std::vector<std::string> args,
               std::map<std::string, std::string> env = {}) {
    // emplace leaves an existing key alone, so a test that passes its own DOSDRIVE_C keeps it.
    // Otherwise C:\BBS\DFILES is c/BBS/DFILES in the sandbox.
    env.emplace("DOSDRIVE_C", box_.Path("c").string());
    return RunTool({BOARDVIEW_PATH, args, box_.root(), env});
  }
  // The checker's lines for the JSON `report`, the one-file form of the
  // board file `board` beside it.
  std::string Checked(
      const std::string& report,
      const std::string& board = "C:\\BBS\\DFILES\\FBOARDS.DAT") {
    box_.Put("all.json", report);
    // This run gets no extra environment, so a read failure set up for the report under test does
    // not reach the form it is compared with.
    ToolRun one = Json({"--json", board});
    // EXPECT and not ASSERT, as gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(one.status, 0) << one.console;
    box_.Put("one.json", one.report);
    // With -c, Python's sys.argv[0] is "-c" itself, so the two paths arrive as argv[1] and
    // argv[2]. A failed assert ends Python with a nonzero status and its traceback.
    ToolRun checked = RunTool({python_,
                               {"-c", kChecker, box_.Path("all.json").string(),
                                box_.Path("one.json").string()},
                               box_.root(),
                               {}});
    EXPECT_EQ(checked.status, 0) << checked.console;
    return checked.report;
  }

  Sandbox box_;
  std::string python_ = FindProgram("python3");
};

TEST_F(BoardJsonTest, TheWholeBoardReadBackWithPython) {
  if (python_.empty()) GTEST_SKIP() << "python3 is not installed";
  // The literal is split after each \x03 because a hex escape takes in every hex digit that
  // follows: "\x033CD" would be one escape, too large for a char. The quotes and the backslash
  // need escaping in JSON, and \x82 is é in code page 437.
  BoardRecord long_name = MakeBoard(
      "\x03"
      "3CD \x03"
      "5GAMES caf\x82 \"q\" \\",
      "@FILES1", "D:\\GAMES\\");
  BoardRecord claims_more = MakeBoard("Claims more", "@FILES4", "D:\\TORN\\");
  claims_more[0] = 60;  // its name's length byte is over its 39
  // Five records of 132 bytes and "xyz" make 663 bytes, and 663 // 132 is still 5 areas. The
  // warning for the 3 odd bytes belongs to no area, so the checker looks for it at the top.
  box_.Put(
      "c/BBS/DFILES/FBOARDS.DAT",
      BoardBytes({long_name, MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
                  MakeBoard("Broken", "@FILES3", "D:\\BROKEN\\"), claims_more,
                  MakeBoard("Big", "@FILES5", "D:\\BIG\\")}) +
          "xyz");
  box_.Put("c/BBS/DFILES/FILES1.DIR",
           HeaderBytes(2) +
               EntryBytes("PACMAN  .ZIP", "Eat the \"dots\" \x01 caf\x82", 2,
                          "03/15/24", 14318) +
               EntryBytes("README  .   ", "", 0, "01/01/85", 0));
  // UPLOADS.DIR is missing; FILES3.DIR is a directory; FILES4.DIR is torn
  // and miscounted.
  box_.MakeDir("c/BBS/DFILES/FILES3.DIR");
  // 147 + 147 + 20 bytes hold a header, one whole entry and a piece, while the header counts 7.
  box_.Put("c/BBS/DFILES/FILES4.DIR",
           HeaderBytes(7) + EntryBytes("TORN    .TXT") + std::string(20, 'x'));
  // The header and 500 entries take 501 * 147 = 73647 bytes, more than 65536, so that a later read
  // can fail after an earlier one has succeeded. The count is right, so the area has no warnings.
  std::string big = HeaderBytes(500);
  for (int i = 0; i < 500; ++i) big += EntryBytes("F" + std::to_string(i));
  box_.Put("c/BBS/DFILES/FILES5.DIR", big);

  ToolRun run = Json({"--all", "--json", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 1);
  // Only FILES3 counts as unreadable. The missing UPLOADS listing gives null and no entries, but
  // no error.
  EXPECT_EQ(run.console,
            "boardview: 1 listing could not be read; the JSON tells\n");
  // Area 4's three warnings are for the name's length byte, the wrong count and the trailing
  // piece.
  EXPECT_EQ(Checked(run.report),
            "1 listing 2 whole 0\n"
            "2 null 0 whole 0\n"
            "3 null 0 error: error 5, access denied 0\n"
            "4 listing 1 whole 3\n"
            "5 listing 500 whole 0\n");

  // A read that fails part way: the entries read before it are there.
  run = Json({"--all", "--json", "C:\\BBS\\DFILES"},
             {{"DOSTEST_FAIL_OP", "read"},
              {"DOSTEST_FAIL_NAME", "FILES5"},
              {"DOSTEST_FAIL_AT", "2"}});
  EXPECT_EQ(run.status, 1);
  // The 65536 bytes read before the failure hold 445 whole records (445 * 147 = 65415). Less the
  // header that is 444 entries, and the cut record after them is left out.
  EXPECT_EQ(Checked(run.report),
            "1 listing 2 whole 0\n"
            "2 null 0 whole 0\n"
            "3 null 0 error: error 5, access denied 0\n"
            "4 listing 1 whole 3\n"
            "5 listing 444 error: error 154, data error, reading byte 65536 "
            "of its 73647 0\n");

  // The same board through a host path; an empty board.
  run = Json({"--all", "--json", "c/BBS/DFILES"});
  EXPECT_EQ(run.status, 1);
  // The one-file run gets the same host path, as the checker compares its members, listing_file
  // among them. Area 3's error now has the host's wording instead of a DOS error number.
  EXPECT_EQ(Checked(run.report, "c/BBS/DFILES/FBOARDS.DAT"),
            "1 listing 2 whole 0\n"
            "2 null 0 whole 0\n"
            "3 null 0 error: is a directory 0\n"
            "4 listing 1 whole 3\n"
            "5 listing 500 whole 0\n");
  // This comes last because it overwrites the board. The bad listings are still there, but no area
  // names them, so the status is 0.
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", "");
  run = Json({"--all", "--json", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0) << run.console;
  // Compared as text, since the checker parses the JSON and would not notice a change in its
  // layout. The board's path is expected with symbolic links resolved.
  EXPECT_EQ(run.report,
            "{\n  \"board\": \"" +
                fs::canonical(box_.Path("c/BBS/DFILES/FBOARDS.DAT")).string() +
                "\",\n  \"areas\": [],\n  \"warnings\": []\n}\n");
}

TEST_F(BoardJsonTest, CommandLine) {
  // One message serves all three options, and the second case shows that the order of --all and
  // --json does not matter.
  const std::string alone =
      "--all --json writes the whole board: no --cp437, --html or --new";
  ExpectBoardviewRefuses({{{"--all", "--json", "--html", "a"}, alone},
                          {{"--json", "--all", "--cp437", "a"}, alone},
                          {{"--all", "--json", "--new", "3", "a"}, alone}},
                         box_.root());
  // C:\BBS exists but NONE below it does not, which gives error 3 for the path and not error 2 for
  // the file.
  box_.MakeDir("c/BBS");
  ToolRun run = Json({"--all", "--json", "C:\\BBS\\NONE"});
  EXPECT_EQ(run.status, 1);
  // An unreadable board leaves no JSON at all, unlike an unreadable listing, which also ends with
  // status 1 but is told within a whole object.
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.console,
            "boardview: C:\\BBS\\NONE\\FBOARDS.DAT: error 3, path not found\n");
}

}  // namespace

}  // namespace dosrt
