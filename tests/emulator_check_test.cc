// The drive map read from a DOSBox configuration file, against DOSBox
// itself: a board's configuration mounts its drives as a sysop writes them
// (relative paths, a quoted path with a blank, `~`, images through
// imgmount, a later mount of a letter already mounted, an unmount, lines
// that fail), DOSBox runs it with no window and no sound and lists every
// drive with `dir` into files on its C: drive, and each listing must name
// the files of the directory or image that the parser maps that letter
// to, or show no drive where it maps none. Skipped when dosbox or xorriso
// is not installed or dosbox cannot start here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/drives/emulator_config.h"
#include "host/images/image_volume.h"
#include "tests/tool_runner.h"

namespace dosrt {

namespace {

using Names = std::set<std::string>;

// DOSBox starts in about a second; a run that takes this long hangs.
constexpr auto kRunLimit = std::chrono::seconds(60);

struct EmulatorRun {
  int status = -1;
  bool hung = false;   // killed at kRunLimit
  std::string output;  // DOSBox's log, standard output and error
};

// Runs `dosbox -conf <conf>` in `cwd` with HOME set to `home`, SDL's dummy
// video and audio drivers and nothing else of the environment but PATH;
// killed when it runs past kRunLimit.
EmulatorRun RunDosbox(const std::string& dosbox, const fs::path& cwd,
                      const std::string& conf, const fs::path& home,
                      const fs::path& log) {
  std::vector<std::string> env = {"HOME=" + home.string(),
                                  "SDL_VIDEODRIVER=dummy",
                                  "SDL_AUDIODRIVER=dummy"};
  if (const char* path = std::getenv("PATH"))
    env.push_back(std::string("PATH=") + path);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {dosbox, "-conf", conf};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  EmulatorRun run;
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // its own group, killed whole if it hangs
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(dosbox.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return run;
  int wstatus = 0;
  auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      run.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.status =
      WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::ifstream in(log, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

// The files of a listing of DOSBox's `dir`: after the "Directory of X:\."
// line one entry a line, "NAME     EXT   size date time" with the name in
// columns 1-8 and the extension in 10-12, directories shown as <DIR>; the
// lines of totals start with blanks. None when the listing has no
// "Directory of" line, as for a drive that is not there ("Illegal Path.").
std::optional<Names> ListedFiles(const std::string& listing) {
  std::istringstream lines(listing);
  std::string line;
  bool seen = false;
  Names names;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Directory of ", 0) == 0) {
      seen = true;
      continue;
    }
    if (!seen || line.empty() || line[0] == ' ') continue;
    if (line.find("<DIR>") != std::string::npos) continue;
    auto field = [&line](size_t at, size_t width) {
      std::string text = line.size() > at ? line.substr(at, width) : "";
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    std::string name = field(0, 8), ext = field(9, 3);
    names.insert(ext.empty() ? name : name + "." + ext);
  }
  if (!seen) return std::nullopt;
  return names;
}

// The files at the root of what a drive is mapped to: a host directory's
// regular files, or an image's files as the tools read them. None when
// the path is neither.
std::optional<Names> FilesAt(const std::string& path) {
  Names names;
  std::error_code error;
  if (fs::is_directory(path, error)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file()) {
        names.insert(entry.path().filename().string());
      }
    }
    return names;
  }
  std::unique_ptr<Volume> image;
  if (!OpenImageVolume(path, &image).ok()) return std::nullopt;
  Directory root;
  std::vector<VolumeEntry> entries;
  if (!image->Root(&root).ok() || !image->List(root, &entries).ok()) {
    return std::nullopt;
  }
  for (const VolumeEntry& entry : entries) {
    if (entry.kind == VolumeEntry::Kind::kFile) names.insert(entry.name);
  }
  return names;
}

// The host as the tools answer the parser's questions: a directory, a file
// that is no directory, and a CD image that the image volume knows as one
// (cut short or damaged too, which DOSBox finds out only later).
struct ToolsHost : MountHost {
  bool IsDirectory(const std::string& path) override {
    std::error_code error;
    return fs::is_directory(path, error);
  }
  bool IsFile(const std::string& path) override {
    std::error_code error;
    return fs::exists(path, error) && !fs::is_directory(path, error);
  }
  bool IsCdImage(const std::string& path) override {
    std::unique_ptr<Volume> volume;
    ImageProblem problem;
    return OpenImageVolume(path, &volume, &problem).ok() ||
           problem.kind == ImageProblem::Kind::kCutShort ||
           problem.kind == ImageProblem::Kind::kDamaged;
  }
};

// What DOSBox needs to run with no window, no sound and no MIDI.
constexpr char kQuietSettings[] =
    "[sdl]\nfullscreen=false\noutput=surface\n"
    "[mixer]\nnosound=true\n"
    "[midi]\nmpu401=none\nmididevice=none\n"
    "[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n"
    "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n";

// A board's directories and discs below a scratch directory, and DOSBox
// run in the board's directory, where its configuration file is.
class EmulatorCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = FindProgram("dosbox");
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed";
    xorriso_ = FindProgram("xorriso");
    if (xorriso_.empty()) GTEST_SKIP() << "xorriso is not installed";
    board_ = box_.MakeDir("bbs");
    home_ = box_.MakeDir("home");
    // A first run tells whether DOSBox can start here at all: one drive
    // mounted, one file written, exit.
    box_.Put("bbs/c/BBS.BAT", "@echo off\r\n");
    Configure(std::string(kQuietSettings) +
              "[autoexec]\nmount c c\necho started> c:\\STARTED.TXT\nexit\n");
    EmulatorRun run = Run();
    if (!box_.Exists("bbs/c/STARTED.TXT")) {
      GTEST_SKIP() << "dosbox cannot start here (status " << run.status
                   << (run.hung ? ", hung" : "") << "):\n"
                   << run.output;
    }
    fs::remove(box_.Path("bbs/c/STARTED.TXT"));
  }

  void Configure(const std::string& text) {
    config_ = text;
    box_.Put("bbs/dosbox.conf", text);
  }
  EmulatorRun Run() {
    return RunDosbox(dosbox_, board_, "dosbox.conf", home_,
                     box_.Path("dosbox.log"));
  }
  // An ISO 9660 image at `image` (relative to the sandbox) of the files
  // `names`, with 8.3 upper-case names as discs had them.
  void MakeImage(const std::string& image,
                 const std::vector<std::string>& names) {
    std::string tree = "trees/" + fs::path(image).stem().string();
    for (const std::string& name : names) box_.Put(tree + "/" + name, name);
    box_.MakeDir(fs::path(image).parent_path().string());
    ToolRun run =
        RunTool({xorriso_,
                 {"-as", "mkisofs", "-V", "DISC", "-o",
                  box_.Path(image).string(), box_.Path(tree).string()},
                 box_.root(),
                 {}});
    ASSERT_EQ(run.status, 0) << run.console;
  }
  // Runs DOSBox on the configuration file `text`, to which a last
  // [autoexec] section adds a `dir` of every drive A: to Y: into C:\OUT,
  // and checks each listing against the drive map the parser reads from
  // the same file. `mapped` is the letters the parser must map, lest both
  // agree on next to nothing.
  void ExpectDosboxDrives(const std::string& text, const std::string& mapped) {
    std::string listings = "[autoexec]\n";
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
      listings +=
          std::string("dir ") + letter + ": > c:\\out\\" + letter + ".TXT\n";
    }
    Configure(text + listings + "exit\n");
    EmulatorRun run = Run();
    ASSERT_FALSE(run.hung) << run.output;

    ToolsHost host;
    std::map<char, std::string> drives;
    std::map<char, FailedMount> failed;
    for (const auto& [letter, drive] : ParseEmulatorDrives(
             config_, board_.string(), home_.string(), host, &failed)) {
      drives[letter] = drive.path;
    }
    std::string letters;
    for (const auto& [letter, path] : drives) letters += letter;
    EXPECT_EQ(letters, mapped);

    for (char letter = 'A'; letter <= 'Y'; ++letter) {
      SCOPED_TRACE(std::string("drive ") + letter);
      std::string out = std::string("bbs/c/out/") + letter + ".TXT";
      ASSERT_TRUE(box_.Exists(out)) << run.output;
      std::optional<Names> listed = ListedFiles(box_.Get(out));
      auto drive = drives.find(letter);
      if (drive == drives.end()) {
        EXPECT_EQ(listed, std::nullopt) << box_.Get(out);
        continue;
      }
      std::optional<Names> files = FilesAt(drive->second);
      ASSERT_NE(files, std::nullopt) << drive->second;
      EXPECT_FALSE(files->empty()) << drive->second;
      EXPECT_EQ(listed, files) << drive->second << "\n" << box_.Get(out);
    }

    // The tools, given the same file as DOSDRIVE_CONF, find on each drive
    // what DOSBox lists there, and nothing on the drives it does not have.
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
      SCOPED_TRACE(std::string("the tools' drive ") + letter);
      std::optional<Names> listed =
          ListedFiles(box_.Get(std::string("bbs/c/out/") + letter + ".TXT"));
      const std::string drive(1, letter);
      for (const std::string& name : listed ? *listed : Names{"ANY.BBS"}) {
        ToolRun run =
            RunTool({DISCAREAS_PATH,
                     {drive, name},
                     board_,
                     {{"DOSDRIVE_CONF", (board_ / "dosbox.conf").string()},
                      {"HOME", home_.string()}}});
        if (!listed) {
          EXPECT_EQ(run.status, 1) << run.console;
          // A drive whose mount failed names the line that failed.
          auto line = failed.find(letter);
          if (line == failed.end()) {
            EXPECT_EQ(run.console,
                      "Drive " + drive + ": is not mapped; set DOSDRIVE_" +
                          drive + " to the disc's directory or image.\r\n");
          } else {
            EXPECT_EQ(run.console.rfind(
                          "Drive " + drive + ": is not mapped; " +
                              (board_ / "dosbox.conf").string() + " line " +
                              std::to_string(line->second.line) + " mounts " +
                              line->second.written + ", which ",
                          0),
                      0u)
                << run.console;
          }
          continue;
        }
        EXPECT_EQ(run.status, 0) << run.console << run.report;
        EXPECT_EQ(run.report.substr(0, 5), drive + ":\\\r\n") << name;
      }
    }
  }

  // The board's drives: C: (which holds OUT for the listings), two
  // discs, file areas with a blank in the name, uploads below home, and
  // more directories to mount.
  void MakeBoard() {
    box_.Put("bbs/c/CONFIG.BBS", "config");
    box_.MakeDir("bbs/c/out");
    MakeImage("bbs/discs/SHARE1.ISO", {"PACMAN.ZIP", "README"});
    MakeImage("bbs/discs/disc two.iso", {"TETRIS.ZIP", "FILES.BBS"});
    box_.Put("bbs/File Areas/UPLOADS.TXT", "u");
    box_.Put("home/uploads/NEWFILE.ZIP", "n");
    box_.Put("bbs/areas/first/FIRST.TXT", "1");
    box_.Put("bbs/areas/second/SECOND.TXT", "2");
    box_.Put("bbs/areas/cdtree/CDFILE.TXT", "cd");
    box_.Put("srv/games/DOOM.ZIP", "d");
  }

  Sandbox box_;
  std::string dosbox_, xorriso_;
  fs::path board_, home_;
  std::string config_;
};

TEST_F(EmulatorCheckTest, ASysopsMounts) {
  MakeBoard();
  std::string text =
      std::string(kQuietSettings) +
      "[autoexec]\n"
      "# The board's hard disk, then its discs\n"
      "@echo off\n"
      "mount c c\n"
      "imgmount d discs/SHARE1.ISO -t iso\n"
      "imgmount e \"discs/disc two.iso\" discs/SHARE1.ISO -t cdrom\n"
      "mount f \"File Areas\"\n"
      "mount g ~/uploads\n"
      "MOUNT H areas/first\n"
      "mount h areas/second\n"
      "mount i areas/first\n"
      "mount -u i\n"
      "mount i: areas/second\n"
      "@mount k \"" +
      box_.Path("srv/games").string() +
      "\" -t dir -label GAMES >nul\n"
      // Not next to D: and E:, the CD-ROM drives so far.
      "mount j areas/cdtree -t cdrom\n"
      "rem mount l areas/first\n"
      ":: mount l areas/first\n"
      "mount m areas/first -t iso\n"
      "[bbs]\n"
      "mount n areas/second\n"
      "[serial]\n"
      "mount o areas/first\n";
  // Written on DOS, with CR LF line ends.
  ExpectDosboxDrives(Crlf(text), "CDEFGHIKN");
}

TEST_F(EmulatorCheckTest, CdRomDrivesAndLinesThatFail) {
  MakeBoard();
  std::string text =
      // A byte order mark: DOSBox does not see this section's header.
      "\xef\xbb\xbf[autoexec]\nmount k areas/first\n" +
      std::string(kQuietSettings) +
      "[AutoExec]\n"
      "mount c c\n"
      "mount d areas/first -t cdrom\n"
      "mount e areas/second -t cdrom\n"
      "imgmount f discs/SHARE1.ISO -t iso\n"
      // E: is between the other two CD-ROM drives and stays; F: goes.
      "mount -u e\n"
      "mount -u f\n"
      "mount f areas/cdtree\n"
      "mount g areas/second -t cdrom\n"
      "imgmount h \"discs/disc two.iso\" -t iso -label TWO\n"
      "mount\ti areas/first\n"
      "mount j areas/second | echo\n"
      "imgmount c discs/SHARE1.ISO -t iso\n"
      "mount l \"~/uploads\"\n"
      "mount n areas/first -t floppy -freesize 1440\n"
      "mount -t dir -size 512,127,16513,13500 o areas/second\n"
      "mount p areas/first -usecd 0\n"
      "imgmount q\n"
      "mount r\n";
  ExpectDosboxDrives(text, "CDEFJLNOP");
}

// A mount of a path that is not there, or is no directory, or no CD image
// for a CD-ROM drive, mounts nothing in DOSBox: a later line takes the
// letter, and a failed CD-ROM drive takes no place among them.
TEST_F(EmulatorCheckTest, MountsThatFindNothing) {
  MakeBoard();
  box_.Put("bbs/notes.txt", "just some words\n");
  std::string text = std::string(kQuietSettings) +
                     "[autoexec]\n"
                     "mount c c\n"
                     "mount d areas/nowhere\n"
                     "mount d areas/first\n"
                     "mount e c/CONFIG.BBS\n"
                     "mount e areas/second\n"
                     "imgmount f discs/NONE.ISO -t iso\n"
                     "imgmount f discs/SHARE1.ISO -t iso\n"
                     "imgmount g notes.txt -t iso\n"
                     "imgmount g \"discs/disc two.iso\" -t iso\n"
                     "mount h areas/nowhere -t cdrom\n"
                     "mount j areas/cdtree -t cdrom\n"
                     "mount h areas/cdtree -t cdrom\n"
                     "mount k File Areas\n"
                     "mount k areas/first\n"
                     "mount l \"File Areas\"\n";
  ExpectDosboxDrives(text, "CDEFGHKL");
}

}  // namespace

}  // namespace dosrt
