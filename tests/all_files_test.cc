// boardview --all as a process: the list of all files of a small board with
// hard-disk and disc areas, a missing, a torn and a miscounted listing, as
// UTF-8 text, as code page 437 text and as a web page; listings that cannot
// be read; the data directory as a DOS name and as a host path. The page is
// also loaded in headless chromium (skipped when chromium or node cannot be
// had), its DOM and its filter checked and a screenshot kept in the build
// tree.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/listing_record.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

const std::string kCd = "\0033CD \0035";  // the colour codes areajoin writes

std::string Entry(const std::string& name, const std::string& description,
                  uint16_t blocks, const std::string& date) {
  return EntryBytes(name, description, blocks, date);
}

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The bytes that the hexadecimal digits `hex` spell, in base64.
std::string Base64OfHex(const std::string& hex) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  for (size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  }
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - at);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) {
      group = group << 8 | (i < n ? static_cast<uint8_t>(bytes[at + i]) : 0);
    }
    for (size_t i = 0; i < 4; ++i) {
      text += i <= n ? kDigits[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  return text;
}

// The program `name` from the environment variable `variable` when it is
// set, else from PATH; empty when there is none.
std::string Program(const char* variable,
                    const std::vector<std::string>& names) {
  if (const char* set = variable ? std::getenv(variable) : nullptr) {
    return access(set, X_OK) == 0 ? set : "";
  }
  const char* path = std::getenv("PATH");
  for (const std::string& name : names) {
    std::istringstream dirs(path == nullptr ? "" : path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      fs::path program = fs::path(dir.empty() ? "." : dir) / name;
      if (access(program.c_str(), X_OK) == 0) return program.string();
    }
  }
  return {};
}

class AllFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT",
             BoardBytes(
                 {MakeBoard("Uploads from callers", "UPLOADS", "C:\\BBS\\UP\\"),
                  MakeBoard(kCd + "GAMES", "@FILES1", "D:\\GAMES\\"),
                  MakeBoard(kCd + "UTIL", "@FILES2", "D:\\UTIL\\"),
                  MakeBoard(kCd + "TEXT", "`FILES3", "D:\\TEXT\\"),
                  MakeBoard("Empty area", "EMPTY", "C:\\BBS\\EMPTY\\"),
                  MakeBoard(kCd + "MISC", "@FILES4", "D:\\MISC\\")}));
    box_.Put("c/BBS/UP/UPLOADS.dir",
             HeaderBytes(2) +
                 Entry("CAFE    .TXT",
                       "Menu of the caf\x82 <script>alert(1)</script> & more",
                       17, "03/14/24") +
                 Entry("LONGDESC.ZIP",
                       "A description long enough that the text form wraps "
                       "it at the last blank",
                       1000, "03/15/24"));
    box_.Put("c/BBS/DFILES/FILES1.dir",
             HeaderBytes(3) +
                 Entry("PACMAN  .ZIP", "Eat the dots", 2, "03/15/24") +
                 Entry("TETRIS  .ZIP", "Falling blocks", 1, "03/15/24") +
                 Entry("README  .   ", "", 0, "03/15/24"));
    // FILES2.dir is missing; FILES3.dir ends in a piece of a record.
    box_.Put("c/BBS/DFILES/FILES3.dir",
             HeaderBytes(1) +
                 Entry("HISTORY .TXT", "A history", 9, "03/01/24") +
                 std::string(60, 'x'));
    box_.Put("c/BBS/EMPTY/EMPTY.dir", HeaderBytes(0));
    box_.Put("c/BBS/DFILES/FILES4.dir",
             HeaderBytes(5) + Entry("NOTES   .   ", "Notes", 3, "02/29/24"));
  }

  ToolRun List(std::vector<std::string> args,
               std::map<std::string, std::string> env = {}) {
    env.emplace("DOSDRIVE_C", box_.Path("c").string());
    env.emplace("DOSTEST_DATE", "2024-03-15");
    return RunTool({BOARDVIEW_PATH, args, box_.root(), env});
  }

  Sandbox box_;
};

// The whole list, as a sysop posts it: the board's areas in order, each
// with its entries, the missing, torn and miscounted listings with their
// warnings, descriptions wrapped to stay within 79 columns.
const char kText[] =
    "Files of the board C:\\BBS\\DFILES\\FBOARDS.DAT\n"
    "Listed 03/15/24: 6 areas, 7 files\n"
    "\n"
    "Area 1: Uploads from callers\n"
    "C:\\BBS\\UP\\ - 2 files\n"
    "-----------------------------------------------------------------------"
    "--------\n"
    "CAFE    .TXT     ~3k  03/14/24  Menu of the caf\u00e9 <script>alert(1)"
    "</script> &\n"
    "                                more\n"
    "LONGDESC.ZIP   ~125k  03/15/24  A description long enough that the text "
    "form\n"
    "                                wraps it at the last blank\n"
    "\n"
    "Area 2: CD GAMES\n"
    "D:\\GAMES\\ - 3 files\n"
    "-----------------------------------------------------------------------"
    "--------\n"
    "PACMAN  .ZIP     ~1k  03/15/24  Eat the dots\n"
    "TETRIS  .ZIP     ~1k  03/15/24  Falling blocks\n"
    "README  .        ~0k  03/15/24\n"
    "\n"
    "Area 3: CD UTIL\n"
    "D:\\UTIL\\ - no listing\n"
    "Warning: C:\\BBS\\DFILES\\FILES2.dir: error 2, file not found\n"
    "\n"
    "Area 4: CD TEXT\n"
    "D:\\TEXT\\ - 1 file\n"
    "Warning: C:\\BBS\\DFILES\\FILES3.dir: 60 bytes after the last whole "
    "record: a\n"
    "         piece of a record (discfeed writes its next entry over it)\n"
    "-----------------------------------------------------------------------"
    "--------\n"
    "HISTORY .TXT     ~2k  03/01/24  A history\n"
    "\n"
    "Area 5: Empty area\n"
    "C:\\BBS\\EMPTY\\ - no files\n"
    "\n"
    "Area 6: CD MISC\n"
    "D:\\MISC\\ - 1 file\n"
    "Warning: C:\\BBS\\DFILES\\FILES4.dir: the header counts 5 entries, the "
    "file holds\n"
    "         1\n"
    "-----------------------------------------------------------------------"
    "--------\n"
    "NOTES   .        ~1k  02/29/24  Notes\n";

TEST_F(AllFilesTest, TextListsEveryAreaAndEntry) {
  ToolRun run = List({"--all", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.report, kText);
  // It only reads.
  EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES3.dir").size(), 2 * 147 + 60u);
  EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES2.dir"));
}

// The code page 437 form is the same list in the bytes the board holds,
// with CR LF line ends: the list to post on the board itself.
TEST_F(AllFilesTest, Cp437FormIsTheBytesAsStored) {
  ToolRun run = List({"--all", "--cp437", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, Crlf(Replaced(kText, "\u00e9", "\x82")));

  // Bytes that would break its lines or end the text become blanks; all
  // others, control bytes too, are as stored. The UTF-8 form shows each
  // as its glyph.
  box_.Put("c/BBS/EMPTY/EMPTY.dir", HeaderBytes(1) + Entry("ODD     .BIN",
                                                           "a\rb\nc\x1A"
                                                           "d\x01"
                                                           "e\x1B",
                                                           1, "03/15/24"));
  run = List({"--all", "--cp437", "C:\\BBS\\DFILES"});
  EXPECT_NE(run.report.find("\r\nODD     .BIN     ~1k  03/15/24  a b c d\x01"
                            "e\x1B\r\n"),
            std::string::npos)
      << run.report;
  run = List({"--all", "C:\\BBS\\DFILES"});
  EXPECT_NE(run.report.find("\nODD     .BIN     ~1k  03/15/24  "
                            "a\u266Ab\u25D9c\u2192d\u263Ae\u2190\n"),
            std::string::npos)
      << run.report;
}

TEST_F(AllFilesTest, WebPageHoldsEveryAreaWithItsStringsEscaped) {
  ToolRun run = List({"--all", "--html", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  const std::string& page = run.report;
  EXPECT_EQ(page.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
  // One table per area, and the index of the areas with their counts.
  EXPECT_EQ(Occurrences(page, "<section class=\"area\""), 6u);
  EXPECT_EQ(Occurrences(page, "<table class=\"files\">"), 6u);
  EXPECT_EQ(Occurrences(page, "<tr class=\"file\">"), 7u);
  for (const char* row :
       {"<tr><td class=\"number\">1</td><td><a href=\"#area-1\">Uploads from "
        "callers</a></td><td class=\"path\">C:\\BBS\\UP\\</td><td "
        "class=\"count\">2</td></tr>",
        "<a href=\"#area-2\">CD GAMES</a></td><td class=\"path\">D:\\GAMES\\"
        "</td><td class=\"count\">3</td>",
        "<a href=\"#area-3\">CD UTIL</a></td><td class=\"path\">D:\\UTIL\\"
        "</td><td class=\"count\">no listing</td>",
        "<a href=\"#area-5\">Empty area</a></td><td class=\"path\">"
        "C:\\BBS\\EMPTY\\</td><td class=\"count\">0</td>"}) {
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
  // The strings of the files, escaped; the page's only script is its own.
  EXPECT_NE(page.find("<tr class=\"file\"><td class=\"name\">CAFE    .TXT</td>"
                      "<td class=\"size\">~3k</td><td class=\"date\">03/14/24"
                      "</td><td>Menu of the caf\u00e9 &lt;script&gt;alert(1)"
                      "&lt;/script&gt; &amp; more</td></tr>"),
            std::string::npos);
  EXPECT_EQ(Occurrences(page, "<script"), 1u);
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
  // The warnings, the date, and nothing from elsewhere.
  EXPECT_NE(page.find("<p class=\"warning\">Warning: C:\\BBS\\DFILES\\"
                      "FILES4.dir: the header counts 5 entries, the file "
                      "holds 1</p>"),
            std::string::npos);
  EXPECT_NE(page.find("listed <time datetime=\"2024-03-15\">03/15/24</time>: "
                      "<span id=\"totals\">6 areas, 7 files</span>"),
            std::string::npos);
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" "
                      "content=\"default-src 'none'"),
            std::string::npos);
  for (const char* outside :
       {"http:", "https:", "src=", "href=\"/", "@import", "url("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  // Without a script the filter box stays hidden.
  EXPECT_NE(page.find("<p id=\"filter-line\" hidden>"), std::string::npos);

  // The policy lets the page's own script run: its hash is the script's.
  const std::string sha256sum = FindProgram("sha256sum");
  if (sha256sum.empty()) GTEST_SKIP() << "sha256sum is not installed";
  const size_t start = page.find("<script>") + 8;
  box_.Put("script.js", page.substr(start, page.find("</script>") - start));
  ToolRun digest = RunTool({sha256sum, {"script.js"}, box_.root(), {}});
  ASSERT_EQ(digest.status, 0) << digest.console;
  EXPECT_NE(page.find("script-src 'sha256-" +
                      Base64OfHex(digest.report.substr(0, 64)) + "'\">"),
            std::string::npos)
      << digest.report;
}

// Names, descriptions and paths come from discs nobody here wrote: every
// character that means something in a page is escaped wherever it lands.
TEST_F(AllFilesTest, EveryStringOfTheBoardIsEscaped) {
  const std::string hostile = "<b x='1'>&\"";
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard(hostile, "UPLOADS", "C:\\BBS\\UP\\<i>\\")}));
  box_.Put("c/BBS/UP/<i>/UPLOADS.dir",
           HeaderBytes(1) + Entry("<A>&'.\"Z\"", hostile, 1, "<br>'\"&"));
  ToolRun run = List({"--all", "--html", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0) << run.console;
  const std::string& page = run.report;
  EXPECT_EQ(page.find("<b "), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_EQ(page.find("<A>"), std::string::npos);
  EXPECT_EQ(page.find("<br>"), std::string::npos);
  const std::string escaped = "&lt;b x=&#39;1&#39;&gt;&amp;&quot;";
  EXPECT_EQ(Occurrences(page, escaped), 3u);  // index, heading, row
  EXPECT_NE(page.find("<td class=\"name\">&lt;A&gt;&amp;&#39;.&quot;Z&quot;"
                      "</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"date\">&lt;br&gt;&#39;&quot;&amp;</td>"),
            std::string::npos);
  EXPECT_NE(page.find("C:\\BBS\\UP\\&lt;i&gt;\\"), std::string::npos);
}

// A listing that cannot be read is listed with its warning and the list
// goes on; the status tells. A board that cannot be read lists nothing.
TEST_F(AllFilesTest, UnreadableListingsAndBoards) {
  std::string board = box_.Get("c/BBS/DFILES/FBOARDS.DAT");
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           board + BoardBytes({MakeBoard("Bad", "BAD", "C:\\BBS\\BAD\\")}) +
               "0123456789");
  box_.MakeDir("c/BBS/BAD/BAD.dir");
  ToolRun run = List({"--all", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "boardview: 1 listing could not be read; the list tells\n");
  EXPECT_EQ(run.report.substr(0, run.report.find("\n\nArea 1")),
            "Files of the board C:\\BBS\\DFILES\\FBOARDS.DAT\n"
            "Listed 03/15/24: 7 areas, 7 files\n"
            "Warning: C:\\BBS\\DFILES\\FBOARDS.DAT: 10 bytes after the last "
            "whole record: a\n"
            "         piece of a record (the tools stop at it with error 100)");
  EXPECT_EQ(run.report.substr(run.report.find("\n\nArea 7")),
            "\n\nArea 7: Bad\n"
            "C:\\BBS\\BAD\\ - listing unreadable\n"
            "Warning: C:\\BBS\\BAD\\BAD.dir: error 5, access denied\n");
  run = List({"--all", "--html", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.report.find("<a href=\"#area-7\">Bad</a></td><td "
                            "class=\"path\">C:\\BBS\\BAD\\</td><td "
                            "class=\"count\">listing unreadable</td>"),
            std::string::npos);
  EXPECT_NE(run.report.find("</section>\n<script>"), std::string::npos);

  // An open that fails through the seam is unreadable too, not missing:
  // here the second open of FILES1.dir, when its area is listed.
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", board);
  run = List({"--all", "C:\\BBS\\DFILES"}, {{"DOSTEST_FAIL_AT", "2"},
                                            {"DOSTEST_FAIL_OP", "open"},
                                            {"DOSTEST_FAIL_NAME", "FILES1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.report.find("\nArea 2: CD GAMES\n"
                            "D:\\GAMES\\ - listing unreadable\n"
                            "Warning: C:\\BBS\\DFILES\\FILES1.dir: error 154, "
                            "data error\n\nArea 3"),
            std::string::npos)
      << run.report;

  struct Case {
    std::string data_dir;
    std::string console;
  };
  box_.MakeDir("nothing");
  const Case cases[] = {
      {"C:\\NONE",
       "boardview: C:\\NONE\\FBOARDS.DAT: error 3, path not found\n"},
      {"C:\\BBS", "boardview: C:\\BBS\\FBOARDS.DAT: error 2, file not found\n"},
      {"nothing",
       "boardview: nothing/fboards.dat: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    run = List({"--all", c.data_dir});
    EXPECT_EQ(run.status, 1) << c.data_dir;
    EXPECT_EQ(run.console, c.console) << c.data_dir;
    EXPECT_EQ(run.report, "") << c.data_dir;
  }
}

// A host path as the data directory: the board file and the disc areas'
// listings in it are found in any case, the hard-disk areas' listings on
// the drives; the list is the same.
TEST_F(AllFilesTest, DataDirectoryAsAHostPath) {
  fs::rename(box_.Path("c/BBS/DFILES/FILES1.dir"),
             box_.Path("c/BBS/DFILES/files1.DIR"));
  // The lists with each warning on one line, and the names of the host
  // directory as the DOS names.
  auto unwrapped = [](const std::string& list) {
    return Replaced(list, "\n         ", " ");
  };
  const std::string dos = unwrapped(List({"--all", "C:\\BBS\\DFILES"}).report);
  for (const char* dir : {"c/BBS/DFILES", "c/BBS/DFILES/"}) {
    ToolRun host = List({"--all", dir});
    EXPECT_EQ(host.status, 0) << dir;
    EXPECT_NE(host.report.find("Files of the board c/BBS/DFILES/fboards.dat\n"
                               "Listed 03/15/24: 6 areas, 7 files\n"),
              std::string::npos)
        << host.report;
    EXPECT_NE(host.report.find("\n\nArea 3: CD UTIL\n"
                               "D:\\UTIL\\ - no listing\n"
                               "Warning: c/BBS/DFILES/FILES2.dir: No such file "
                               "or directory\n\nArea 4"),
              std::string::npos)
        << host.report;
    std::string same =
        Replaced(unwrapped(host.report), "c/BBS/DFILES/", "C:\\BBS\\DFILES\\");
    same = Replaced(same, "fboards.dat", "FBOARDS.DAT");
    same =
        Replaced(same, "No such file or directory", "error 2, file not found");
    EXPECT_EQ(same, dos) << dir;
  }
}

// A list name holding '\', '/', ':' or '.' names no listing, as discfeed
// takes it: whatever file the name would reach, the area is listed as one
// without a listing, path not found (error 3), as for a missing directory.
TEST_F(AllFilesTest, AListNameThatLeadsElsewhereNamesNoListing) {
  box_.Put("c/BBS/DFILES/FBOARDS.DAT",
           BoardBytes({MakeBoard(kCd + "BACK", "@..\\X", "D:\\BACK\\"),
                       MakeBoard(kCd + "SLASH", "@../X", "D:\\SLASH\\"),
                       MakeBoard("Beside", "..\\X", "C:\\BBS\\UP\\"),
                       MakeBoard(kCd + "DRIVE", "@C:X", "D:\\DRIVE\\"),
                       MakeBoard(kCd + "POINT", "@X.DIR", "D:\\POINT\\")}));
  // The file the last one's 8.3 form would open.
  box_.Put("c/BBS/DFILES/X.DIR",
           HeaderBytes(1) +
               Entry("ELSEWHER.ZIP", "Another area's file", 1, "03/15/24"));
  // The file each of those names would reach.
  box_.Put("c/BBS/X.dir",
           HeaderBytes(1) +
               Entry("ELSEWHER.ZIP", "Another area's file", 1, "03/15/24"));
  ToolRun run = List({"--all", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.report,
            "Files of the board C:\\BBS\\DFILES\\FBOARDS.DAT\n"
            "Listed 03/15/24: 5 areas, 0 files\n"
            "\n"
            "Area 1: CD BACK\n"
            "D:\\BACK\\ - no listing\n"
            "Warning: C:\\BBS\\DFILES\\..\\X.dir: error 3, path not found\n"
            "\n"
            "Area 2: CD SLASH\n"
            "D:\\SLASH\\ - no listing\n"
            "Warning: C:\\BBS\\DFILES\\../X.dir: error 3, path not found\n"
            "\n"
            "Area 3: Beside\n"
            "C:\\BBS\\UP\\ - no listing\n"
            "Warning: C:\\BBS\\UP\\..\\X.dir: error 3, path not found\n"
            "\n"
            "Area 4: CD DRIVE\n"
            "D:\\DRIVE\\ - no listing\n"
            "Warning: C:\\BBS\\DFILES\\C:X.dir: error 3, path not found\n"
            "\n"
            "Area 5: CD POINT\n"
            "D:\\POINT\\ - no listing\n"
            "Warning: C:\\BBS\\DFILES\\X.DIR.dir: error 3, path not found\n");

  // The same with the data directory as a host path, where "../X.dir"
  // would reach the file too; and in the web page.
  run = List({"--all", "c/BBS/DFILES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report.find("ELSEWHER"), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("\nArea 2: CD SLASH\n"
                            "D:\\SLASH\\ - no listing\n"
                            "Warning: c/BBS/DFILES/../X.dir: error 3, path "
                            "not found\n"),
            std::string::npos)
      << run.report;
  run = List({"--all", "--html", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report.find("ELSEWHER"), std::string::npos);
  EXPECT_EQ(Occurrences(run.report, "<td class=\"count\">no listing</td>"), 5u);
  EXPECT_NE(run.report.find("<p class=\"warning\">Warning: C:\\BBS\\DFILES\\"
                            "..\\X.dir: error 3, path not found</p>"),
            std::string::npos);
}

// --new DAYS lists only the files added in the last DAYS days, up to the
// run's day, and only the areas that have any: an area whose listing is
// missing or unreadable is left out too, its warning kept in its place.
// The counts count what is listed; the heading says since when.
class NewFilesTest : public AllFilesTest {
 protected:
  void SetUp() override {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT",
             BoardBytes({MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\"),
                         MakeBoard(kCd + "OLD", "@FILES1", "D:\\OLD\\"),
                         MakeBoard(kCd + "NONE", "@FILES2", "D:\\NONE\\"),
                         MakeBoard(kCd + "BROKEN", "@FILES3", "D:\\BROKEN\\"),
                         MakeBoard(kCd + "GAMES", "@FILES4", "D:\\GAMES\\")}));
    box_.Put(
        "c/BBS/UP/UPLOADS.dir",
        HeaderBytes(4) + EntryBytes("TODAY   .TXT", "Today", 1, "03/15/24") +
            EntryBytes("WEEK    .TXT", "Six days ago", 1, "03/09/24", 14312) +
            EntryBytes("OLDER   .TXT", "Seven days ago", 1, "03/08/24", 14311) +
            EntryBytes("LATER   .TXT", "Tomorrow", 1, "03/16/24", 14319));
    box_.Put(
        "c/BBS/DFILES/FILES1.dir",
        HeaderBytes(1) + EntryBytes("ANCIENT .ZIP", "Old", 1, "01/01/85", 0));
    // FILES2.dir is missing; FILES3.dir is a directory.
    box_.MakeDir("c/BBS/DFILES/FILES3.dir");
    box_.Put(
        "c/BBS/DFILES/FILES4.dir",
        HeaderBytes(2) +
            EntryBytes("PACMAN  .ZIP", "Eat the dots", 2, "03/14/24", 14317) +
            EntryBytes("TETRIS  .ZIP", "Blocks", 1, "03/01/24", 14304));
  }
};

TEST_F(NewFilesTest, TheFilesOfTheLastDays) {
  ToolRun run = List({"--all", "--new", "7", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "boardview: 1 listing could not be read; the list tells\n");
  EXPECT_EQ(run.report,
            "New files since 03/09/24 of the board "
            "C:\\BBS\\DFILES\\FBOARDS.DAT\n"
            "Listed 03/15/24: 2 areas, 3 files\n"
            "\n"
            "Area 1: Uploads\n"
            "C:\\BBS\\UP\\ - 2 files\n"
            "-----------------------------------------------------------------"
            "--------------\n"
            "TODAY   .TXT     ~1k  03/15/24  Today\n"
            "WEEK    .TXT     ~1k  03/09/24  Six days ago\n"
            "\n"
            "Warning: C:\\BBS\\DFILES\\FILES2.dir: error 2, file not found\n"
            "\n"
            "Warning: C:\\BBS\\DFILES\\FILES3.dir: error 5, access denied\n"
            "\n"
            "Area 5: CD GAMES\n"
            "D:\\GAMES\\ - 1 file\n"
            "-----------------------------------------------------------------"
            "--------------\n"
            "PACMAN  .ZIP     ~1k  03/14/24  Eat the dots\n");

  // Today's only; the same in code page 437 and in the web page.
  run = List({"--all", "--new", "1", "C:\\BBS\\DFILES"});
  EXPECT_NE(run.report.find("New files since 03/15/24 of the board "
                            "C:\\BBS\\DFILES\\FBOARDS.DAT\n"
                            "Listed 03/15/24: 1 area, 1 file\n"),
            std::string::npos)
      << run.report;
  EXPECT_EQ(run.report.find("WEEK"), std::string::npos);
  EXPECT_EQ(run.report.find("PACMAN"), std::string::npos);
  run = List({"--all", "--cp437", "--new", "1", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.report.substr(0, run.report.find("\r\n\r\n")),
            "New files since 03/15/24 of the board "
            "C:\\BBS\\DFILES\\FBOARDS.DAT\r\n"
            "Listed 03/15/24: 1 area, 1 file");
  run = List({"--all", "--html", "--new", "7", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.report.find("<title>New files since 03/09/24 of the board "
                            "C:\\BBS\\DFILES\\FBOARDS.DAT</title>"),
            std::string::npos);
  EXPECT_NE(run.report.find("<h1>New files since 03/09/24</h1>"),
            std::string::npos);
  EXPECT_NE(run.report.find("<span id=\"totals\">2 areas, 3 files</span>"),
            std::string::npos);
  EXPECT_EQ(Occurrences(run.report, "<tr><td class=\"number\">"), 2u);
  EXPECT_EQ(Occurrences(run.report, "<tr class=\"file\">"), 3u);
  EXPECT_EQ(Occurrences(run.report, "<section class=\"area\""), 2u);
  EXPECT_NE(run.report.find("<p class=\"warning\">Warning: C:\\BBS\\DFILES\\"
                            "FILES2.dir: error 2, file not found</p>"),
            std::string::npos);
  EXPECT_EQ(run.report.find("OLDER"), std::string::npos);
  EXPECT_EQ(run.report.find("LATER"), std::string::npos);
}

// Across a year's end, and as far back as a day number goes: --new 32767
// reaches day 0, 1 January 1985, and lists every entry up to today.
TEST_F(NewFilesTest, AYearsEndAndTheDayNumbersLimit) {
  box_.Put("c/BBS/UP/UPLOADS.dir",
           HeaderBytes(3) +
               EntryBytes("DEC28   .TXT", "", 1, "12/28/24", 14606) +
               EntryBytes("DEC29   .TXT", "", 1, "12/29/24", 14607) +
               EntryBytes("JAN02   .TXT", "", 1, "01/02/25", 14611));
  ToolRun run = List({"--all", "--new", "5", "C:\\BBS\\DFILES"},
                     {{"DOSTEST_DATE", "2025-01-02"}});
  EXPECT_EQ(run.report.substr(0, run.report.find("\n\n")),
            "New files since 12/29/24 of the board "
            "C:\\BBS\\DFILES\\FBOARDS.DAT\n"
            "Listed 01/02/25: 1 area, 2 files");
  EXPECT_EQ(run.report.find("DEC28"), std::string::npos);
  EXPECT_NE(run.report.find("DEC29"), std::string::npos);
  EXPECT_NE(run.report.find("JAN02"), std::string::npos);

  run = List({"--all", "--new", "32767", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.report.substr(0, run.report.find("\n\n")),
            "New files since 01/01/85 of the board "
            "C:\\BBS\\DFILES\\FBOARDS.DAT\n"
            "Listed 03/15/24: 2 areas, 3 files");
  EXPECT_NE(run.report.find("ANCIENT"), std::string::npos);
}

TEST_F(NewFilesTest, CommandLine) {
  const std::string days = "--new takes a number of days from 1 to 32767";
  ExpectBoardviewRefuses(
      {
          {{"--all", "--new", "0", "a"}, days},
          {{"--all", "--new", "32768", "a"}, days},
          {{"--all", "--new", "-1", "a"}, days},
          {{"--all", "--new", "+1", "a"}, days},
          {{"--all", "--new", "1.5", "a"}, days},
          {{"--all", "--new", "", "a"}, days},
          {{"--all", "--new", "999999999999", "a"}, days},
          {{"--all", "a", "--new"}, days},
          {{"--new", "3", "a"}, "--new goes with --all"},
          {{"--orphans", "--new", "3", "a"}, "--new goes with --all"},
      },
      box_.root());
  ToolRun run = List({"--all", "--new", "00007", "C:\\BBS\\DFILES"});
  EXPECT_EQ(run.report.substr(0, run.report.find('\n')),
            "New files since 03/09/24 of the board "
            "C:\\BBS\\DFILES\\FBOARDS.DAT");
}

TEST_F(AllFilesTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--all"}, "no data directory named"},
      {{"--all", "a", "b"}, "one data directory at a time"},
      {{"--all", "--json", "--html", "a"},
       "--all --json writes the whole board: no --cp437, --html or --new"},
      {{"--all", "--board", "a"},
       "--all reads the board and its listings: no --board or --listing"},
      {{"--all", "--html", "--cp437", "a"}, "--cp437 or --html, not both"},
      {{"--html", "a.dat"}, "--cp437 and --html go with --all"},
      {{"--cp437", "a.dir"}, "--cp437 and --html go with --all"},
  };
  for (const Case& c : cases) {
    ToolRun run = List(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.console.substr(0, run.console.find('\n')),
              "boardview: " + c.message);
    EXPECT_EQ(run.report, "");
  }
}

// What headless chromium shows of `page` through page_check.js, with the
// texts of `typed` (one a line) typed into its filter box in turn; the
// page and its screenshot (none for an empty `screenshot`) are kept in the
// build tree as `name`.html and `screenshot`. Skips the test when chromium
// or node is not there, or chromium cannot start.
void CheckPageInABrowser(const Sandbox& box, const std::string& page_html,
                         const std::string& name, const std::string& typed,
                         const std::string& screenshot, std::string* seen) {
  const std::string chromium =
      Program("CHROMIUM", {"chromium", "chromium-browser"});
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (or CHROMIUM names no "
                    "program): the page is not loaded in a browser";
  }
  const std::string node = Program(nullptr, {"node", "nodejs"});
  if (node.empty()) GTEST_SKIP() << "node is not installed: no browser check";
  fs::create_directories(ARTIFACTS_DIR);
  const std::string page = std::string(ARTIFACTS_DIR) + "/" + name + ".html";
  std::string picture = "-";
  if (!screenshot.empty()) {
    picture = std::string(ARTIFACTS_DIR) + "/" + screenshot;
    fs::remove(picture);
  }
  {
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << page_html;
  }
  std::vector<std::string> args = {"120",
                                   node,
                                   PAGE_CHECK_SCRIPT,
                                   chromium,
                                   page,
                                   picture,
                                   box.MakeDir("profile-" + name).string(),
                                   typed};
  // Chromium's sandbox refuses to run as root.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  ToolRun check = RunTool({"/usr/bin/timeout", args, box.root(), {}});
  if (check.status == 77) {
    GTEST_SKIP() << "chromium cannot start here: " << check.console;
  }
  ASSERT_EQ(check.status, 0) << check.console;
  if (!screenshot.empty()) {
    EXPECT_TRUE(fs::exists(picture));
    std::cout << "The page's screenshot: " << picture << std::endl;
  }
  *seen = check.report;
}

// The page as a reader sees it in a browser: one table per area, the
// counts of the index, a description with <script> in it shown as text;
// the filter shows only the rows that match what is typed, and only the
// areas and index rows that hold one of them, with the count of the files
// shown.
TEST_F(AllFilesTest, ThePageInABrowser) {
  ToolRun run = List({"--all", "--html", "C:\\BBS\\DFILES"});
  ASSERT_EQ(run.status, 0);
  std::string seen;
  CheckPageInABrowser(box_, run.report, "allfiles",
                      "ZIP dots\n<SCRIPT>\ngames\nno such file\n",
                      "allfiles.png", &seen);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string all_rows =
      "CAFE    .TXT, LONGDESC.ZIP, PACMAN  .ZIP, TETRIS  .ZIP, README  .   , "
      "HISTORY .TXT, NOTES   .   ";
  EXPECT_EQ(seen,
            "area tables: 1 1 1 1 1 1\n"
            "index: Uploads from callers=2; CD GAMES=3; CD UTIL=no listing; "
            "CD TEXT=1; Empty area=0; CD MISC=1\n"
            "links: true\n"
            "scripts: 1\n"
            "descriptions: Menu of the caf\u00e9 <script>alert(1)</script> & "
            "more | A description long enough that the text form wraps it at "
            "the last blank | Eat the dots | Falling blocks |  | A history | "
            "Notes\n"
            "filter box: true\n"
            "rows shown: " +
                all_rows +
                "\n"
                // Every word must be in the row, in any case.
                "typed: ZIP dots\n"
                "rows shown: PACMAN  .ZIP\n"
                "areas shown: 2\n"
                "index rows shown: 2\n"
                "count: 1 of 7 files shown\n"
                "first shown: in view, not scrolled\n"
                // The text of a row, not its markup.
                "typed: <SCRIPT>\n"
                "rows shown: CAFE    .TXT\n"
                "areas shown: 1\n"
                "index rows shown: 1\n"
                "count: 1 of 7 files shown\n"
                "first shown: in view, not scrolled\n"
                // The rows of files are what matches, not the area's name.
                "typed: games\n"
                "rows shown: \n"
                "areas shown: none\n"
                "index rows shown: none\n"
                "count: 0 of 7 files shown\n"
                "first shown: none\n"
                "typed: no such file\n"
                "rows shown: \n"
                "areas shown: none\n"
                "index rows shown: none\n"
                "count: 0 of 7 files shown\n"
                "first shown: none\n"
                "cleared: " +
                all_rows +
                "\n"
                "areas shown: 1 2 3 4 5 6\n"
                "index rows shown: 1 2 3 4 5 6\n"
                "count: \n");
}

// A page far longer than the window, whose first match lies below an index
// of many areas: the filter hides the areas without a match and scrolls to
// the first file it shows.
TEST_F(AllFilesTest, TheFilterBringsTheFirstMatchIntoView) {
  std::vector<BoardRecord> areas;
  std::string rows, shown_areas;
  for (int k = 1; k <= 80; ++k) {
    const std::string n = std::to_string(k);
    areas.push_back(MakeBoard("Area " + n, "A" + n, "C:\\AREAS\\"));
    std::string listing = HeaderBytes(k % 2 == 0 ? 3 : 2) +
                          Entry("FIRST   .TXT", "Area " + n, 1, "03/15/24") +
                          Entry("SECOND  .TXT", "More of " + n, 1, "03/15/24");
    if (k % 2 == 0) {
      listing += Entry("SHARED  .ZIP", "In every even area", 8, "03/15/24");
      rows += std::string(rows.empty() ? "" : ", ") + "SHARED  .ZIP";
      shown_areas += std::string(shown_areas.empty() ? "" : " ") + n;
    }
    box_.Put("c/AREAS/A" + n + ".dir", listing);
  }
  box_.Put("c/BBS/DFILES/FBOARDS.DAT", BoardBytes(areas));
  ToolRun run = List({"--all", "--html", "C:\\BBS\\DFILES"});
  ASSERT_EQ(run.status, 0) << run.console;
  std::string seen;
  CheckPageInABrowser(box_, run.report, "allfiles-long", "every EVEN\n", "",
                      &seen);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string typed = seen.substr(seen.find("typed: "));
  EXPECT_EQ(typed.substr(0, typed.find("cleared: ")),
            "typed: every EVEN\n"
            "rows shown: " +
                rows +
                "\n"
                "areas shown: " +
                shown_areas +
                "\n"
                "index rows shown: " +
                shown_areas +
                "\n"
                "count: 40 of 200 files shown\n"
                "first shown: in view, scrolled\n");
}

// ---- Signals ----

// A board of `areas` disc areas that all share one listing of 30000
// entries, and the bytes a run reads to survey the first of them.
int64_t PutBigBoard(const Sandbox& box, int areas) {
  std::string listing = HeaderBytes(30000);
  const std::string entry = Entry("FILE    .ZIP", "A file", 8, "03/15/24");
  for (int k = 0; k < 30000; ++k) listing += entry;
  box.Put("c/BBS/DFILES/FILES1.dir", listing);
  const std::string board = BoardBytes(std::vector<BoardRecord>(
      static_cast<size_t>(areas), MakeBoard(kCd + "BIG", "@FILES1", "D:\\")));
  box.Put("c/BBS/DFILES/FBOARDS.DAT", board);
  return static_cast<int64_t>(board.size() + listing.size());
}

// The bytes the process `pid` has read so far, as its I/O counters tell;
// -1 when they cannot be read.
int64_t BytesRead(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// True once the process has ended (it is not reaped yet).
bool Ended(int pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// boardview installs no handlers: SIGINT, SIGTERM, SIGHUP and SIGQUIT end
// it by their own action wherever they find it, here in the first pass over
// a list of 9 million entries, a loop that writes nothing. (Each run is
// bounded: should it outlive its signal by two minutes, it is killed, and
// the status tells.)
TEST_F(AllFilesTest, ASignalEndsTheListMidway) {
  const int64_t first_area = PutBigBoard(box_, 300);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // As a shell would start it, whatever this process was started with.
    signal(signal_number, SIG_DFL);
    ToolCall call{"/bin/sh",
                  {"-c", "exec \"$0\" \"$@\" >/dev/null", BOARDVIEW_PATH,
                   "--all", "C:\\BBS\\DFILES"},
                  box_.root(),
                  {{"DOSDRIVE_C", box_.Path("c").string()},
                   {"DOSTEST_DATE", "2024-03-15"}},
                  {{RLIMIT_CORE, 0}}};
    RunningTool running = StartTool(call);
    // Under way: past the survey of the first area.
    const auto bound =
        std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Ended(running.pid) && BytesRead(running.pid) <= first_area &&
           std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(Ended(running.pid)) << strsignal(signal_number);
    kill(running.pid, signal_number);
    while (!Ended(running.pid) && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Ended(running.pid)) kill(running.pid, SIGKILL);
    ToolRun run = FinishTool(running);
    EXPECT_EQ(run.status, 128 + signal_number) << strsignal(signal_number);
    EXPECT_EQ(run.console, "") << strsignal(signal_number);
  }
}

// A reader that goes away before the list ends (a pipe to head) ends
// boardview by SIGPIPE, with no message of its own; where SIGPIPE is
// ignored, the failed write is a message and status 1.
TEST_F(AllFilesTest, AReaderThatGoesAwayEndsTheList) {
  const std::string bash = FindProgram("bash");
  if (bash.empty()) GTEST_SKIP() << "bash is not installed";
  PutBigBoard(box_, 20);
  struct Case {
    const char* what;
    const char* sigpipe;  // the shell's trap for it before boardview starts
    int status;
    std::string console;
  };
  const Case cases[] = {
      {"SIGPIPE as it comes", "-", 128 + SIGPIPE, ""},
      {"SIGPIPE ignored", "''", 1, "boardview: cannot write: Broken pipe\n"},
  };
  signal(SIGPIPE, SIG_DFL);
  for (const Case& c : cases) {
    ToolRun run =
        RunTool({bash,
                 {"-c",
                  std::string("trap ") + c.sigpipe +
                      " PIPE; \"$0\" --all 'C:\\BBS\\DFILES' | head -n 2; "
                      "exit \"${PIPESTATUS[0]}\"",
                  BOARDVIEW_PATH},
                 box_.root(),
                 {{"DOSDRIVE_C", box_.Path("c").string()},
                  {"DOSTEST_DATE", "2024-03-15"}}});
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.console, c.console) << c.what;
    EXPECT_EQ(run.report,
              "Files of the board C:\\BBS\\DFILES\\FBOARDS.DAT\n"
              "Listed 03/15/24: 20 areas, 600000 files\n")
        << c.what;
  }
}

}  // namespace

}  // namespace dosrt
