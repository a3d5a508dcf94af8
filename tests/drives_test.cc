// The drives of a run: why a drive is not ready, as the screen says it,
// for a DOSDRIVE_ variable and for a drive taken from a DOSBox
// configuration file (its line and its path as written); and the
// configuration file read to its end, whatever it is, up to its bound.
// Images are crafted byte by byte, so nothing here needs xorriso.
#include "host/drives/drives.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/cd_images.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

constexpr size_t kSector = 2048;
constexpr const char* kVariables[] = {
    "DOSDRIVE_C", "DOSDRIVE_D", "DOSDRIVE_E",   "DOSDRIVE_F",
    "DOSDRIVE_G", "DOSDRIVE_H", "DOSDRIVE_CONF"};

// A disc of 24 sectors whose root, at sector 20, holds README.TXT.
std::string GoodImage(uint32_t root = 20) {
  return IsoImage(
      24, {IsoDescriptor(1, 24, root, kSector), IsoDescriptor(255, 0, 0, 0)},
      {{20, IsoDots(20) + IsoRecord("README.TXT;1", 22, 5, false)},
       {22, "hello"}});
}

class DrivesTest : public testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override { Forget(); }
  void Forget() {
    for (const char* variable : kVariables) unsetenv(variable);
    host::ForgetDirectories();
  }
  Sandbox box_;
};

// A drive whose DOSDRIVE_ variable names nothing, or a file that is no
// image that can be read, says what it names and what is wrong with it.
TEST_F(DrivesTest, ANotReadyDriveSaysWhy) {
  box_.MakeDir("dir");
  box_.Put("notes.txt", "just some words\n");
  box_.Put("empty.iso", "");
  box_.Put("cpm.cue", CueSheet("CPM.BIN", "MODE1/2352"));
  box_.Put("good.iso", GoodImage());
  box_.Put("half.iso", GoodImage().substr(0, 20 * kSector));
  box_.Put("damaged.iso", GoodImage(0));
  ASSERT_EQ(mkfifo(box_.Path("fifo").c_str(), 0644), 0);
  struct Case {
    const char* mapping;
    DriveState state;
    std::string reason;  // after "DOSDRIVE_D names <path>"
  };
  const Case cases[] = {
      {"nowhere", DriveState::kNotReady, ""},
      {"dir", DriveState::kReady, {}},
      {"good.iso", DriveState::kReady, {}},
      {"notes.txt", DriveState::kNotReady, ", which is no CD image"},
      {"empty.iso", DriveState::kNotReady, ", which is no CD image"},
      {"fifo", DriveState::kNotReady, ", which is no CD image"},
      {"cpm.cue", DriveState::kNotReady,
       ", whose FILE \"CPM.BIN\" is not there"},
      {"half.iso", DriveState::kNotReady, ", which is cut short"},
      {"damaged.iso", DriveState::kNotReady,
       ", whose root directory is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapping);
    Forget();
    const std::string path = box_.Path(c.mapping).string();
    setenv("DOSDRIVE_D", path.c_str(), 1);
    EXPECT_EQ(StateOfDrive('D'), c.state);
    const std::string want = c.state == DriveState::kReady
                                 ? ""
                                 : "DOSDRIVE_D names " + path + c.reason;
    EXPECT_EQ(DriveNotReadyReason('D'), want);
    EXPECT_EQ(DriveNotReadyReason('d'), want);
    EXPECT_EQ(DriveMapping('D'), path);
  }
  // A drive that is not mapped is not "not ready".
  Forget();
  EXPECT_EQ(StateOfDrive('E'), DriveState::kUnmapped);
  EXPECT_EQ(DriveNotReadyReason('E'), "");
  EXPECT_EQ(DriveNotReadyReason('1'), "");
}

// A drive taken from the configuration file names the file as
// DOSDRIVE_CONF names it, the line that mounts it and the path as that
// line writes it; a mount that finds nothing there mounts nothing, and a
// later line takes the letter; a variable always wins.
TEST_F(DrivesTest, ADriveFromTheConfigurationSaysItsLine) {
  box_.MakeDir("bbs/c");
  box_.MakeDir("bbs/discs/tree");
  box_.Put("bbs/discs/half.iso", GoodImage().substr(0, 20 * kSector));
  box_.Put("bbs/discs/cpm.cue", CueSheet("CPM.BIN", "MODE1/2352"));
  box_.Put("bbs/disk.img", "not a disk");
  box_.Put("bbs/dosbox.conf",
           "[autoexec]\r\n"
           "mount c c\r\n"
           "imgmount d discs/half.iso -t iso\r\n"
           "imgmount e \"discs/cpm.cue\" -t cdrom\r\n"
           "mount e discs/tree\r\n"
           "imgmount f disk.img\r\n"
           "mount g nowhere\r\n"
           "imgmount h \"discs/no such.iso\" -t iso\r\n");
  const std::string conf = box_.Path("bbs/dosbox.conf").string();
  setenv("DOSDRIVE_CONF", conf.c_str(), 1);
  struct Case {
    char letter;
    DriveState state;
    std::string reason;
    std::string not_mapped = "";  // why, when it is not mapped
  };
  const Case cases[] = {
      {'C', DriveState::kReady, ""},
      {'D', DriveState::kNotReady,
       conf + " line 3 mounts discs/half.iso, which is cut short"},
      {'E', DriveState::kReady, ""},
      {'F', DriveState::kNotReady,
       conf + " line 6 mounts disk.img, which is no CD image"},
      {'G', DriveState::kUnmapped, "",
       conf + " line 7 mounts nowhere, which is not there"},
      {'H', DriveState::kUnmapped, "",
       conf + " line 8 mounts discs/no such.iso, which is not there"},
      {'I', DriveState::kUnmapped, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(StateOfDrive(c.letter), c.state);
    EXPECT_EQ(DriveNotReadyReason(c.letter), c.reason);
    EXPECT_EQ(DriveNotMappedReason(c.letter), c.not_mapped);
  }
  EXPECT_EQ(DriveMapping('D'), box_.Path("bbs/").string() + "discs/half.iso");
  EXPECT_EQ(DriveMapping('E'), box_.Path("bbs/").string() + "discs/tree");
  EXPECT_EQ(DriveConfigurationProblem(), "");

  host::ForgetDirectories();
  const std::string nowhere = box_.Path("nowhere").string();
  setenv("DOSDRIVE_D", nowhere.c_str(), 1);
  EXPECT_EQ(DriveNotReadyReason('D'), "DOSDRIVE_D names " + nowhere);
}

// discfeed on a board with an area on D:, the drive taken from a
// configuration file: the file is read to its end (a mount after 1.5 MiB
// of comments counts), through a pipe too, and one that cannot be read or
// is too large is said on the screen's first line.
class ConfigurationFileTest : public testing::Test {
 protected:
  void SetUp() override {
    box_.Put("c/BBS/DFILES/FBOARDS.DAT",
             BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\")}));
    box_.Put("disc/GAMES/SFFILES.BBS", "PACMAN.ZIP  Eat the dots\r\n");
    box_.Put("disc/GAMES/PACMAN.ZIP", "pac");
    box_.MakeDir("work");
  }
  // A configuration that mounts the disc as D: after `padding` bytes of
  // comment lines, with the path absolute (a pipe has no directory).
  std::string Configuration(size_t padding) const {
    std::string text;
    const std::string comment = "# " + std::string(98, '-') + "\n";
    while (text.size() < padding) text += comment;
    return text + "[autoexec]\nmount d \"" + box_.Path("disc").string() +
           "\"\n";
  }
  ToolRun Run(const std::string& shell_conf,
              std::map<std::string, std::string> env = {}) {
    env["DOSDRIVE_C"] = box_.Path("c").string();
    env["DOSTEST_DATE"] = "2024-03-15";
    std::string command = "DOSDRIVE_CONF=" + shell_conf + " exec '" +
                          std::string(DISCFEED_PATH) +
                          "' SFFILES.BBS Sam Sysop D 'C:\\BBS\\DFILES' 0";
    return RunTool({"/bin/bash", {"-c", command}, box_.Path("work"), env});
  }
  Sandbox box_;
};

TEST_F(ConfigurationFileTest, ReadToItsEndUpToItsBound) {
  const std::string conf = box_.Path("dosbox.conf").string();
  const std::string big = Configuration(1536 * 1024);
  box_.Put("big.conf", big);
  box_.Put("huge.conf", Configuration(16 * 1024 * 1024));
  box_.MakeDir("dir.conf");
  const std::string imported = "    Added PACMAN.ZIP\r\n";
  const std::string unmapped =
      "Drive D: is not mapped; set DOSDRIVE_D to the disc's directory or "
      "image.\r\n";
  struct Case {
    const char* what;
    std::string shell_conf;  // DOSDRIVE_CONF's value, as the shell takes it
    std::map<std::string, std::string> env;
    std::string first_line;  // the problem said, or the run's own start
    std::string then;        // a line the run shows after
  };
  const Case cases[] = {
      {"a file past 1 MiB",
       "'" + box_.Path("big.conf").string() + "'",
       {},
       "Adding FILES to FILES.DIR.",
       imported},
      {"a pipe",
       "<(cat '" + box_.Path("big.conf").string() + "')",
       {},
       "Adding FILES to FILES.DIR.",
       imported},
      {"a file over 16 MiB",
       "'" + box_.Path("huge.conf").string() + "'",
       {},
       "Cannot read DOSDRIVE_CONF " + box_.Path("huge.conf").string() +
           ": larger than 16 MiB; only the DOSDRIVE_ variables count.",
       unmapped},
      {"a file that fails to be read",
       "'" + box_.Path("big.conf").string() + "'",
       {{"DOSTEST_FAIL_AT", "1"},
        {"DOSTEST_FAIL_OP", "read"},
        {"DOSTEST_FAIL_NAME", "big.conf"}},
       "Cannot read DOSDRIVE_CONF " + box_.Path("big.conf").string() +
           ": data error; only the DOSDRIVE_ variables count.",
       unmapped},
      {"a directory",
       "'" + box_.Path("dir.conf").string() + "'",
       {},
       "Cannot read DOSDRIVE_CONF " + box_.Path("dir.conf").string() +
           ": access denied; only the DOSDRIVE_ variables count.",
       unmapped},
      {"nothing there",
       "'" + conf + "'",
       {},
       "Cannot read DOSDRIVE_CONF " + conf +
           ": file not found; only the DOSDRIVE_ variables count.",
       unmapped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(box_.Path("c/BBS/DFILES/FILES1.DIR"));
    ToolRun run = Run(c.shell_conf, c.env);
    EXPECT_EQ(run.console.substr(0, run.console.find("\r\n")), c.first_line)
        << run.console;
    EXPECT_NE(run.console.find(c.then), std::string::npos) << run.console;
    const bool added =
        run.console.find("Added PACMAN.ZIP") != std::string::npos;
    EXPECT_EQ(added, c.then == imported) << run.console;
  }
}

// Many spellings of one image in the configuration file (each mount of it
// asks whether it is an image) share one volume and one open descriptor: 3,000
// of them in a run allowed 64 descriptors.
TEST_F(ConfigurationFileTest, SpellingsOfOneImageShareItsDescriptor) {
  const std::string list = "PACMAN.ZIP  Eat the dots\r\n";
  box_.Put(
      "discs/disc.iso",
      IsoImage(25,
               {IsoDescriptor(1, 25, 20, kSector), IsoDescriptor(255, 0, 0, 0)},
               {{20, IsoDots(20) + IsoRecord("GAMES", 21, kSector, true)},
                {21, IsoDots(21) + IsoRecord("PACMAN.ZIP;1", 23, 3, false) +
                         IsoRecord("SFFILES.BBS;1", 22,
                                   static_cast<uint32_t>(list.size()), false)},
                {22, list},
                {23, "pac"}}));
  // Each mounted, then let go of but the last: every mount asks whether
  // its file is an image.
  std::string conf = "[autoexec]\n";
  for (int i = 0; i < 3000; ++i) {
    // "./" or ".//" for each of twelve bits of i: 3,000 spellings.
    std::string spelt;
    for (int bit = 0; bit < 12; ++bit) spelt += (i >> bit & 1) ? ".//" : "./";
    if (i > 0) conf += "imgmount -u d\n";
    conf += "imgmount d " + spelt + "discs/disc.iso -t iso\n";
  }
  box_.Put("dosbox.conf", conf);
  ToolCall call{DISCFEED_PATH,
                {"SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"},
                box_.Path("work"),
                {{"DOSDRIVE_C", box_.Path("c").string()},
                 {"DOSDRIVE_CONF", box_.Path("dosbox.conf").string()},
                 {"DOSTEST_DATE", "2024-03-15"}},
                {{RLIMIT_NOFILE, 64}}};
  const ToolRun run = RunTool(call);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("    Added PACMAN.ZIP\r\n"), std::string::npos)
      << run.console;
}

// A drive from the configuration file that is not ready: discfeed's line
// says which line of which file mounts what.
TEST_F(ConfigurationFileTest, ANotReadyDriveNamesItsLine) {
  box_.Put("bbs/discs/half.iso", GoodImage().substr(0, 20 * kSector));
  box_.Put("bbs/dosbox.conf",
           "[autoexec]\nmount d discs/missing\nimgmount d discs/half.iso -t "
           "iso\n");
  const std::string conf = box_.Path("bbs/dosbox.conf").string();
  ToolRun run = Run("'" + conf + "'");
  EXPECT_EQ(run.console.substr(0, run.console.find("\r\n@FILES1")),
            "Adding FILES to FILES.DIR.\r\n"
            "Drive D: is not ready; " +
                conf + " line 3 mounts discs/half.iso, which is cut short.")
      << run.console;
}

}  // namespace

}  // namespace dosrt
