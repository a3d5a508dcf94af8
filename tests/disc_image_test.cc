// Disc images as the CD-ROM drive: ISO 9660 images made with xorriso from
// small trees, read by the host layer and by discfeed. Names as DOS showed
// them, sizes from the directory records, files read from the image, the
// disc read-only, and images that cannot be read. Skipped when xorriso is
// not installed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/drives/drives.h"
#include "host/host.h"
#include "tests/cd_images.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

// Makes an image of `tree` with level-1 names (8.3, upper case, ";1"), as
// discs of the time had them; it also holds Rock Ridge and Joliet names,
// which the drive must not use.
void MakeImage(const fs::path& tree, const fs::path& image) {
  ToolRun run = RunTool({FindProgram("xorriso"),
                         {"-as", "mkisofs", "-J", "-V", "DISC", "-o",
                          image.string(), tree.string()},
                         tree.parent_path(),
                         {}});
  ASSERT_EQ(run.status, 0) << run.console;
}

// Bytes that differ from block to block, so that a read at a wrong place
// shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 2048) % 251);
  }
  return bytes;
}

constexpr size_t kBigSize = 3 * 1024 * 1024 + 123;

class DiscImageTest : public testing::Test {
 protected:
  void SetUp() override {
    if (FindProgram("xorriso").empty())
      GTEST_SKIP() << "xorriso is not installed";
    host::ForgetDirectories();
    unsetenv("DOSDRIVE_C");
    unsetenv("DOSDRIVE_D");
  }
  void TearDown() override {
    host::ForgetDirectories();
    unsetenv("DOSDRIVE_D");
  }
  // The tree of the host tests, and its image mapped as drive D.
  void MapSampleImage() {
    box_.Put("tree/GAMES/ARCADE/PACMAN.ZIP", std::string(200, 'p'));
    box_.Put("tree/GAMES/ARCADE/tetris.zip", "tetris!");
    box_.Put("tree/GAMES/ARCADE/README", "read!");
    box_.Put("tree/GAMES/ARCADE/EMPTY.DAT", "");
    box_.MakeDir("tree/GAMES/ARCADE/SUBDIR");
    box_.Put("tree/GAMES/BIG.DAT", Pattern(kBigSize));
    box_.Put("tree/UTIL/LongFileName.text", "x");
    MakeImage(box_.Path("tree"), box_.Path("disc.iso"));
    setenv("DOSDRIVE_D", box_.Path("disc.iso").c_str(), 1);
  }
  std::string Find(const std::string& pattern) {
    host::FoundFile found;
    IoStatus status = host::FindFirst(pattern, &found);
    if (!status.ok()) return "error " + std::to_string(status.code());
    return found.name + " " + std::to_string(found.size);
  }

  Sandbox box_;
};

TEST_F(DiscImageTest, NamesAreThePrimaryVolumesAsDosShowedThem) {
  MapSampleImage();
  if (HasFatalFailure()) return;
  struct Case {
    const char* pattern;
    std::string want;
  };
  const Case cases[] = {
      {"D:\\GAMES\\ARCADE\\PACMAN.ZIP", "PACMAN.ZIP 200"},
      {"d:\\games\\arcade\\pacman.zip", "PACMAN.ZIP 200"},
      {"D:\\GAMES\\ARCADE\\TETRIS.ZIP", "TETRIS.ZIP 7"},  // upper case there
      {"D:\\GAMES\\ARCADE\\README", "README 5"},  // "README.;1" on the disc
      {"D:\\GAMES\\ARCADE\\readme.", "README 5"},
      {"D:\\GAMES\\ARCADE\\EMPTY.DAT", "EMPTY.DAT 0"},
      {"D:\\GAMES\\ARCADE\\PACMAN.ZIPEat", "PACMAN.ZIP 200"},  // 8.3 rules
      {"D:\\GAMES\\ARCADE\\*.ZIP", "PACMAN.ZIP 200"},
      {"D:\\GAMES\\ARCADE\\T?TRIS.*", "TETRIS.ZIP 7"},
      {"D:\\GAMES\\ARCADE\\SUBDIR", "error 2"},  // directories are not found
      {"D:\\GAMES\\ARCADE\\S*.*", "error 2"},
      {"D:\\GAMES\\ARCADE", "error 2"},
      {"D:\\GAMES\\BIG.DAT", "BIG.DAT " + std::to_string(kBigSize)},
      // Level-1 names only, never the Rock Ridge or Joliet ones.
      {"D:\\UTIL\\LongFileName.text", "LONGFILE.TEX 1"},
      {"D:\\UTIL\\LONGFILE.TEX", "LONGFILE.TEX 1"},
      {"D:\\GAMES\\..\\UTIL\\LONGFILE.TEX", "LONGFILE.TEX 1"},
      {"D:\\..\\GAMES\\ARCADE\\README", "README 5"},
      {"D:\\GAMES\\NONE.ZIP", "error 2"},
      {"D:\\NONE\\X.ZIP", "error 3"},
      {"D:\\GAMES\\BIG.DAT\\X.ZIP", "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.pattern), c.want) << c.pattern;

  EXPECT_EQ(DosFileBytes("d:\\games\\arcade\\tetris.zip"), "tetris!");
  EXPECT_EQ(DosFileBytes("D:\\"), "error 5");
  EXPECT_EQ(StateOfDrive('d'), DriveState::kReady);
  bool same = false;
  EXPECT_TRUE(host::SameFile("D:\\GAMES\\BIG.DAT",
                             "d:\\util\\..\\games\\big.dat", &same)
                  .ok());
  EXPECT_TRUE(same);
  EXPECT_TRUE(
      host::SameFile("D:\\GAMES\\BIG.DAT", "D:\\UTIL\\LONGFILE.TEX", &same)
          .ok());
  EXPECT_FALSE(same);
}

TEST_F(DiscImageTest, FilesReadAsTheTreeHoldsThem) {
  MapSampleImage();
  if (HasFatalFailure()) return;
  const std::string big = Pattern(kBigSize);
  host::File file;
  ASSERT_TRUE(host::OpenFile("D:\\games\\big.dat", false, &file).ok());
  EXPECT_EQ(file.size, static_cast<int64_t>(kBigSize));
  struct Case {
    int64_t offset;
    size_t count;
  };
  const Case cases[] = {
      {0, 1},         {0, 2048},         {1, 2048},         {2047, 2},
      {2048, 32768},  {1000, 200000},    {kBigSize - 5, 5}, {kBigSize - 5, 99},
      {kBigSize, 10}, {kBigSize + 7, 1}, {0, kBigSize},
  };
  std::string buffer;
  for (const Case& c : cases) {
    buffer.assign(c.count, '\xEE');
    size_t got = 99;
    ASSERT_TRUE(
        host::ReadAt(file, c.offset, buffer.data(), c.count, &got).ok());
    const size_t want =
        static_cast<size_t>(c.offset) >= big.size()
            ? 0
            : std::min(c.count, big.size() - static_cast<size_t>(c.offset));
    ASSERT_EQ(got, want) << c.offset << "+" << c.count;
    if (got == 0) continue;
    EXPECT_TRUE(
        buffer.compare(0, got, big, static_cast<size_t>(c.offset), got) == 0)
        << c.offset << "+" << c.count;
  }
  size_t put = 99;
  EXPECT_EQ(host::WriteAt(file, 0, "x", 1, &put).code(), 150);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(host::Truncate(file, 0).code(), 150);
  EXPECT_TRUE(host::CloseFile(&file).ok());

  ASSERT_TRUE(
      host::OpenFile("D:\\GAMES\\ARCADE\\EMPTY.DAT", false, &file).ok());
  size_t got = 99;
  EXPECT_TRUE(host::ReadAt(file, 0, buffer.data(), 10, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(host::CloseFile(&file).ok());
}

TEST_F(DiscImageTest, TheDiscIsReadOnly) {
  MapSampleImage();
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    bool create;
    bool for_writing;
    int want;
  };
  const Case cases[] = {
      {"D:\\GAMES\\ARCADE\\PACMAN.ZIP", false, true, 150},
      {"D:\\GAMES\\ARCADE\\pacman.zip", true, false, 150},
      {"D:\\GAMES\\ARCADE\\NEW.DIR", true, false, 150},
      {"D:\\GAMES\\ARCADE\\NEW.DIR", false, true, 2},
      {"D:\\GAMES\\ARCADE\\NEW.DIR", false, false, 2},
      {"D:\\GAMES\\NONE\\NEW.DIR", true, false, 3},
      {"D:\\GAMES\\ARCADE\\SUBDIR", false, false, 5},
      {"D:\\", false, false, 5},
  };
  for (const Case& c : cases) {
    host::File file;
    IoStatus status = c.create ? host::CreateFile(c.name, &file)
                               : host::OpenFile(c.name, c.for_writing, &file);
    EXPECT_EQ(status.code(), c.want) << c.name;
    EXPECT_FALSE(file.is_open()) << c.name;
  }
}

// While the run keeps a directory (the ones it used last), its look-ups
// never read its records again: here the image's records of GAMES\ARCADE
// are wiped after the first look-up, and forty other directories, more
// than the run keeps, are searched in between, GAMES\ARCADE after each
// (after a read far into the image, past what the library may hold of it).
TEST_F(DiscImageTest, EachDirectorysRecordsAreReadOnce) {
  box_.Put("tree/GAMES/ARCADE/PACMAN.ZIP", "pac");
  box_.Put("tree/GAMES/ARCADE/TETRIS.ZIP", "tetris");
  box_.Put("tree/GAMES/BIG.DAT", Pattern(kBigSize));
  for (int d = 0; d < 40; ++d) {
    box_.Put("tree/D" + std::to_string(d) + "/F.ZIP", "f");
  }
  MakeImage(box_.Path("tree"), box_.Path("disc.iso"));
  if (HasFatalFailure()) return;
  setenv("DOSDRIVE_D", box_.Path("disc.iso").c_str(), 1);
  ASSERT_EQ(Find("D:\\GAMES\\ARCADE\\PACMAN.ZIP"), "PACMAN.ZIP 3");

  // The block that holds the records naming PACMAN.ZIP and TETRIS.ZIP.
  std::string image = box_.Get("disc.iso");
  const size_t at = image.find("PACMAN.ZIP;1");
  ASSERT_NE(at, std::string::npos);
  const size_t block = at / 2048 * 2048;
  ASSERT_NE(image.find("TETRIS.ZIP;1", block), std::string::npos);
  image.replace(block, 2048, std::string(2048, '\0'));
  box_.Put("disc.iso", image);

  host::File file;
  ASSERT_TRUE(host::OpenFile("D:\\GAMES\\BIG.DAT", false, &file).ok());
  char end[16];
  size_t got = 0;
  EXPECT_TRUE(host::ReadAt(file, kBigSize - 16, end, 16, &got).ok());
  EXPECT_TRUE(host::CloseFile(&file).ok());
  for (int d = 0; d < 40; ++d) {
    EXPECT_EQ(Find("D:\\D" + std::to_string(d) + "\\F.ZIP"), "F.ZIP 1") << d;
    EXPECT_EQ(Find("D:\\GAMES\\ARCADE\\PACMAN.ZIP"), "PACMAN.ZIP 3") << d;
  }
  EXPECT_EQ(Find("D:\\GAMES\\ARCADE\\tetris.zip"), "TETRIS.ZIP 6");
  EXPECT_EQ(Find("D:\\GAMES\\ARCADE\\*.*"), "PACMAN.ZIP 3");
  // A new run (here: forgetting) reads the wiped records.
  host::ForgetDirectories();
  EXPECT_EQ(Find("D:\\GAMES\\ARCADE\\tetris.zip"), "error 2");
}

// Files that cannot be read as an ISO 9660 volume leave the drive mapped
// but not ready, for every operation.
TEST_F(DiscImageTest, AnImageThatCannotBeReadIsADriveNotReady) {
  MapSampleImage();
  if (HasFatalFailure()) return;
  const std::string good = box_.Get("disc.iso");
  std::mt19937 random(7);
  std::string noise(256 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"random bytes", noise},
      {"cut to half", good.substr(0, good.size() / 2)},
      {"cut one block short", good.substr(0, good.size() - 2048)},
      {"cut after the volume descriptor", good.substr(0, 17 * 2048)},
      {"cut before it", good.substr(0, 16 * 2048)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    host::ForgetDirectories();
    box_.Put("disc.iso", c.bytes);
    EXPECT_EQ(StateOfDrive('D'), DriveState::kNotReady) << c.what;
    EXPECT_EQ(DosFileBytes("D:\\"), "error 152") << c.what;
    EXPECT_EQ(Find("D:\\GAMES\\ARCADE\\PACMAN.ZIP"), "error 152") << c.what;
    EXPECT_EQ(Find("D:\\GAMES\\ARCADE\\PACMAN.ZIP"), "error 152") << c.what;
    host::File file;
    EXPECT_EQ(
        host::OpenFile("D:\\GAMES\\ARCADE\\PACMAN.ZIP", false, &file).code(),
        152)
        << c.what;
    EXPECT_EQ(host::CreateFile("D:\\GAMES\\NEW.DIR", &file).code(), 152)
        << c.what;
  }
  // The same file whole again is a disc.
  host::ForgetDirectories();
  box_.Put("disc.iso", good);
  EXPECT_EQ(Find("D:\\GAMES\\ARCADE\\PACMAN.ZIP"), "PACMAN.ZIP 200");
}

// discfeed on a tree and on its image.

constexpr char kToday[] = "2024-03-15";
const std::vector<std::string> kArgs = {"SFFILES.BBS",     "Sam", "Sysop", "D",
                                        "C:\\BBS\\DFILES", "0"};

class DiscfeedImageTest : public DiscImageTest {
 protected:
  void SetUp() override {
    DiscImageTest::SetUp();
    if (IsSkipped()) return;
    box_.MakeDir("work");
    box_.MakeDir("c/BBS/DFILES");
  }
  void Board(const std::vector<BoardRecord>& records) {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT", BoardBytes(records));
  }
  ToolRun Run(const fs::path& drive_d) {
    return RunTool({DISCFEED_PATH,
                    kArgs,
                    box_.Path("work"),
                    {{"DOSDRIVE_C", box_.Path("c").string()},
                     {"DOSDRIVE_D", drive_d.string()},
                     {"DOSTEST_DATE", kToday}}});
  }
  // Every listing file the run left, by name, and then removes them.
  std::string TakeListings() {
    std::string all;
    for (const char* name :
         {"c/BBS/DFILES/FILES1.DIR", "c/BBS/DFILES/FILES2.DIR",
          "c/BBS/DFILES/FILES3.DIR", "c/UP/UPLOADS.DIR"}) {
      all += std::string(name) + ": " + box_.Get(name) + "\n";
      fs::remove(box_.Path(name));
    }
    return all;
  }
};

TEST_F(DiscfeedImageTest, TheImageGivesTheListingsOfItsTree) {
  box_.Put("disc/GAMES/ARCADE/SFFILES.BBS",
           Crlf(" Arcade games\n"
                "PACMAN.ZIP   Eat the dots\n"
                "pacman.zip   The same in small letters\n"
                "Tetris.Zip   Falling blocks\n"
                "README       Read me first\n"
                "EMPTY.DAT    Nothing in it\n"
                "SUBDIR       A directory, not a file\n"
                "MISSING.ZIP  Not on the disc\n"
                "INV*.ZIP     Every invaders\n") +
               "\x1A" + Crlf("AFTER.ZIP    After the end of the text\n"));
  box_.Put("disc/GAMES/ARCADE/PACMAN.ZIP", std::string(200, 'p'));
  box_.Put("disc/GAMES/ARCADE/tetris.zip", std::string(128, 't'));
  box_.Put("disc/GAMES/ARCADE/README", "r");
  box_.Put("disc/GAMES/ARCADE/EMPTY.DAT", "");
  box_.Put("disc/GAMES/ARCADE/INVADERS.ZIP", std::string(129, 'i'));
  box_.Put("disc/GAMES/ARCADE/AFTER.ZIP", "a");
  box_.MakeDir("disc/GAMES/ARCADE/SUBDIR");
  box_.Put("disc/GAMES/SFFILES.BBS",
           Crlf("BIG.DAT      Three megabytes\n"
                "ARCADE       The directory below\n"));
  box_.Put("disc/GAMES/BIG.DAT", Pattern(kBigSize));
  box_.Put("disc/UTIL/sffiles.bbs", Crlf("unpack1?.exe Unpackers\n"
                                         "Tools.Zip    Tools\n"));
  box_.Put("disc/UTIL/UNPACK13.EXE", std::string(4100, 'u'));
  box_.Put("disc/UTIL/UNPACK12.EXE", std::string(4000, 'u'));
  box_.Put("disc/UTIL/TOOLS.ZIP", std::string(70000, 'z'));
  box_.MakeDir("c/UP");
  Board({MakeBoard("Arcade", "@FILES1", "D:\\GAMES\\ARCADE\\"),
         MakeBoard("Util", "@FILES2", "d:\\util"),
         MakeBoard("Games", "@FILES3", "D:\\GAMES\\"),
         MakeBoard("Uploads", "UPLOADS", "C:\\UP\\")});
  MakeImage(box_.Path("disc"), box_.Path("disc.iso"));
  if (HasFatalFailure()) return;

  ToolRun on_tree = Run(box_.Path("disc"));
  const std::string tree_listings = TakeListings();

  EXPECT_EQ(on_tree.status, 0);
  EXPECT_EQ(on_tree.report, "");
  const std::string console = on_tree.console;
  for (const char* added :
       {"Added PACMAN.ZIP\r\n    Added Tetris.Zip\r\n    Added README.\r\n"
        "    Added EMPTY.DAT\r\n@FILES2",
        "SFFILES.BBS\r\n    Added Tools.Zip\r\n", "Added BIG.DAT\r\n"}) {
    EXPECT_NE(console.find(added), std::string::npos) << added << console;
  }
  // A name with a wildcard names no one file: no entry, counted as not
  // found.
  EXPECT_EQ(console.find("INV*"), std::string::npos);
  EXPECT_EQ(console.find("unpack1?"), std::string::npos);
  EXPECT_EQ(console.find("AFTER"), std::string::npos);
  // Every kind of image of the tree gives the tree's run, byte for byte.
  const std::string iso = box_.Get("disc.iso");
  for (const ImageKind& kind : CdImageKinds()) {
    SCOPED_TRACE(kind.name);
    Sandbox images;
    fs::path open, data;
    kind.write(images, iso, &open, &data);
    ToolRun on_image = Run(open);
    EXPECT_EQ(on_image.status, on_tree.status);
    EXPECT_EQ(on_image.report, on_tree.report);
    EXPECT_EQ(on_image.console, on_tree.console);
    EXPECT_EQ(TakeListings(), tree_listings);
  }
}

// A hard-disk area whose listing would lie on the disc: neither opening nor
// creating it works there, and the run stops after the area's two lines.
TEST_F(DiscfeedImageTest, AListingOnTheDiscStopsTheRunWith150) {
  for (bool listing_on_disc : {false, true}) {
    SCOPED_TRACE(listing_on_disc ? "listing on the disc" : "no listing");
    fs::remove_all(box_.Path("disc"));
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    box_.Put("disc/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"));
    box_.Put("disc/GAMES/PACMAN.ZIP", "p");
    if (listing_on_disc) box_.Put("disc/GAMES/UPLOADS.DIR", "");
    MakeImage(box_.Path("disc"), box_.Path("disc.iso"));
    if (HasFatalFailure()) return;
    Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
           MakeBoard("Games on the disc", "UPLOADS", "D:\\GAMES\\"),
           MakeBoard("Later", "@FILES2", "D:\\GAMES\\")});
    ToolRun run = Run(box_.Path("disc.iso"));
    EXPECT_EQ(run.status, 150);
    EXPECT_EQ(run.report.rfind("Runtime error 150 at 0002:", 0), 0u)
        << run.report;
    EXPECT_EQ(run.console,
              "Adding FILES to FILES.DIR.\r\n"
              "@FILES1.dir     \r\n"
              "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
              "Opening D:\\GAMES\\SFFILES.BBS\r\n"
              "    Added PACMAN.ZIP\r\n"
              "UPLOADS.dir     \r\n"
              "HD Dir D:\\GAMES\\UPLOADS.dir   \r\n"
              "D:\\GAMES\\UPLOADS.dir: disk is write-protected\r\n");
    EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES1.DIR").size(), 2u * 147);
    EXPECT_FALSE(box_.Exists("c/BBS/DFILES/FILES2.DIR"));
  }
}

// An image that cannot be read ends the run as a drive that is not ready
// does: the drive is said to be not ready, its lists cannot be read, and a
// listing there stops the run with 152.
TEST_F(DiscfeedImageTest, AnImageThatCannotBeReadEndsWith152) {
  box_.Put("disc/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"));
  box_.Put("disc/GAMES/PACMAN.ZIP", "p");
  MakeImage(box_.Path("disc"), box_.Path("disc.iso"));
  if (HasFatalFailure()) return;
  const std::string good = box_.Get("disc.iso");
  std::mt19937 random(11);
  std::string noise(good.size(), '\0');
  for (char& c : noise) c = static_cast<char>(random());
  Board({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
         MakeBoard("Games on the disc", "UPLOADS", "D:\\GAMES\\")});
  auto console = [&](const std::string& reason) {
    return "Adding FILES to FILES.DIR.\r\n"
           "Drive D: is not ready; DOSDRIVE_D names " +
           box_.Path("disc.iso").string() + reason +
           ".\r\n"
           "@FILES1.dir     \r\n"
           "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
           "Opening D:\\GAMES\\SFFILES.BBS\r\n"
           "Cannot read D:\\GAMES\\SFFILES.BBS: drive not ready (error "
           "152).\r\n"
           "UPLOADS.dir     \r\n"
           "HD Dir D:\\GAMES\\UPLOADS.dir   \r\n"
           // Said again where the run ends: the listing is on that drive.
           "Drive D: is not ready; DOSDRIVE_D names " +
           box_.Path("disc.iso").string() + reason +
           ".\r\n"
           "D:\\GAMES\\UPLOADS.dir: drive not ready\r\n";
  };
  const std::pair<std::string, std::string> cases[] = {
      {good.substr(0, good.size() / 2), ", which is cut short"},
      {noise, ", which is no CD image"}};
  for (const auto& [bytes, reason] : cases) {
    box_.Put("disc.iso", bytes);
    ToolRun run = Run(box_.Path("disc.iso"));
    EXPECT_EQ(run.status, 152);
    EXPECT_EQ(run.report.rfind("Runtime error 152 at 0002:", 0), 0u)
        << run.report;
    EXPECT_EQ(run.console, console(reason));
    EXPECT_EQ(box_.Get("c/BBS/DFILES/FILES1.DIR"), std::string(147, '\0'));
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
  }
}

// --- Images whose directories cannot be ------------------------------------

// The little-endian half of a both-endian number at `at`.
uint32_t Little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  }
  return value;
}

// The byte of the record named `identifier` in the first sector of the
// directory whose records start at sector `extent`; npos when none.
size_t RecordAt(const std::string& iso, uint32_t extent,
                const std::string& identifier) {
  const size_t sector = static_cast<size_t>(extent) * 2048;
  for (size_t at = sector; at < sector + 2048 && iso[at] != 0;
       at += static_cast<uint8_t>(iso[at])) {
    if (iso.compare(at + 33, static_cast<uint8_t>(iso[at + 32]), identifier) ==
            0 &&
        static_cast<uint8_t>(iso[at + 32]) == identifier.size()) {
      return at;
    }
  }
  return std::string::npos;
}

uint32_t ExtentOf(const std::string& iso, size_t record) {
  return Little32(iso, record + 2);
}

void SetExtent(std::string* iso, size_t record, uint32_t extent) {
  for (int i = 0; i < 4; ++i) {
    (*iso)[record + 2 + i] = static_cast<char>(extent >> (8 * i));
    (*iso)[record + 9 - i] = static_cast<char>(extent >> (8 * i));
  }
}

// A directory record of the disc that points where no directory can be
// (sector 0, the directory that holds it, the root above that) makes that
// directory a data error for every kind of image: discfeed says it cannot
// read the list there and goes on with the other areas; boardview cannot
// open a file there; discareas ends. Each run is bounded in CPU time, so
// that one that recursed or walked without end would fail, not hang.
TEST_F(DiscfeedImageTest, ADirectoryThatCannotBeIsADataError) {
  box_.Put("disc/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"));
  box_.Put("disc/GAMES/PACMAN.ZIP", "p");
  box_.Put("disc/GAMES/SUB/SFFILES.BBS", Crlf("X.ZIP   Below\n"));
  box_.Put("disc/GAMES/SUB/X.ZIP", "x");
  box_.Put("disc/UTIL/SFFILES.BBS", Crlf("TOOLS.ZIP    Tools\n"));
  box_.Put("disc/UTIL/TOOLS.ZIP", "t");
  MakeImage(box_.Path("disc"), box_.Path("disc.iso"));
  if (HasFatalFailure()) return;
  const std::string good = box_.Get("disc.iso");
  const uint32_t root = Little32(good, 16 * 2048 + 156 + 2);
  const size_t games = RecordAt(good, root, "GAMES");
  ASSERT_NE(games, std::string::npos);
  const size_t sub = RecordAt(good, ExtentOf(good, games), "SUB");
  ASSERT_NE(sub, std::string::npos);
  Board({MakeBoard("Sub", "@FILES1", "D:\\GAMES\\SUB\\"),
         MakeBoard("Util", "@FILES2", "D:\\UTIL\\"),
         MakeBoard("Games", "@FILES3", "D:\\GAMES\\")});
  const std::pair<uint32_t, const char*> patches[] = {
      {0, "sector 0"},
      {ExtentOf(good, games), "the directory that holds it"},
      {root, "the root"}};
  for (const auto& [extent, what] : patches) {
    std::string iso = good;
    SetExtent(&iso, sub, extent);
    for (const ImageKind& kind : CdImageKinds()) {
      SCOPED_TRACE(std::string(what) + ", " + kind.name);
      Sandbox images;
      fs::path open, data;
      kind.write(images, iso, &open, &data);
      ToolRun run = RunTool({DISCFEED_PATH,
                             kArgs,
                             box_.Path("work"),
                             {{"DOSDRIVE_C", box_.Path("c").string()},
                              {"DOSDRIVE_D", open.string()},
                              {"DOSTEST_DATE", kToday}},
                             {{RLIMIT_CPU, 20}}});
      EXPECT_EQ(run.status, 1) << run.report;
      EXPECT_NE(run.console.find("Opening D:\\GAMES\\SUB\\SFFILES.BBS\r\n"
                                 "Cannot read D:\\GAMES\\SUB\\SFFILES.BBS: "
                                 "data error (error 154).\r\n"),
                std::string::npos)
          << run.console;
      EXPECT_NE(run.console.find("    Added TOOLS.ZIP\r\n"), std::string::npos);
      EXPECT_NE(run.console.find("    Added PACMAN.ZIP\r\n"),
                std::string::npos);
      EXPECT_EQ(run.console.find("X.ZIP"), std::string::npos);
      const std::string empty_listing =
          "c/BBS/DFILES/FILES1.DIR: " + std::string(147, '\0') + "\n";
      EXPECT_EQ(TakeListings().substr(0, empty_listing.size()), empty_listing);

      run = RunTool({BOARDVIEW_PATH,
                     {"D:\\GAMES\\SUB\\FILES.DIR"},
                     box_.Path("work"),
                     {{"DOSDRIVE_D", open.string()}},
                     {{RLIMIT_CPU, 20}}});
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.console.find("error 154, data error"), std::string::npos)
          << run.console;

      // discareas says it cannot read the directory and walks the rest.
      run = RunTool({DISCAREAS_PATH,
                     {"D", "SFFILES.BBS"},
                     box_.Path("work"),
                     {{"DOSDRIVE_D", open.string()}},
                     {{RLIMIT_CPU, 20}}});
      EXPECT_EQ(run.status, 1) << run.console << run.report;
      EXPECT_EQ(run.console,
                "Cannot read D:\\GAMES\\SUB\\: data error (error 154).\r\n");
      EXPECT_EQ(run.report, "D:\\GAMES\r\nD:\\UTIL\r\n");
    }
  }
}

}  // namespace

}  // namespace dosrt
