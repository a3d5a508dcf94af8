// CD images as volumes: one suite run against every kind of image made from
// the same small tree (an ISO made by xorriso; BIN/CUE pairs of 2048-byte,
// MODE1 and MODE2 raw sectors; Nero images of 2048- and 2336-byte sectors
// written here from the ISO), all through the Volume interface. Then files
// that are no image, images cut short, and crafted images whose records
// claim what the image cannot hold. Skipped when xorriso is not installed.
#include "host/images/image_volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/images/iso9660_records.h"
#include "host/volumes/entry_list.h"
#include "tests/cd_images.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

using Kind = VolumeEntry::Kind;

constexpr size_t kSector = 2048;

// Bytes that differ from sector to sector, so that a read at a wrong place
// shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / kSector) % 251);
  }
  return bytes;
}

// BIG.DAT spans more than two of the volume's 64 KiB reads.
constexpr size_t kBigSize = 150'001;

// --- The suite every kind passes -------------------------------------------

// "NAME 12" for a file, "NAME <DIR>" for a directory.
std::string Show(const VolumeEntry& entry) {
  return entry.name + (entry.kind == Kind::kDirectory
                           ? " <DIR>"
                           : " " + std::to_string(entry.size.value_or(-1)));
}

std::vector<std::string> Sorted(const std::vector<VolumeEntry>& entries) {
  std::vector<std::string> shown;
  for (const VolumeEntry& entry : entries) shown.push_back(Show(entry));
  std::sort(shown.begin(), shown.end());
  return shown;
}

class ImageVolumeTest : public testing::TestWithParam<ImageKind> {
 protected:
  void SetUp() override {
    if (FindProgram("xorriso").empty())
      GTEST_SKIP() << "xorriso is not installed";
    box_.Put("tree/README.TXT", "read me!\r\n");
    box_.Put("tree/NOTES", "notes");  // "NOTES.;1" on the disc
    box_.Put("tree/EMPTY.DAT", "");
    box_.Put("tree/BIG.DAT", Pattern(kBigSize));
    box_.Put("tree/GAMES/ARCADE/PACMAN.ZIP", std::string(200, 'p'));
    box_.Put("tree/GAMES/ARCADE/tetris.zip", "tetris!");
    box_.Put("tree/GAMES/LongFileName.text", "x");
    // Joliet names too, which the volume must not show.
    ToolRun run =
        RunTool({FindProgram("xorriso"),
                 {"-as", "mkisofs", "-J", "-V", "DISC", "-o",
                  box_.Path("made.iso").string(), box_.Path("tree").string()},
                 box_.root(),
                 {}});
    ASSERT_EQ(run.status, 0) << run.console;
    GetParam().write(box_, box_.Get("made.iso"), &image_, &data_);
    ASSERT_EQ(OpenImageVolume(image_.string(), &volume_).code(), 0);
    EXPECT_TRUE(volume_->Root(&root_).ok());
  }

  // The entry `name` of `dir`, as Stat gives it.
  VolumeEntry Entry(const Directory& dir, const std::string& name) {
    VolumeEntry entry;
    entry.name = name;
    EXPECT_EQ(volume_->Stat(dir, &entry).code(), 0) << name;
    return entry;
  }
  Directory Subdirectory(const Directory& dir, const std::string& name) {
    Directory child;
    EXPECT_EQ(volume_->Child(dir, Entry(dir, name), &child).code(), 0) << name;
    return child;
  }
  // The bytes of `count` from `offset` of the open file, or "error N".
  std::string Read(const VolumeFile& file, int64_t offset, size_t count) {
    std::string bytes(count, '\0');
    size_t got = 0;
    IoStatus status = volume_->ReadAt(file, offset, bytes.data(), count, &got);
    if (!status.ok()) return "error " + std::to_string(status.code());
    bytes.resize(got);
    return bytes;
  }

  Sandbox box_;
  fs::path image_;
  fs::path data_;
  std::unique_ptr<Volume> volume_;
  Directory root_;
};

TEST_P(ImageVolumeTest, ListsThePrimaryVolumesNamesKindsAndSizes) {
  std::vector<VolumeEntry> entries;
  ASSERT_EQ(volume_->List(root_, &entries).code(), 0);
  EXPECT_EQ(Sorted(entries),
            (std::vector<std::string>{"BIG.DAT " + std::to_string(kBigSize),
                                      "EMPTY.DAT 0", "GAMES <DIR>", "NOTES 5",
                                      "README.TXT 10"}));

  const Directory games = Subdirectory(root_, "GAMES");
  ASSERT_EQ(volume_->List(games, &entries).code(), 0);
  EXPECT_EQ(Sorted(entries),
            (std::vector<std::string>{"ARCADE <DIR>", "LONGFILE.TEX 1"}));
  const Directory arcade = Subdirectory(games, "ARCADE");
  EXPECT_EQ(arcade.path, "GAMES/ARCADE");
  ASSERT_EQ(volume_->List(arcade, &entries).code(), 0);
  EXPECT_EQ(Sorted(entries),
            (std::vector<std::string>{"PACMAN.ZIP 200", "TETRIS.ZIP 7"}));

  // A directory known by its path alone, as the layer above may keep it.
  Directory by_path;
  by_path.path = "GAMES/ARCADE";
  std::vector<VolumeEntry> again;
  ASSERT_EQ(volume_->List(by_path, &again).code(), 0);
  EXPECT_EQ(Sorted(again), Sorted(entries));
  by_path.path = "GAMES/NOWHERE";
  EXPECT_EQ(volume_->List(by_path, &again).code(), dosrt::kPathNotFound);
}

TEST_P(ImageVolumeTest, KeysTellFilesAndDirectoriesApart) {
  struct stat st;
  ASSERT_EQ(stat(image_.c_str(), &st), 0);
  const VolumeEntry big = Entry(root_, "BIG.DAT");
  EXPECT_EQ(big.key.device, st.st_dev);
  EXPECT_EQ(big.key.inode, st.st_ino);
  EXPECT_EQ(big.key.sector, big.locator.value_or(0) + 1);
  EXPECT_NE(big.key, Entry(root_, "README.TXT").key);
  const Directory games = Subdirectory(root_, "GAMES");
  EXPECT_EQ(games.key, Entry(root_, "GAMES").key);
  EXPECT_NE(games.key, root_.key);
  EXPECT_EQ(root_.key.inode, st.st_ino);
}

TEST_P(ImageVolumeTest, ReadsFilesAtAnyOffset) {
  const std::string big = Pattern(kBigSize);
  VolumeFile file;
  ASSERT_EQ(volume_->Open(root_, Entry(root_, "BIG.DAT"), false, &file).code(),
            0);
  EXPECT_EQ(file.size, static_cast<int64_t>(kBigSize));
  int64_t size = 0;
  ASSERT_EQ(volume_->Size(file, &size).code(), 0);
  EXPECT_EQ(size, static_cast<int64_t>(kBigSize));
  struct Case {
    int64_t offset;
    size_t count;
    size_t want;  // bytes that come
  };
  const Case cases[] = {
      {0, 10, 10},
      {2040, 20, 20},            // across a sector
      {65530, 20, 20},           // across one 64 KiB read and the next
      {1000, 140'000, 140'000},  // several of them at once
      {kBigSize - 5, 100, 5},    // at the end
      {kBigSize, 10, 0},         // at it
      {kBigSize + 4096, 10, 0},  // past it
      {70'000, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string want =
        c.want == 0 ? "" : big.substr(static_cast<size_t>(c.offset), c.want);
    EXPECT_EQ(Read(file, c.offset, c.count), want)
        << "offset " << c.offset << " count " << c.count;
  }
  // The whole file in small pieces, as a list file is read.
  std::string whole;
  for (int64_t at = 0; at < static_cast<int64_t>(kBigSize); at += 512) {
    whole += Read(file, at, 512);
  }
  EXPECT_TRUE(whole == big);
  EXPECT_EQ(volume_->Close(&file).code(), 0);
  EXPECT_FALSE(file.is_open());

  // Files of other directories, and an empty one.
  const Directory arcade = Subdirectory(Subdirectory(root_, "GAMES"), "ARCADE");
  ASSERT_EQ(
      volume_->Open(arcade, Entry(arcade, "TETRIS.ZIP"), false, &file).code(),
      0);
  EXPECT_EQ(Read(file, 0, 100), "tetris!");
  EXPECT_TRUE(volume_->Close(&file).ok());
  ASSERT_EQ(
      volume_->Open(root_, Entry(root_, "EMPTY.DAT"), false, &file).code(), 0);
  EXPECT_EQ(Read(file, 0, 100), "");
  EXPECT_TRUE(volume_->Close(&file).ok());
}

TEST_P(ImageVolumeTest, OpensByExactNameAlone) {
  VolumeEntry by_name;
  by_name.name = "README.TXT";  // no locator, kind or size
  VolumeFile file;
  ASSERT_EQ(volume_->Open(root_, by_name, false, &file).code(), 0);
  EXPECT_EQ(Read(file, 0, 100), "read me!\r\n");
  EXPECT_TRUE(volume_->Close(&file).ok());
  // Names are the volume's own, exactly: no case folding, no version.
  for (const char* name : {"readme.txt", "README.TXT;1", "NOTES.", ""}) {
    by_name.name = name;
    EXPECT_EQ(volume_->Open(root_, by_name, false, &file).code(),
              dosrt::kFileNotFound)
        << name;
    EXPECT_EQ(volume_->Stat(root_, &by_name).code(), dosrt::kFileNotFound)
        << name;
  }
}

TEST_P(ImageVolumeTest, RefusesWritesDirectoriesAndMissingNames) {
  VolumeFile file;
  EXPECT_EQ(
      volume_->Open(root_, Entry(root_, "README.TXT"), true, &file).code(),
      dosrt::kWriteProtected);
  EXPECT_EQ(volume_->Create(root_, "NEW.TXT", &file).code(),
            dosrt::kWriteProtected);
  EXPECT_EQ(volume_->Open(root_, Entry(root_, "GAMES"), false, &file).code(),
            dosrt::kAccessDenied);
  VolumeEntry missing;
  missing.name = "NOSUCH.DAT";
  EXPECT_EQ(volume_->Open(root_, missing, false, &file).code(),
            dosrt::kFileNotFound);
  EXPECT_EQ(volume_->Stat(root_, &missing).code(), dosrt::kFileNotFound);
  Directory child;
  EXPECT_EQ(volume_->Child(root_, missing, &child).code(),
            dosrt::kPathNotFound);
  EXPECT_EQ(volume_->Child(root_, Entry(root_, "NOTES"), &child).code(),
            dosrt::kPathNotFound);
  EXPECT_FALSE(file.is_open());

  // An open file cannot be written or cut either.
  ASSERT_EQ(volume_->Open(root_, Entry(root_, "NOTES"), false, &file).code(),
            0);
  size_t put = 1;
  EXPECT_EQ(volume_->WriteAt(file, 0, "x", 1, &put).code(),
            dosrt::kWriteProtected);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(volume_->Truncate(file, 0).code(), dosrt::kWriteProtected);
  EXPECT_EQ(Read(file, 0, 100), "notes");
}

TEST_P(ImageVolumeTest, HandlesStandForOpenFilesOnly) {
  VolumeFile notes, readme;
  ASSERT_EQ(volume_->Open(root_, Entry(root_, "NOTES"), false, &notes).code(),
            0);
  ASSERT_EQ(
      volume_->Open(root_, Entry(root_, "README.TXT"), false, &readme).code(),
      0);
  EXPECT_NE(notes.handle, readme.handle);
  VolumeFile closed = notes;
  EXPECT_EQ(volume_->Close(&notes).code(), 0);
  EXPECT_EQ(Read(readme, 0, 4), "read");
  EXPECT_EQ(Read(closed, 0, 4), "error 103");
  int64_t size;
  EXPECT_EQ(volume_->Size(closed, &size).code(), dosrt::kFileNotOpen);
  EXPECT_EQ(volume_->Close(&closed).code(), dosrt::kFileNotOpen);
  EXPECT_FALSE(closed.is_open());
  VolumeFile never;
  EXPECT_EQ(Read(never, 0, 4), "error 103");
}

TEST_P(ImageVolumeTest, AnImageThatShrinksGivesDataErrors) {
  // What was read stays as read; what lies past the new end is an error,
  // never bytes that were not there.
  VolumeFile file;
  ASSERT_EQ(volume_->Open(root_, Entry(root_, "BIG.DAT"), false, &file).code(),
            0);
  const Directory games = Subdirectory(root_, "GAMES");
  ASSERT_EQ(truncate(data_.c_str(), 20 * 2048), 0);
  EXPECT_EQ(Read(file, kBigSize - 100, 100), "error 154");
  std::vector<VolumeEntry> entries;
  EXPECT_EQ(volume_->List(games, &entries).code(), dosrt::kDataError);
}

// A directory's records are read once while its names are looked up, one
// by one, between the looks into its subdirectories: with the image cut
// short once the root and GAMES were read, every name of either is still
// found and GAMES's directories entered, while a directory not read
// before gives the data error.
TEST_P(ImageVolumeTest, DirectoriesAreReadOnceForTheirNames) {
  std::vector<VolumeEntry> root_entries, games_entries;
  ASSERT_EQ(volume_->List(root_, &root_entries).code(), 0);
  const Directory games = Subdirectory(root_, "GAMES");
  ASSERT_EQ(volume_->List(games, &games_entries).code(), 0);
  ASSERT_EQ(truncate(data_.c_str(), 20 * 2048), 0);
  for (const auto& [dir, entries] :
       {std::pair{root_, root_entries}, std::pair{games, games_entries}}) {
    for (const VolumeEntry& listed : entries) {
      SCOPED_TRACE(listed.name);
      VolumeEntry asked(listed.name);
      ASSERT_EQ(volume_->Stat(dir, &asked).code(), 0);
      EXPECT_EQ(Show(asked), Show(listed));
    }
  }
  Directory arcade;
  ASSERT_EQ(volume_->Child(games, VolumeEntry("ARCADE"), &arcade).code(), 0);
  std::vector<VolumeEntry> entries;
  EXPECT_EQ(volume_->List(arcade, &entries).code(), dosrt::kDataError);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageVolumeTest,
                         testing::ValuesIn(CdImageKinds()),
                         [](const testing::TestParamInfo<ImageKind>& info) {
                           return std::string(info.param.name);
                         });

// --- Files that are no image, or no whole one ------------------------------

class NotAnImageTest : public testing::Test {
 protected:
  void SetUp() override {
    if (FindProgram("xorriso").empty())
      GTEST_SKIP() << "xorriso is not installed";
    box_.Put("tree/A.TXT", "a");
    box_.Put("tree/B.DAT", Pattern(50'000));
    ToolRun run =
        RunTool({FindProgram("xorriso"),
                 {"-as", "mkisofs", "-o", box_.Path("made.iso").string(),
                  box_.Path("tree").string()},
                 box_.root(),
                 {}});
    ASSERT_EQ(run.status, 0) << run.console;
    iso_ = box_.Get("made.iso");
  }
  int Open(const fs::path& path) {
    std::unique_ptr<Volume> volume;
    return OpenImageVolume(path.string(), &volume).code();
  }
  Sandbox box_;
  std::string iso_;
};

// Each says why: no CD image, a sheet's FILE that is not there, cut short.
TEST_F(NotAnImageTest, DriveNotReady) {
  using Problem = ImageProblem::Kind;
  const std::string half = iso_.substr(0, iso_.size() / 2);
  const std::string raw = RawSectors(iso_, 1);
  // Nero images whose data track follows audio, so that no sectors are
  // found at the file's start when their footer is not taken.
  const std::string nero = NeroImage(iso_, 3, 300);
  const size_t footer = 300 * 2352 + iso_.size() / kSector * 2336;
  std::string tracks;
  for (int i = 1; i <= 100; ++i) {
    tracks += "TRACK " + std::to_string(i) + " MODE1/2352\nINDEX 01 00:00:00\n";
  }
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // written to the box
    const char* open;
    Problem want;
    const char* file = "";  // the FILE not there, as written
  };
  const Case cases[] = {
      {"a text file",
       {{"notes.iso", "just some words\n"}},
       "notes.iso",
       Problem::kNoImage},
      {"an empty file", {{"empty.iso", ""}}, "empty.iso", Problem::kNoImage},
      {"a directory", {{"dir.iso/x", "x"}}, "dir.iso", Problem::kNoImage},
      {"nothing there", {}, "missing.iso", Problem::kNoImage},
      {"an ISO cut short",
       {{"half.iso", half}},
       "half.iso",
       Problem::kCutShort},
      {"an ISO of its descriptors only",
       {{"head.iso", iso_.substr(0, 18 * kSector)}},
       "head.iso",
       Problem::kCutShort},
      {"an ISO cut before its descriptors",
       {{"start.iso", iso_.substr(0, 16 * kSector)}},
       "start.iso",
       Problem::kNoImage},
      {"a cue sheet without its bin",
       {{"lone.cue", CueSheet("lone.bin", "MODE1/2352")}},
       "lone.cue",
       Problem::kMissingFile,
       "lone.bin"},
      {"a FILE in capitals that is there in no case",
       {{"cpm.cue", CueSheet("CPM.BIN", "MODE1/2352")}, {"cpm.img", raw}},
       "cpm.cue",
       Problem::kMissingFile,
       "CPM.BIN"},
      {"a FILE below a directory that is not there",
       {{"x.cue", CueSheet("TRACKS\\X.BIN", "MODE1/2352")}},
       "x.cue",
       Problem::kMissingFile,
       "TRACKS\\X.BIN"},
      {"a bin whose sheet names a bin that is not there",
       {{"game.bin", raw}, {"Game.Cue", CueSheet("track1.bin", "MODE1/2352")}},
       "game.bin",
       Problem::kMissingFile,
       "track1.bin"},
      {"a cue sheet whose bin is cut short",
       {{"cut.cue", CueSheet("cut.bin", "MODE1/2352")},
        {"cut.bin", raw.substr(0, raw.size() / 2)}},
       "cut.cue",
       Problem::kCutShort},
      {"a cue sheet whose plain bin is cut short",
       {{"cut.cue", CueSheet("cut.bin", "MODE1/2048")}, {"cut.bin", half}},
       "cut.cue",
       Problem::kCutShort},
      {"a cue sheet whose bin ends before the descriptors",
       {{"cut.cue", CueSheet("cut.bin", "MODE1/2352")},
        {"cut.bin", raw.substr(0, 10 * 2352)}},
       "cut.cue",
       Problem::kCutShort},
      {"a cue sheet whose bin holds no volume",
       {{"noise.cue", CueSheet("noise.bin", "MODE1/2352")},
        {"noise.bin", std::string(100 * 2352, 'x')}},
       "noise.cue",
       Problem::kNoImage},
      {"a cue sheet of audio only",
       {{"cd.cue",
         "FILE \"cd.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
        {"cd.bin", raw}},
       "cd.cue",
       Problem::kNoImage},
      {"a cue sheet of sectors not read",
       {{"xa.cue", CueSheet("xa.bin", "MODE2/2324")}, {"xa.bin", raw}},
       "xa.cue",
       Problem::kNoImage},
      {"a cue sheet of more tracks than a disc holds",
       {{"many.cue", "FILE \"many.bin\" BINARY\n" + tracks}, {"many.bin", raw}},
       "many.cue",
       Problem::kNoImage},
      {"a text file called a cue sheet",
       {{"notes.cue", "these are my notes\n"}},
       "notes.cue",
       Problem::kNoImage},
      {"a cue sheet naming a directory",
       {{"dir.cue", CueSheet("sub", "MODE1/2048")}, {"sub/x", "x"}},
       "dir.cue",
       Problem::kMissingFile,
       "sub"},
      {"a Nero footer pointing past the file",
       {{"far.nrg",
         std::string(nero).replace(nero.size() - 8, 8, Big(1u << 30, 8))}},
       "far.nrg",
       Problem::kNoImage},
      {"a Nero track longer than the image",
       {{"long.nrg", std::string(nero).replace(footer + 8 + 32 + 8, 8,
                                               Big(footer * 2, 8))}},
       "long.nrg",
       Problem::kNoImage},
      {"a Nero image cut short",
       {{"cut.nrg", NeroImage(half, 3)}},
       "cut.nrg",
       Problem::kCutShort},
  };
  for (const Case& c : cases) {
    Sandbox box;
    for (const auto& [name, bytes] : c.files) box.Put(name, bytes);
    std::unique_ptr<Volume> volume;
    ImageProblem problem;
    EXPECT_EQ(
        OpenImageVolume(box.Path(c.open).string(), &volume, &problem).code(),
        dosrt::kDriveNotReady)
        << c.what;
    EXPECT_EQ(volume, nullptr) << c.what;
    EXPECT_EQ(problem.kind, c.want) << c.what;
    EXPECT_EQ(problem.file, c.file) << c.what;
  }
}

TEST_F(NotAnImageTest, AnIsoEndingAsANeroFooterIsStillAnIso) {
  // Last bytes that only look like a Nero footer, as a file on the disc
  // may hold them.
  const fs::path path =
      box_.Put("odd.iso", iso_ + std::string(kSector - 12, 'x') + "NER5" +
                              Big(iso_.size(), 8));
  std::unique_ptr<Volume> volume;
  ASSERT_EQ(OpenImageVolume(path.string(), &volume).code(), 0);
  Directory root;
  EXPECT_TRUE(volume->Root(&root).ok());
  std::vector<VolumeEntry> entries;
  ASSERT_EQ(volume->List(root, &entries).code(), 0);
  EXPECT_EQ(Sorted(entries),
            (std::vector<std::string>{"A.TXT 1", "B.DAT 50000"}));
}

// --- Crafted images ----------------------------------------------------------

// The image's volume and its root's entries; empty when both are had,
// else "open N" or "list N".
std::string OpenRoot(const fs::path& path, std::unique_ptr<Volume>* volume,
                     Directory* root, std::vector<VolumeEntry>* entries) {
  IoStatus status = OpenImageVolume(path.string(), volume);
  if (!status.ok()) return "open " + std::to_string(status.code());
  EXPECT_TRUE((*volume)->Root(root).ok());
  status = (*volume)->List(*root, entries);
  if (!status.ok()) return "list " + std::to_string(status.code());
  return "";
}

// The entries as Show gives them, separated by ", ".
std::string Shown(const std::vector<VolumeEntry>& entries) {
  std::string shown;
  for (const VolumeEntry& entry : entries) {
    shown += (shown.empty() ? "" : ", ") + Show(entry);
  }
  return shown;
}

// A file entry opened and read whole: "=bytes", or ":N" for its error.
std::string ReadWhole(Volume& volume, const Directory& dir,
                      const VolumeEntry& entry) {
  VolumeFile file;
  std::string bytes(static_cast<size_t>(entry.size.value_or(0)), '\0');
  size_t got = 0;
  IoStatus status = volume.Open(dir, entry, false, &file);
  if (status.ok()) {
    status = volume.ReadAt(file, 0, bytes.data(), bytes.size(), &got);
    EXPECT_TRUE(volume.Close(&file).ok());
  }
  return status.ok() ? "=" + bytes.substr(0, got)
                     : ":" + std::to_string(status.code());
}

// A directory entered and listed: "/ N" with its number of names, or "/:E"
// for the error of entering or listing it; `child` is the directory.
std::string EnterWhole(Volume& volume, const Directory& dir,
                       const VolumeEntry& entry, Directory* child) {
  std::vector<VolumeEntry> inner;
  IoStatus status = volume.Child(dir, entry, child);
  if (status.ok()) status = volume.List(*child, &inner);
  return status.ok() ? "/ " + std::to_string(inner.size())
                     : "/:" + std::to_string(status.code());
}

// The root's listing as ListInto gives it, straight from the image in a
// volume that has kept nothing, shown as OpenRoot and Shown show List's:
// "list N" when it fails.
std::string ShownInto(const fs::path& path) {
  std::unique_ptr<Volume> volume;
  Directory root;
  if (!OpenImageVolume(path.string(), &volume).ok()) return "";
  EXPECT_TRUE(volume->Root(&root).ok());
  EntryList listed;
  const IoStatus status = volume->ListInto(root, &listed);
  if (!status.ok()) return "list " + std::to_string(status.code());
  std::vector<VolumeEntry> entries;
  for (uint32_t at = 0; at < listed.size(); ++at) {
    entries.push_back(listed.entry(at));
  }
  return Shown(entries);
}

// What a volume shows of an image: "open N" when it cannot be opened, else
// the root's listing (or "list N"), then for each file of it the outcome of
// opening and reading it all ("NAME=bytes" or "NAME:N"). The listing that
// ListInto gives, read straight from the image, is the same, or the
// outcome says how it is not.
std::string Outcome(const std::string& image) {
  Sandbox box;
  const fs::path path = box.Put("crafted.iso", image);
  std::unique_ptr<Volume> volume;
  Directory root;
  std::vector<VolumeEntry> entries;
  const std::string failed = OpenRoot(path, &volume, &root, &entries);
  const std::string into = ShownInto(path);
  if (failed.rfind("open ", 0) != 0 &&
      into != (failed.empty() ? Shown(entries) : failed)) {
    return "ListInto gives " + into;
  }
  if (!failed.empty()) return failed;
  std::string shown = Shown(entries);
  for (const VolumeEntry& entry : entries) {
    Directory child;
    shown += "; " + entry.name +
             (entry.kind == Kind::kDirectory
                  ? EnterWhole(*volume, root, entry, &child)
                  : ReadWhole(*volume, root, entry));
  }
  return shown;
}

TEST(CraftedImageTest, RecordsAreCheckedAgainstTheImage) {
  const std::string terminator = IsoDescriptor(255, 0, 0, 0);
  const std::string primary = IsoDescriptor(1, 24, 20, kSector);
  // File data at sectors 22 and 23.
  const std::map<size_t, std::string> data = {{22, "twenty-two"},
                                              {23, "twenty-three"}};
  auto with = [&](std::map<size_t, std::string> sectors) {
    sectors.insert(data.begin(), data.end());
    return sectors;
  };
  struct Case {
    const char* what;
    std::string image;
    std::string want;
  };
  std::string padded_sector = IsoDots(20) + IsoRecord("A.DAT;1", 22, 10, false);
  padded_sector +=
      std::string(100, '\0') + IsoRecord("LOST.DAT;1", 23, 5, false);
  // Records of 48 bytes from byte 68 on: the 42nd starts at 2036 and
  // would end past the sector.
  std::string run_past = IsoDots(20);
  for (int i = 0; i < 42; ++i) {
    run_past +=
        IsoRecord("FILLER" + std::to_string(10 + i) + ".DAT;1", 22, 1, false);
  }
  const Case cases[] = {
      {"a plain volume",
       IsoImage(24, {primary, terminator},
                with({{20, IsoDots(20) + IsoRecord("A.DAT;1", 22, 10, false) +
                               IsoRecord("B.DAT;1", 23, 12, false)}})),
       "A.DAT 10, B.DAT 12; A.DAT=twenty-two; B.DAT=twenty-three"},
      {"names as DOS showed them",
       IsoImage(
           24, {primary, terminator},
           with({{20, IsoDots(20) + IsoRecord("README.;1", 22, 3, false) +
                          IsoRecord("NOVERSION", 22, 3, false) +
                          IsoRecord(";1", 22, 3, false) +
                          IsoRecord(".;1", 22, 3, false) +
                          IsoRecord("SUB", 21, kSector, true)},
                 {21, IsoDots(21) + IsoRecord("IN.TXT;1", 23, 2, false)}})),
       "README 3, NOVERSION 3, SUB <DIR>; README=twe; NOVERSION=twe; SUB/ 1"},
      {"a name recorded twice: the first counts (a file over 4 GiB)",
       IsoImage(
           24, {primary, terminator},
           with({{20, IsoDots(20) + IsoRecord("SAME.DAT;1", 22, 10, false) +
                          IsoRecord("SAME.DAT;1", 23, 12, false)}})),
       "SAME.DAT 10; SAME.DAT=twenty-two"},
      // A root that no directory's records can be leaves no disc to read.
      {"a root that claims 4 GiB in a small image",
       IsoImage(24, {IsoDescriptor(1, 24, 20, 0xFFFFFFFF), terminator}, {}),
       "open 152"},
      {"a root beyond the image",
       IsoImage(24, {IsoDescriptor(1, 24, 24, kSector), terminator}, {}),
       "open 152"},
      {"a root at sector 0",
       IsoImage(24, {IsoDescriptor(1, 24, 0, kSector), terminator}, {}),
       "open 152"},
      {"a root in the system area",
       IsoImage(24, {IsoDescriptor(1, 24, 15, kSector), terminator}, {}),
       "open 152"},
      {"a file and a directory beyond the image",
       IsoImage(
           24, {primary, terminator},
           with({{20, IsoDots(20) + IsoRecord("FAR.DAT;1", 1000, 10, false) +
                          IsoRecord("END.DAT;1", 23, 2049, false) +
                          IsoRecord("FAR", 5000, kSector, true)}})),
       "FAR.DAT 10, END.DAT 2049, FAR <DIR>; FAR.DAT:154; END.DAT:154; "
       "FAR/:154"},
      {"a record that runs past its sector",
       IsoImage(24, {IsoDescriptor(1, 24, 20, 2 * kSector), terminator},
                with({{20, run_past}})),
       "list 154"},
      {"a record shorter than its name",
       IsoImage(24, {primary, terminator},
                with({{20, IsoDots(20) + std::string("\x22\0", 2) +
                               std::string(30, '\0') + "\x40" + "X"}})),
       "list 154"},
      {"a zero length byte fills the rest of a sector",
       IsoImage(24, {IsoDescriptor(1, 24, 20, 2 * kSector), terminator},
                with({{20, padded_sector},
                      {21, IsoRecord("C.DAT;1", 23, 6, false)}})),
       "A.DAT 10, C.DAT 6; A.DAT=twenty-two; C.DAT=twenty"},
      {"Joliet names are not used",
       IsoImage(
           24, {primary, IsoDescriptor(2, 24, 21, kSector), terminator},
           with({{20, IsoDots(20) + IsoRecord("PRIMARY.TXT;1", 22, 3, false)},
                 {21, IsoDots(21) +
                          IsoRecord("joliet name.txt;1", 23, 3, false)}})),
       "PRIMARY.TXT 3; PRIMARY.TXT=twe"},
      {"no primary volume before the terminator",
       IsoImage(24, {IsoDescriptor(2, 24, 20, kSector), terminator, primary},
                {}),
       "open 152"},
      {"sectors of 512 bytes",
       IsoImage(24, {IsoDescriptor(1, 24, 20, kSector, 512), terminator}, {}),
       "open 152"},
      {"a volume larger than the image",
       IsoImage(24, {IsoDescriptor(1, 25, 20, kSector), terminator}, {}),
       "open 152"},
      {"a volume no larger than its descriptors",
       IsoImage(24, {IsoDescriptor(1, 16, 20, kSector), terminator}, {}),
       "open 152"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.image), c.want) << c.what;
  }
}

// Runs `work` in a child process and gives what it returns; a child that
// dies (a stack overflow from recursion on the image's records) or runs
// past 30 seconds (a walk without end) gives "killed by signal N", so that
// such a volume fails the test rather than ending or hanging it.
std::string InChild(const std::function<std::string()>& work) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    alarm(30);
    const std::string out = work();
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFSIGNALED(wstatus)) {
    return "killed by signal " + std::to_string(WTERMSIG(wstatus));
  }
  return out;
}

// What a walk of the disc shows: the root's names, then each directory
// entered from its parent in turn (at most 20), "PATH/ N" with its number
// of names or "PATH/:E" for the error of entering or listing it, and each
// file's bytes ("NAME=bytes"); then each of `by_path` listed as a
// directory known by its path alone ("by path PATH/ N" or ":E").
std::string Walk(const std::string& image,
                 const std::vector<std::string>& by_path) {
  Sandbox box;
  const fs::path path = box.Put("crafted.iso", image);
  return InChild([&] {
    std::unique_ptr<Volume> volume;
    Directory root;
    std::vector<VolumeEntry> entries;
    const std::string failed = OpenRoot(path, &volume, &root, &entries);
    if (!failed.empty()) return failed;
    std::string out = Shown(entries);
    std::vector<Directory> pending = {root};
    for (size_t at = 0; at < pending.size() && at < 20; ++at) {
      const Directory dir = pending[at];
      if (!volume->List(dir, &entries).ok()) continue;
      for (const VolumeEntry& entry : entries) {
        const std::string name =
            (dir.path.empty() ? "" : dir.path + "/") + entry.name;
        if (entry.kind != Kind::kDirectory) {
          out += "; " + name + ReadWhole(*volume, dir, entry);
          continue;
        }
        Directory child;
        const std::string entered = EnterWhole(*volume, dir, entry, &child);
        out += "; " + name + entered;
        if (entered.starts_with("/ ")) pending.push_back(child);
      }
    }
    for (const std::string& known : by_path) {
      Directory dir;
      dir.path = known;
      const IoStatus status = volume->List(dir, &entries);
      out += "; by path " + known +
             (status.ok() ? "/ " + std::to_string(entries.size())
                          : "/:" + std::to_string(status.code()));
    }
    return out;
  });
}

// A directory whose records lie in the first 16 sectors (extent 0 among
// them) or are those of itself or of a directory above it is a data error
// when it is entered or listed, by its parent or by its path; its parent
// lists as ever, and an empty file may have extent 0.
TEST(CraftedImageTest, DirectoriesThatCannotBeAreDataErrors) {
  const std::string terminator = IsoDescriptor(255, 0, 0, 0);
  const std::string primary = IsoDescriptor(1, 26, 20, kSector);
  const std::string file = IsoRecord("F.TXT;1", 25, 4, false);
  auto image = [&](std::map<size_t, std::string> sectors) {
    sectors[25] = "data";
    return IsoImage(26, {primary, terminator}, sectors);
  };
  struct Case {
    const char* what;
    std::string image;
    std::vector<std::string> by_path;
    std::string want;
  };
  const Case cases[] = {
      {"a subdirectory of extent 0, and an empty file of extent 0",
       image({{20, IsoDots(20) + IsoRecord("SUB", 0, kSector, true) +
                       IsoRecord("EMPTY.DAT;1", 0, 0, false) + file}}),
       {"SUB", "SUB/INNER"},
       "SUB <DIR>, EMPTY.DAT 0, F.TXT 4; SUB/:154; EMPTY.DAT=; F.TXT=data; "
       "by path SUB/:154; by path SUB/INNER/:154"},
      {"a subdirectory in the system area",
       image({{20, IsoDots(20) + IsoRecord("SUB", 15, kSector, true) + file}}),
       {"SUB"},
       "SUB <DIR>, F.TXT 4; SUB/:154; F.TXT=data; by path SUB/:154"},
      {"a subdirectory that is its own directory",
       image({{20, IsoDots(20) + IsoRecord("SELF", 20, kSector, true) + file}}),
       {"SELF", "SELF/SELF"},
       "SELF <DIR>, F.TXT 4; SELF/:154; F.TXT=data; by path SELF/:154; "
       "by path SELF/SELF/:154"},
      {"a subdirectory that is its parent",
       image({{20, IsoDots(20) + IsoRecord("A", 21, kSector, true)},
              {21, IsoDots(21) + IsoRecord("UP", 20, kSector, true) + file}}),
       {"A", "A/UP"},
       "A <DIR>; A/ 2; A/UP/:154; A/F.TXT=data; by path A/ 2; "
       "by path A/UP/:154"},
      {"a subdirectory that is a directory further up",
       image({{20, IsoDots(20) + IsoRecord("A", 21, kSector, true)},
              {21, IsoDots(21) + IsoRecord("B", 22, kSector, true)},
              {22, IsoDots(22) + IsoRecord("C", 23, kSector, true)},
              {23, IsoDots(23) + IsoRecord("BACK", 21, kSector, true) + file}}),
       {"A/B/C/BACK"},
       "A <DIR>; A/ 1; A/B/ 1; A/B/C/ 2; A/B/C/BACK/:154; A/B/C/F.TXT=data; "
       "by path A/B/C/BACK/:154"},
      {"two names of one directory are no loop",
       image({{20, IsoDots(20) + IsoRecord("ONE", 21, kSector, true) +
                       IsoRecord("TWO", 21, kSector, true)},
              {21, IsoDots(21) + file}}),
       {"TWO"},
       "ONE <DIR>, TWO <DIR>; ONE/ 1; TWO/ 1; ONE/F.TXT=data; TWO/F.TXT=data; "
       "by path TWO/ 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.image, c.by_path), c.want) << c.what;
  }
}

// A chain of directories each below the last is read to kMaxDiscDepth
// levels, and no deeper.
TEST(CraftedImageTest, DirectoriesDeeperThanTheBoundAreDataErrors) {
  const size_t depth = kMaxDiscDepth + 1;
  std::map<size_t, std::string> sectors;
  for (size_t i = 0; i <= depth; ++i) {
    const uint32_t at = static_cast<uint32_t>(20 + i);
    sectors[at] =
        IsoDots(at) + (i < depth ? IsoRecord("D", at + 1, kSector, true)
                                 : IsoRecord("END.TXT;1", 20, 0, false));
  }
  const std::string image = IsoImage(
      20 + depth + 1,
      {IsoDescriptor(1, static_cast<uint32_t>(20 + depth + 1), 20, kSector),
       IsoDescriptor(255, 0, 0, 0)},
      sectors);
  std::string deepest = "D";
  for (int i = 1; i < kMaxDiscDepth; ++i) deepest += "/D";
  const std::string out = Walk(image, {deepest, deepest + "/D"});
  EXPECT_NE(out.find("; by path " + deepest + "/ 1; "), std::string::npos)
      << out.substr(0, 200);
  EXPECT_EQ(out.substr(out.size() - 9), "/D/D/:154") << out.substr(0, 200);
}

TEST(CraftedImageTest, DescriptorsAreLookedAtUpToABound) {
  // Boot records without end: a primary volume after the 64th is not looked
  // for.
  std::string descriptors;
  for (int i = 0; i < 63; ++i) descriptors += IsoDescriptor(0, 0, 0, 0);
  descriptors += IsoDescriptor(1, 200, 100, kSector);
  dosrt::iso9660::PrimaryVolume primary;
  ASSERT_EQ(FindPrimaryVolume(
                std::span<const uint8_t>(
                    reinterpret_cast<const uint8_t*>(descriptors.data()),
                    descriptors.size()),
                &primary)
                .code(),
            0);
  EXPECT_EQ(primary.sectors, 200);
  EXPECT_EQ(primary.root_extent, 100u);
  descriptors.insert(0, IsoDescriptor(0, 0, 0, 0));
  EXPECT_EQ(FindPrimaryVolume(
                std::span<const uint8_t>(
                    reinterpret_cast<const uint8_t*>(descriptors.data()),
                    descriptors.size()),
                &primary)
                .code(),
            dosrt::kDriveNotReady);
}

}  // namespace

}  // namespace dosrt
