// The host layer on scratch directories: drive mapping, name matching by
// case and by 8.3 rules, wildcards, '..' at a drive's root, and the error
// numbers.
#include "host/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/volumes/host_paths.h"
#include "host/volumes/host_volume.h"
#include "tests/tool_runner.h"
#include "text/dos_names.h"

namespace dosrt {

namespace {

// The names in a host directory.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    host::ForgetDirectories();
    unsetenv("DOSDRIVE_C");
    unsetenv("DOSDRIVE_D");
    unsetenv("DOSDRIVE_E");
  }
  void TearDown() override { SetUp(); }
  // Maps the drive; a run takes its mappings once, so what was found
  // under the old one is forgotten.
  void Map(char drive, const fs::path& dir) {
    setenv((std::string("DOSDRIVE_") + drive).c_str(), dir.c_str(), 1);
    host::ForgetDirectories();
  }
  // Puts a file whose bytes are its own path in the sandbox.
  void PutNamed(const std::string& relative) { box_.Put(relative, relative); }
  // What a name read from a file finds, and what a command line's finds.
  std::string Where(const std::string& dos_name) {
    return DosFileBytes(dos_name);
  }
  std::string WhereGiven(const std::string& name) {
    return DosFileBytes(name, host::NameFrom::kArgument);
  }
  std::string Find(const std::string& pattern) {
    host::FoundFile found;
    IoStatus status = host::FindFirst(pattern, &found);
    if (!status.ok()) return "error " + std::to_string(status.code());
    return found.name + " " + std::to_string(found.size);
  }
  Sandbox box_;
};

TEST_F(HostTest, DrivesMapToTheirDirectories) {
  PutNamed("disc/GAMES/SFFILES.BBS");
  PutNamed("c/BBS/FBOARDS.DAT");
  PutNamed("a-file");
  EXPECT_EQ(Where("D:\\GAMES\\SFFILES.BBS"), "error 3");  // no mapping
  Map('D', box_.Path("missing"));
  EXPECT_EQ(Where("D:\\GAMES\\SFFILES.BBS"), "error 152");
  Map('D', box_.Path("a-file"));
  EXPECT_EQ(Where("D:\\GAMES\\SFFILES.BBS"), "error 152");
  Map('D', box_.Path("disc"));
  Map('C', box_.Path("c"));
  EXPECT_EQ(Where("D:\\GAMES\\SFFILES.BBS"), "disc/GAMES/SFFILES.BBS");
  EXPECT_EQ(Where("d:/games/sffiles.bbs"), "disc/GAMES/SFFILES.BBS");
  EXPECT_EQ(Where("D:GAMES\\SFFILES.BBS"), "disc/GAMES/SFFILES.BBS");
  EXPECT_EQ(Where("D:\\"), "error 5");  // the root itself: a directory
  EXPECT_EQ(Where("D:"), "error 5");
  EXPECT_EQ(Where("\\BBS\\fboards.dat"), "c/BBS/FBOARDS.DAT");  // drive C
  EXPECT_EQ(Where("D:\\GAMES\\NONE.BBS"), "error 2");
  EXPECT_EQ(Where("D:\\NONE\\SFFILES.BBS"), "error 3");
  EXPECT_EQ(Where("D:\\GAMES\\SFFILES.BBS\\X"), "error 3");
  // A command line's host path, and one relative to the current directory.
  EXPECT_EQ(WhereGiven(box_.Path("C/bbs/fboards.DAT").string()),
            "c/BBS/FBOARDS.DAT");
  fs::path cwd = fs::current_path();
  fs::current_path(box_.Path("c/BBS"));
  EXPECT_EQ(Where("fboards.dat"), "c/BBS/FBOARDS.DAT");
  EXPECT_EQ(WhereGiven("..\\BBS\\.\\fboards.dat"), "c/BBS/FBOARDS.DAT");
  fs::current_path(cwd);
}

// A name read from a board record or a list is a DOS name: it never leaves
// the drives, however it is written, as DOS itself takes it. A command
// line's name may still be a host path.
TEST_F(HostTest, NamesFromFilesStayOnTheirDrives) {
  PutNamed("secret.txt");
  PutNamed("c/srv/else/EVIL.DIR");
  PutNamed("c/BBS/DFILES/FBOARDS.DAT");
  const std::string deep =
      "c/" + std::string(70, 'd') + "/" + std::string(70, 'e') + "/DEEP.TXT";
  PutNamed(deep);
  Map('C', box_.Path("c"));
  // A leading '/' is a separator: the root of drive C.
  EXPECT_EQ(Where("/srv/else/EVIL.DIR"), "c/srv/else/EVIL.DIR");
  EXPECT_EQ(Where("/srv\\else/evil.dir"), "c/srv/else/EVIL.DIR");
  EXPECT_EQ(Where(box_.Path("secret.txt").string()), "error 3");
  EXPECT_EQ(WhereGiven(box_.Path("secret.txt").string()), "secret.txt");
  // '..' stops at a drive's root, and in a relative name at the current
  // directory.
  EXPECT_EQ(Where("C:\\..\\..\\..\\..\\secret.txt"), "error 2");
  fs::path cwd = fs::current_path();
  fs::current_path(box_.Path("c/BBS/DFILES"));
  EXPECT_EQ(Where("..\\..\\..\\secret.txt"), "error 2");
  EXPECT_EQ(Where("..\\..\\..\\FBOARDS.DAT"), "c/BBS/DFILES/FBOARDS.DAT");
  EXPECT_EQ(WhereGiven("../../../secret.txt"), "secret.txt");
  // A host path from a command line is not held to the 79 bytes of a DOS
  // name; a DOS name is (cut there, its last part is what is left of the
  // directory's name).
  EXPECT_EQ(WhereGiven(box_.Path(deep).string()), deep);
  EXPECT_EQ(Where("C:\\" + std::string(70, 'd') + "\\" + std::string(70, 'e') +
                  "\\DEEP.TXT"),
            "error 2");
  fs::current_path(cwd);
}

TEST_F(HostTest, DotDotStaysAtTheRootOfADrive) {
  PutNamed("secret.txt");
  PutNamed("disc/README.TXT");
  Map('D', box_.Path("disc"));
  EXPECT_EQ(Where("D:\\..\\secret.txt"), "error 2");
  EXPECT_EQ(Where("D:\\..\\..\\README.TXT"), "disc/README.TXT");
  EXPECT_EQ(Where("D:..\\README.TXT"), "disc/README.TXT");
  Map('C', box_.Path("disc"));
  EXPECT_EQ(Where("\\..\\secret.txt"), "error 2");
}

TEST_F(HostTest, NamesMatchByCaseThenBy83Rules) {
  PutNamed("d/longfile.txt");
  PutNamed("d/FOO.ZIP");
  PutNamed("d/Mixed.Doc");
  PutNamed("d/longfilename.zip");
  PutNamed(
      "d/\x84"
      "BC.TXT");
  PutNamed("d/README");
  Map('D', box_.Path("d"));
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"D:\\LONGFILE.TXT", "d/longfile.txt"},
      {"D:\\LONGFILENAME.TXT", "d/longfile.txt"},  // name part cut to 8
      {"D:\\FOO.ZIPSome", "d/FOO.ZIP"},            // extension cut to 3
      {"D:\\foo.zip", "d/FOO.ZIP"},
      {"D:\\MIXED.DOC", "d/Mixed.Doc"},
      {"D:\\\x8E"
       "bc.txt",
       "d/\x84"
       "BC.TXT"},  // code page 437 capitals
      {"D:\\readme.", "d/README"},
      {"D:\\README.   ", "d/README"},   // blanks are the padding
      {"D:\\LONGFILE.ZIP", "error 2"},  // not an 8.3 name on the disc
      {"D:\\longfilename.zip", "d/longfilename.zip"},  // but exact is exact
      {"D:\\LONGFILENAME.ZIP", "d/longfilename.zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(Where(c.name), c.want) << c.name;
}

TEST_F(HostTest, SeveralMatchesTakeTheFirstInSortedOrder) {
  PutNamed("d/foo.zip");
  PutNamed("d/Foo.zip");
  PutNamed("d/FOO.ZIP");
  PutNamed("d/longfile.txt");
  PutNamed("d/LONGFILE.TXT");
  Map('D', box_.Path("d"));
  EXPECT_EQ(Where("D:\\foo.zip"), "d/foo.zip");  // the exact name first
  EXPECT_EQ(Where("D:\\fOo.ZIP"), "d/FOO.ZIP");
  EXPECT_EQ(Where("D:\\LONGFILENAME.TXT"), "d/LONGFILE.TXT");
}

TEST_F(HostTest, DirectorySearchFindsOrdinaryFilesOnly) {
  box_.Put("d/A.ZIP", std::string(5, 'a'));
  box_.Put("d/b.zip", std::string(128, 'b'));
  box_.MakeDir("d/C.ZIP");
  box_.Put("d/.hidden", "");
  box_.Put("d/sub/inner.zip", "");
  box_.MakeDir("d/DIRONLY.TXT");
  fs::create_symlink("b.zip", box_.Path("d/LINK.ZIP"));
  fs::create_symlink("sub", box_.Path("d/LINKDIR.ZIP"));
  Map('D', box_.Path("d"));
  struct Case {
    const char* pattern;
    const char* want;
  };
  const Case cases[] = {
      {"D:\\A.ZIP", "A.ZIP 5"},
      {"D:\\a.zip", "A.ZIP 5"},
      {"D:\\B.ZIP", "b.zip 128"},
      {"D:\\C.ZIP", "error 2"},  // a directory
      {"D:\\DIRONLY.TXT", "error 2"},
      {"D:\\.hidden", "error 2"},
      {"D:\\LINK.ZIP", "LINK.ZIP 128"},  // a link to a file counts
      {"D:\\LINKDIR.ZIP", "error 2"},
      {"D:\\A?.ZIP", "A.ZIP 5"},  // '?' matches the padding too
      {"D:\\?.ZIP", "A.ZIP 5"},
      {"D:\\*.ZIP", "A.ZIP 5"},
      {"D:\\B*.*", "b.zip 128"},
      {"D:\\L*", "error 2"},  // no extension in the pattern
      {"D:\\L*.Z?P", "LINK.ZIP 128"},
      {"D:\\??.ZIP", "A.ZIP 5"},
      {"D:\\*.TXT", "error 2"},
      {"D:\\SUB\\INNER.ZIP", "inner.zip 0"},
      {"D:\\NONE\\*.*", "error 3"},
      {"E:\\*.*", "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.pattern), c.want) << c.pattern;
}

TEST_F(HostTest, ADirectoryIsReadOnceForItsSearches) {
  box_.Put("d/OLD.ZIP", "");
  Map('D', box_.Path("d"));
  EXPECT_EQ(Find("D:\\old.zip"), "OLD.ZIP 0");
  box_.Put("d/NEW.ZIP", "");
  // The directory as first read, for any spelling.
  EXPECT_EQ(Find("D:\\new.zip"), "error 2");
  EXPECT_EQ(Find("D:\\NEW.ZIP"), "error 2");
  host::ForgetDirectories();
  EXPECT_EQ(Find("D:\\new.zip"), "NEW.ZIP 0");
}

TEST_F(HostTest, AHostDirectoryReadAgainShowsWhatIsThereNow) {
  box_.Put("d/SUB/A.TXT", "a");
  // On the host's own tree, whose volume outlives every ForgetDirectories.
  const std::string sub = box_.Path("d/SUB").string();
  auto listed = [&] {
    std::vector<host::DirectoryEntry> entries;
    IoStatus status =
        host::ListDirectory(sub, &entries, host::NameFrom::kArgument);
    if (!status.ok()) return "error " + std::to_string(status.code());
    std::string names;
    for (const host::DirectoryEntry& entry : entries) names += entry.name + " ";
    return names;
  };
  auto found = [&](const std::string& name) {
    NodeKey key;
    return host::FindIdentity(sub + "/" + name, &key, host::NameFrom::kArgument)
        .code();
  };
  // A name in another case: asked for as spelt, then found among the
  // directory's names.
  EXPECT_EQ(found("a.txt"), 0);
  box_.Put("d/SUB/B.TXT", "b");
  host::ForgetDirectories();
  EXPECT_EQ(found("b.txt"), 0);
  EXPECT_EQ(listed(), "A.TXT B.TXT ");
  // A directory made again where one was removed is read as it is now.
  fs::remove_all(box_.Path("d/SUB"));
  box_.Put("d/SUB/C.TXT", "c");
  host::ForgetDirectories();
  EXPECT_EQ(listed(), "C.TXT ");
  EXPECT_EQ(found("c.txt"), 0);
  EXPECT_EQ(found("a.txt"), 2);
  fs::remove_all(box_.Path("d/SUB"));
  box_.Put("d/SUB/D.TXT", "d");
  host::ForgetDirectories();
  EXPECT_EQ(found("d.txt"), 0);
  EXPECT_EQ(listed(), "D.TXT ");
}

// A try for the board's lock forgets every directory found or read before
// it: a data directory moved away and another put in its place is the one
// read and written after the lock, through every name that was known.
TEST_F(HostTest, TheLockForgetsEveryDirectoryReadBefore) {
  box_.Put("c/BBS/DATA/FBOARDS.DAT", "old board");
  box_.Put("c/BBS/DATA/OLD.DIR", "old listing");
  box_.Put("c/BBS/NEW/FBOARDS.DAT", "new board");
  box_.Put("c/BBS/NEW/NEW.DIR", "new listing");
  Map('C', box_.Path("c"));
  // Each directory on the way found, indexed and held open.
  EXPECT_EQ(Where("C:\\BBS\\DATA\\FBOARDS.DAT"), "old board");
  EXPECT_EQ(Find("C:\\BBS\\DATA\\old.dir"), "OLD.DIR 11");
  fs::rename(box_.Path("c/BBS/DATA"), box_.Path("c/BBS/GONE"));
  fs::rename(box_.Path("c/BBS/NEW"), box_.Path("c/BBS/DATA"));
  bool taken = false;
  ASSERT_EQ(
      host::TryLockBoard("C:\\BBS\\DATA\\FBOARDS.DAT", true, &taken).code(), 0);
  EXPECT_TRUE(taken);
  EXPECT_EQ(Where("C:\\BBS\\DATA\\FBOARDS.DAT"), "new board");
  EXPECT_EQ(Find("C:\\BBS\\DATA\\old.dir"), "error 2");
  EXPECT_EQ(Find("C:\\BBS\\DATA\\new.dir"), "NEW.DIR 11");
  host::File file;
  ASSERT_EQ(host::CreateFile("C:\\BBS\\DATA\\MADE.DIR", &file).code(), 0);
  IgnoreStatus(host::CloseFile(&file));
  EXPECT_TRUE(fs::exists(box_.Path("c/BBS/DATA/MADE.DIR")));
  EXPECT_FALSE(fs::exists(box_.Path("c/BBS/GONE/MADE.DIR")));
  // The lock is the new directory's.
  const int probe =
      open(box_.Path("c/BBS/DATA").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  close(probe);
  const int old =
      open(box_.Path("c/BBS/GONE").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(old, 0);
  EXPECT_EQ(flock(old, LOCK_EX | LOCK_NB), 0);
  close(old);
}

// A directory replaced between being found and being locked: the lock is
// let go at once and the try answers 3, so that the caller finds the new
// one; neither directory is left locked.
TEST_F(HostTest, ALockOnADirectoryReplacedMeanwhileIsLetGo) {
  box_.Put("c/DATA/FBOARDS.DAT", "old");
  HostVolume volume(box_.Path("c").string());
  Directory root, data;
  ASSERT_EQ(volume.Root(&root).code(), 0);
  ASSERT_EQ(volume.Child(root, VolumeEntry("DATA"), &data).code(), 0);
  fs::rename(box_.Path("c/DATA"), box_.Path("c/GONE"));
  box_.Put("c/DATA/FBOARDS.DAT", "new");
  bool taken = true;
  EXPECT_EQ(volume.TryLockBeside(data, "FBOARDS.DAT", true, &taken).code(),
            kPathNotFound);
  EXPECT_FALSE(taken);
  for (const char* dir : {"c/DATA", "c/GONE"}) {
    const int probe =
        open(box_.Path(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << dir;
    close(probe);
  }
  // Found again, it is locked.
  ASSERT_EQ(volume.Child(root, VolumeEntry("DATA"), &data).code(), 0);
  EXPECT_EQ(volume.TryLockBeside(data, "FBOARDS.DAT", true, &taken).code(), 0);
  EXPECT_TRUE(taken);
}

TEST_F(HostTest, OpenAndCreateFollowDosRules) {
  box_.Put("d/files1.DIR", "old");
  box_.Put("d/RO.DAT", "ro");
  fs::permissions(box_.Path("d/RO.DAT"), fs::perms::owner_read);
  Map('D', box_.Path("d"));
  host::File file;
  EXPECT_EQ(host::OpenFile("D:\\", false, &file).code(), 5);
  box_.MakeDir("d/SUB");
  EXPECT_EQ(host::OpenFile("D:\\SUB", false, &file).code(), 5);
  EXPECT_EQ(host::CreateFile("D:\\SUB", &file).code(), 5);
  EXPECT_EQ(host::OpenFile("D:\\RO.DAT", true, &file).code(), 5);
  EXPECT_EQ(host::CreateFile("D:\\ro.dat", &file).code(), 5);
  ASSERT_TRUE(host::OpenFile("D:\\RO.DAT", false, &file).ok());
  EXPECT_TRUE(host::CloseFile(&file).ok());

  // A new file is named in upper case, the code page 437 letters too; an
  // existing one in another case is the one emptied, and keeps its name.
  ASSERT_TRUE(host::CreateFile("D:\\FILES2.dir", &file).ok());
  EXPECT_EQ(file.name, "D:\\FILES2.dir");  // as the tool spelt it
  EXPECT_TRUE(host::CloseFile(&file).ok());
  EXPECT_TRUE(box_.Exists("d/FILES2.DIR"));
  EXPECT_FALSE(box_.Exists("d/FILES2.dir"));
  ASSERT_TRUE(host::CreateFile("D:\\\x84rger.dat", &file).ok());
  EXPECT_TRUE(host::CloseFile(&file).ok());
  EXPECT_TRUE(box_.Exists("d/\x8eRGER.DAT"));
  ASSERT_TRUE(host::CreateFile("D:\\FILES1.dir", &file).ok());
  EXPECT_TRUE(host::CloseFile(&file).ok());
  EXPECT_FALSE(box_.Exists("d/FILES1.dir"));
  EXPECT_FALSE(box_.Exists("d/FILES1.DIR"));
  EXPECT_EQ(box_.Get("d/files1.DIR"), "");
  // A file the run created is found by later searches in any case.
  EXPECT_EQ(Find("D:\\files2.DIR"), "FILES2.DIR 0");
  EXPECT_EQ(Find("D:\\\x84RGER.DAT"), "\x8eRGER.DAT 0");
}

// One directory through two drive mappings and two spellings: a file the
// run creates through one is found through the other, and creating it
// through the other empties it instead of making a second file.
TEST_F(HostTest, ADirectoryIsOneThroughEveryMappingAndSpelling) {
  box_.MakeDir("c/BBS");
  Map('C', box_.Path("c"));
  setenv("DOSDRIVE_E", box_.Path("c/BBS").c_str(), 1);
  host::ForgetDirectories();
  // Both names read the directory before the file is there.
  EXPECT_EQ(Find("E:\\FILES1.DIR"), "error 2");
  EXPECT_EQ(Find("c:\\bbs\\files1.dir"), "error 2");

  host::File file;
  ASSERT_TRUE(host::CreateFile("C:\\BBS\\FILES1.dir", &file).ok());
  EXPECT_TRUE(host::CloseFile(&file).ok());
  EXPECT_EQ(Find("E:\\files1.dir"), "FILES1.DIR 0");
  ASSERT_TRUE(host::OpenFile("E:\\files1.dir", true, &file).ok());
  size_t put = 0;
  ASSERT_TRUE(host::WriteAt(file, 0, "abc", 3, &put).ok());
  EXPECT_TRUE(host::CloseFile(&file).ok());
  EXPECT_EQ(Where("E:\\Files1.Dir"), "abc");
  EXPECT_EQ(Where("c:\\Bbs\\Files1.Dir"), "abc");
  bool same = false;
  EXPECT_TRUE(
      host::SameFile("C:\\BBS\\files1.dir", "E:\\FILES1.DIR", &same).ok());
  EXPECT_TRUE(same);

  for (const char* name : {"E:\\FILES1.DIR", "e:\\files1.dir"}) {
    box_.Put("c/BBS/FILES1.DIR", "abc");
    ASSERT_TRUE(host::CreateFile(name, &file).ok()) << name;
    EXPECT_TRUE(host::CloseFile(&file).ok());
    EXPECT_EQ(box_.Get("c/BBS/FILES1.DIR"), "") << name;
    EXPECT_EQ(Names(box_.Path("c/BBS")), std::set<std::string>{"FILES1.DIR"})
        << name;
  }
}

// Sets the limit of open descriptors so that the next open fails with
// EMFILE, and puts the old limit back when it goes.
class NoMoreDescriptors {
 public:
  NoMoreDescriptors() {
    getrlimit(RLIMIT_NOFILE, &old_);
    // The lowest free descriptor: with the limit there, none is free.
    const int lowest = open("/dev/null", O_RDONLY);
    close(lowest);
    rlimit tight = old_;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  ~NoMoreDescriptors() { setrlimit(RLIMIT_NOFILE, &old_); }

 private:
  rlimit old_{};
};

// A directory that cannot be read is an error of its own, never "not
// found"; and nothing is kept of it, so a look-up once it can be read
// finds its files.
TEST_F(HostTest, ADirectoryThatCannotBeReadGivesItsOwnError) {
  box_.Put("d/GAMES/PACMAN.ZIP", "pp");
  box_.Put("d/UTIL/TOOLS.ZIP", "t");
  box_.Put("d/FIRST/A.ZIP", "a");
  Map('D', box_.Path("d"));
  // The drive is first used before the limit, so that only the reads of
  // the directories meet it (in a sanitizer build the sanitizers' own
  // first checks of the volume's type need descriptors too).
  EXPECT_EQ(Find("D:\\FIRST\\a.zip"), "A.ZIP 1");
  EXPECT_EQ(Where("D:\\first\\A.ZIP"), "a");
  {
    NoMoreDescriptors limit;
    ASSERT_EQ(open("/dev/null", O_RDONLY), -1);
    ASSERT_EQ(errno, EMFILE);
    EXPECT_EQ(Find("D:\\GAMES\\PACMAN.ZIP"), "error 4");
    EXPECT_EQ(Find("D:\\GAMES\\*.ZIP"), "error 4");
    // A name in another case needs the directory's names; so does a
    // directory part in another case.
    EXPECT_EQ(Where("D:\\GAMES\\pacman.zip"), "error 4");
    EXPECT_EQ(Where("D:\\util\\TOOLS.ZIP"), "error 4");
  }
  EXPECT_EQ(Find("D:\\GAMES\\PACMAN.ZIP"), "PACMAN.ZIP 2");
  EXPECT_EQ(Find("D:\\GAMES\\*.ZIP"), "PACMAN.ZIP 2");
  EXPECT_EQ(Where("D:\\GAMES\\pacman.zip"), "pp");
  EXPECT_EQ(Where("D:\\util\\TOOLS.ZIP"), "t");
}

TEST(HostErrorTest, SystemErrorsMapToDosNumbers) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},  {EMFILE, 4},      {ENFILE, 4},
      {EACCES, 5},   {EPERM, 5},    {EISDIR, 5},      {EROFS, 150},
      {ENXIO, 152},  {ENODEV, 152}, {ENOMEDIUM, 152}, {EIO, 154},
      {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},     {EBADF, 162},
      {EPIPE, 162},
  };
  for (auto [err, want] : cases) EXPECT_EQ(ErrorNumber(err), want) << err;
}

TEST(HostErrorTest, FileNamesAreCutAt79AndAtNul) {
  EXPECT_EQ(CutFileName(std::string(100, 'a')), std::string(79, 'a'));
  EXPECT_EQ(CutFileName(std::string("ab\0cd", 5)), "ab");
}

}  // namespace

}  // namespace dosrt
