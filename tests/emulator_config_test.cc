// The drives read from a DOS emulator's configuration file: tables of
// [autoexec] lines and the drive map each leaves, for the paths, the
// options, the commands around the mounts, the order of mounts and
// unmounts, the CD-ROM drives, the sections, the images and lines that are
// no mount at all (on a host where every path is what its line wants);
// then mounts of paths that are not there or are no image, and the line
// and the path as written that each drive comes from. The rules are the
// emulator's own, learnt by running it; emulator_check_test holds the parser to
// a number of them.
#include "host/drives/emulator_config.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace dosrt {

namespace {

using Drives = std::map<char, std::string>;

// Relative paths are joined to this directory and `~` is replaced by kHome, and the tables spell
// the results out: "mount c c" wants /srv/bbs/c, "mount g ~" wants /home/sysop. Changing either
// constant means changing those literals as well.
constexpr char kConfigDir[] = "/srv/bbs";
constexpr char kHome[] = "/home/sysop";

struct Case {
  const char* name;
  std::string text;  // the whole configuration file
  // Compared as a whole map, so a drive too many fails the case just as a missing one does, and
  // `{}` demands that nothing is mounted.
  Drives want;
};

// A configuration file whose [autoexec] section is `lines`.
std::string Autoexec(const std::string& lines) {
  return "[sdl]\nfullscreen=false\n\n[autoexec]\n" + lines + "\n";
}

// A host that holds the paths it is told of: directories, files that are
// CD images and other files. With `everything`, every path is what its
// line wants.
struct Host : MountHost {
  // Overrides the sets: one path is then a directory, a file and a CD image at once. No line can
  // fail for want of its path, so a drive missing from such a table is down to how the line was
  // read or to the rules on letters and CD-ROM drives.
  bool everything = false;
  // Matched character for character against the path the parser asks about, which is the one
  // already joined to the configuration directory. An entry for "mount d areas" must therefore
  // read /srv/bbs/areas.
  std::set<std::string> directories, cd_images, files;
  bool IsDirectory(const std::string& path) override {
    return everything || directories.contains(path);
  }
  bool IsFile(const std::string& path) override {
    // A CD image counts as a file too, so it needs an entry in `cd_images` alone. A directory does
    // not, which is how a test can offer a path that exists and yet is no image.
    return everything || cd_images.contains(path) || files.contains(path);
  }
  bool IsCdImage(const std::string& path) override {
    return everything || cd_images.contains(path);
  }
};

// The host path of each drive that `text` mounts on `host`.
Drives Paths(std::string_view text, MountHost& host,
             const char* config_dir = kConfigDir, const char* home = kHome) {
  Drives paths;
  // Keeps the path and drops the line number and the path as written, which would otherwise have
  // to be given in every table. WhereEachDriveComesFrom compares the full record instead.
  for (const auto& [letter, drive] :
       ParseEmulatorDrives(text, config_dir, home, host)) {
    paths[letter] = drive.path;
  }
  return paths;
}

// The two defaults serve nearly all the tables; a case that needs another directory or home goes
// into a Check call of its own, since one call uses the same pair for all its rows.
void Check(const std::vector<Case>& cases, const char* config_dir = kConfigDir,
           const char* home = kHome) {
  // One host can serve all the rows because its answers do not change between calls.
  Host host;
  host.everything = true;
  for (const Case& c : cases) {
    // The comparison below is a single source line shared by all rows, so without the trace a
    // failure would not say which row it came from.
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it. The text
    // travels as a std::string with its length, which keeps the NUL bytes that some rows contain.
    EXPECT_EQ(Paths(c.text, host, config_dir, home), c.want);
  }
}

// How the path word is cut from the line and turned into a host path. Quotes count only at the
// start of a word: `"/srv/a b"c` gives /srv/a b, while /srv/"my files" is an ordinary word that
// ends at the blank and keeps its quote. An unclosed quote takes the rest of the line.
TEST(EmulatorConfigTest, Paths) {
  // Joining does not tidy the path: "./boards/main/" becomes /srv/bbs/./boards/main/ and ".."
  // stays in place. `~` is replaced only at the start of the path and only when it stands alone or
  // before '/'; "~bbs/up" mounts nothing. In the control character row the literal is split after
  // \x01 because the hexadecimal escape would otherwise swallow the following 'c' as another
  // digit. That row also shows that byte 0x01 is dropped while 0x7f is kept.
  Check({
      {"absolute", Autoexec("mount c /srv/bbs/c"), {{'C', "/srv/bbs/c"}}},
      {"relative to the file's directory",
       Autoexec("mount c c"),
       {{'C', "/srv/bbs/c"}}},
      {"relative, below",
       Autoexec("mount c ./boards/main/"),
       {{'C', "/srv/bbs/./boards/main/"}}},
      {"relative, above",
       Autoexec("mount d ../discs"),
       {{'D', "/srv/bbs/../discs"}}},
      {"quoted with a blank",
       Autoexec("mount f \"/srv/my files\""),
       {{'F', "/srv/my files"}}},
      {"quoted relative with a blank",
       Autoexec("mount f \"file areas\""),
       {{'F', "/srv/bbs/file areas"}}},
      {"a blank unquoted ends the path",
       Autoexec("mount f /srv/my files"),
       {{'F', "/srv/my"}}},
      {"an unclosed quote runs to the end",
       Autoexec("mount f \"/srv/my files"),
       {{'F', "/srv/my files"}}},
      {"a closing quote ends the word",
       Autoexec("mount f \"/srv/a b\"c"),
       {{'F', "/srv/a b"}}},
      {"a quote inside a word is a character",
       Autoexec("mount f /srv/\"my files\""),
       {{'F', "/srv/\"my"}}},
      {"empty quotes are no path", Autoexec("mount f \"\""), {}},
      {"home", Autoexec("mount g ~"), {{'G', "/home/sysop"}}},
      {"below home",
       Autoexec("mount g ~/uploads"),
       {{'G', "/home/sysop/uploads"}}},
      {"below home, quoted",
       Autoexec("mount g \"~/new files\""),
       {{'G', "/home/sysop/new files"}}},
      {"another user's home is not known here",
       Autoexec("mount g ~bbs/up"),
       {}},
      {"~ inside a path is a character",
       Autoexec("mount g /srv/~old"),
       {{'G', "/srv/~old"}}},
      {"blanks between words",
       Autoexec("mount   c    /srv/c   "),
       {{'C', "/srv/c"}}},
      {"a word after the path",
       Autoexec("mount c /srv/c extra words"),
       {{'C', "/srv/c"}}},
      {"control characters dropped",
       Autoexec("mount c /srv/\x01"
                "c\x7f"),
       {{'C', "/srv/c\x7f"}}},
      {"bytes of a UTF-8 name kept",
       Autoexec("mount c /srv/caf\xc3\xa9"),
       {{'C', "/srv/caf\xc3\xa9"}}},
  });
}

TEST(EmulatorConfigTest, PathsWithoutHomeOrDirectory) {
  Check({{"relative stays relative", Autoexec("mount c c"), {{'C', "c"}}},
         {"absolute", Autoexec("mount c /srv/c"), {{'C', "/srv/c"}}},
         {"~ with no home", Autoexec("mount g ~/up"), {}}},
        "", "");
  // The join adds a '/' only where the directory lacks one: "/srv/bbs" and "c" give /srv/bbs/c,
  // and "/srv/" and "c" give /srv/c rather than /srv//c.
  Check(
      {{"a directory ending in '/'", Autoexec("mount c c"), {{'C', "/srv/c"}}}},
      "/srv/", kHome);
}

// Where an option may stand decides whether the line mounts. `-t`, `-size` and `-freesize` are
// taken out together with their values wherever they are, so the letter and the path are still
// found behind them. `-label`, `-usecd` and `-pr` are not: ahead of the letter or the path they
// stand where that word is expected and nothing is mounted, while after the path they do no harm.
TEST(EmulatorConfigTest, Options) {
  // Option names are read in any case but their values are not, so "-T dir" mounts and "-t CDROM"
  // does not. A `-t` at the end with no value is passed over and C is still mounted. The drive
  // word must be one ASCII letter, with or without a colon: "c:" is taken, "cd", "1" and "c:\" are
  // not, and neither is a letter that UTF-8 writes as two bytes.
  Check({
      {"cdrom after the path",
       Autoexec("mount d /media/cdrom -t cdrom"),
       {{'D', "/media/cdrom"}}},
      {"cdrom first",
       Autoexec("mount -t cdrom d /media/cdrom"),
       {{'D', "/media/cdrom"}}},
      {"cdrom between",
       Autoexec("mount d -t cdrom /media/cdrom"),
       {{'D', "/media/cdrom"}}},
      {"floppy",
       Autoexec("mount a /srv/floppy -t floppy"),
       {{'A', "/srv/floppy"}}},
      {"dir", Autoexec("mount c /srv/c -t dir"), {{'C', "/srv/c"}}},
      {"option name in capitals",
       Autoexec("mount c /srv/c -T dir"),
       {{'C', "/srv/c"}}},
      {"type in capitals is no type", Autoexec("mount d /cd -t CDROM"), {}},
      {"iso is no type of mount", Autoexec("mount d /srv/x.iso -t iso"), {}},
      {"-t with no value last",
       Autoexec("mount c /srv/c -t"),
       {{'C', "/srv/c"}}},
      {"-t with no value first", Autoexec("mount -t"), {}},
      {"label after the path",
       Autoexec("mount d /cd -t cdrom -label SHAREWARE"),
       {{'D', "/cd"}}},
      {"label before the letter", Autoexec("mount -label X c /srv/c"), {}},
      {"label before the path", Autoexec("mount c -label X /srv/c"), {}},
      {"usecd and ioctl after the path",
       Autoexec("mount d /cd -t cdrom -usecd 0 -ioctl"),
       {{'D', "/cd"}}},
      {"usecd before the path", Autoexec("mount d -usecd 0 /cd -t cdrom"), {}},
      {"freesize first",
       Autoexec("mount -freesize 870 c /srv/c"),
       {{'C', "/srv/c"}}},
      {"size first",
       Autoexec("mount -size 512,127,16513,13500 c /srv/c"),
       {{'C', "/srv/c"}}},
      {"size between",
       Autoexec("mount c -size 512,1,2880,2880 /srv/c"),
       {{'C', "/srv/c"}}},
      {"-pr is a word like any", Autoexec("mount -pr c c"), {}},
      {"letter with a colon", Autoexec("mount c: /srv/c"), {{'C', "/srv/c"}}},
      {"letter in capitals", Autoexec("mount C /srv/c"), {{'C', "/srv/c"}}},
      {"quoted letter", Autoexec("mount \"c\" /srv/c"), {{'C', "/srv/c"}}},
      {"a digit", Autoexec("mount 1 /srv/c"), {}},
      {"two letters", Autoexec("mount cd /srv/c"), {}},
      {"letter and backslash", Autoexec("mount c:\\ /srv/c"), {}},
      {"a symbol", Autoexec("mount $ /srv/c"), {}},
      {"a letter of another alphabet", Autoexec("mount \xc3\xa9 /srv/c"), {}},
      {"no path", Autoexec("mount c"), {}},
      {"the list of drives", Autoexec("mount"), {}},
      {"the list of CD-ROM drives", Autoexec("mount -cd"), {}},
  });
}

// Which lines count as a mount command once the prefix, the extension, redirections and comments
// are dealt with. One '@' is stripped, with or without a blank after it; a second one spoils the
// command. The drive and extension in "Z:\MOUNT.COM" are allowed for, but "mount/c" is not split
// into a command and its argument.
TEST(EmulatorConfigTest, CommandsAroundTheMounts) {
  // Tabs are trimmed at the ends of a line but do not separate words, so "mount\tc\t/srv/c" is no
  // mount and a tab within a path stays in it. A redirection goes together with its target: "mount
  // c >>log.txt /srv/c" still leaves c and /srv/c. A '|' drops the rest of the line, so D is not
  // mounted in that row. Inside quotes these characters belong to the path. `exit` stops the
  // reading only as the command itself, "exit." included, not as a word of `echo`.
  Check({
      {"command in capitals", Autoexec("MOUNT C /srv/c"), {{'C', "/srv/c"}}},
      {"command in mixed case", Autoexec("MoUnT c /srv/c"), {{'C', "/srv/c"}}},
      {"program with its extension",
       Autoexec("mount.com c /srv/c"),
       {{'C', "/srv/c"}}},
      {"program on its drive",
       Autoexec("Z:\\MOUNT.COM c /srv/c"),
       {{'C', "/srv/c"}}},
      {"echo off", Autoexec("@mount c /srv/c"), {{'C', "/srv/c"}}},
      {"echo off and a blank", Autoexec("@ mount c /srv/c"), {{'C', "/srv/c"}}},
      {"two @", Autoexec("@@mount c /srv/c"), {}},
      {"leading blanks and tabs",
       Autoexec(" \t mount c /srv/c \t"),
       {{'C', "/srv/c"}}},
      {"tabs between words join them", Autoexec("mount\tc\t/srv/c"), {}},
      {"a tab in the path",
       Autoexec("mount c /srv/a\tb"),
       {{'C', "/srv/a\tb"}}},
      {"command glued to its words", Autoexec("mount/c /srv/c"), {}},
      {"comment", Autoexec("# mount c /srv/c"), {}},
      {"indented comment", Autoexec("   # mount c /srv/c"), {}},
      {"percent comment", Autoexec("% mount c /srv/c"), {}},
      {"rem", Autoexec("rem mount c /srv/c"), {}},
      {"rem, echo off", Autoexec("@REM mount c /srv/c"), {}},
      {"double colon", Autoexec(":: mount c /srv/c"), {}},
      {"label", Autoexec(":start\nmount c /srv/c"), {{'C', "/srv/c"}}},
      {"echo", Autoexec("echo mount c /srv/c"), {}},
      {"other commands",
       Autoexec("c:\ncd \\bbs\nmount c /srv/c\nbbs.exe"),
       {{'C', "/srv/c"}}},
      {"output to nul", Autoexec("mount c /srv/c > nul"), {{'C', "/srv/c"}}},
      {"output glued", Autoexec("mount c /srv/c>nul"), {{'C', "/srv/c"}}},
      {"output appended in the middle",
       Autoexec("mount c >>log.txt /srv/c"),
       {{'C', "/srv/c"}}},
      {"input", Autoexec("mount c < nul /srv/c"), {{'C', "/srv/c"}}},
      {"a pipe ends the line",
       Autoexec("mount c /srv/c | mount d /srv/d"),
       {{'C', "/srv/c"}}},
      {"redirection inside quotes is the path",
       Autoexec("mount c \"/srv/a>b|c\""),
       {{'C', "/srv/a>b|c"}}},
      {"a batch variable", Autoexec("mount c %HOME%/c"), {}},
      {"exit ends the section",
       Autoexec("mount c /srv/c\nexit\nmount d /d"),
       {{'C', "/srv/c"}}},
      {"exit in capitals", Autoexec("EXIT\nmount d /d"), {}},
      {"exit, echo off", Autoexec("@exit\nmount d /d"), {}},
      {"exit glued to a dot", Autoexec("exit.\nmount d /d"), {}},
      {"exit as a word of echo",
       Autoexec("echo exit\nmount d /d"),
       {{'D', "/d"}}},
  });
}

// A letter belongs to its first successful mount until it is unmounted; a second mount of it
// changes nothing. Most unmount rows mount the letter again with another path, because only the
// new path in the result proves that the letter had really been freed.
TEST(EmulatorConfigTest, LaterMountsAndUnmounts) {
  // `-u` overrides the rest of the line: "mount -t dir -u c d" unmounts C and mounts no D. Only
  // the first character of its value counts, so "cxyz" means C, and with no value nothing is
  // unmounted. The emulator holds Z itself, so Z can be neither mounted nor freed. "mount -z y"
  // moves that hold to Y once: Z becomes free, Y is then refused, and a second `-z x` leaves X
  // free. The move fails if Y is already mounted, and Z stays held.
  Check({
      {"a mounted letter stays",
       Autoexec("mount c /srv/a\nmount c /srv/b"),
       {{'C', "/srv/a"}}},
      {"unmount, then mount again",
       Autoexec("mount c /srv/a\nmount -u c\nmount c /srv/b"),
       {{'C', "/srv/b"}}},
      {"unmount leaves nothing", Autoexec("mount c /srv/a\nmount -u c"), {}},
      {"mount after a failed mount",
       Autoexec("mount c /srv/a -t CDROM\nmount c /srv/b"),
       {{'C', "/srv/b"}}},
      {"unmount with a colon",
       Autoexec("mount c /a\nmount -u c:\nmount c /b"),
       {{'C', "/b"}}},
      {"unmount in capitals",
       Autoexec("mount c /a\nMOUNT -U C\nmount c /b"),
       {{'C', "/b"}}},
      {"unmount by the first character",
       Autoexec("mount c /a\nmount -u cxyz\nmount c /b"),
       {{'C', "/b"}}},
      {"unmount through imgmount",
       Autoexec("mount c /a\nimgmount -u c\nmount c /b"),
       {{'C', "/b"}}},
      {"-u with no letter",
       Autoexec("mount c /a\nmount c -u\nmount c /b"),
       {{'C', "/a"}}},
      {"unmount of a letter never mounted",
       Autoexec("mount -u d\nmount c /a"),
       {{'C', "/a"}}},
      {"-u ahead of everything",
       Autoexec("mount c /a\nmount -t dir -u c d"),
       {}},
      {"an image on a mounted letter",
       Autoexec("mount d /a\nimgmount d /x.iso -t iso"),
       {{'D', "/a"}}},
      {"a directory on an image's letter",
       Autoexec("imgmount d /x.iso -t iso\nmount d /a"),
       {{'D', "/x.iso"}}},
      {"an image unmounted",
       Autoexec("imgmount d /x.iso -t iso\n"
                "mount -u d\nmount -u d\nmount d /a"),
       {{'D', "/a"}}},
      {"the emulator's own drive", Autoexec("mount z /a\nmount -u z"), {}},
      {"its drive moved away",
       Autoexec("mount -z y\nmount z /a\nmount y /b\nmount -u y"),
       {{'Z', "/a"}}},
      {"moved once only",
       Autoexec("mount -z y\nmount -z x\nmount x /a"),
       {{'X', "/a"}}},
      {"not onto a mounted letter",
       Autoexec("mount y /a\nmount -z y\nmount z /b"),
       {{'Y', "/a"}}},
  });
}

// The emulator's CD-ROM extension holds at most seven drives of adjacent
// letters and lets go of its first or last only.
TEST(EmulatorConfigTest, CdRomDrives) {
  // The row where a failed mount keeps its place is the subtle one. D is a directory and E a
  // CD-ROM drive; "mount d /b -t cdrom" fails on the taken letter, yet D joins the extension's
  // list beside E. After E is unmounted the list still holds D, so G is not adjacent and is
  // refused. Without that line the list is empty and G mounts. An `imgmount` on a taken letter
  // does not join the list. With D, E and F mounted, unmounting E is refused because it is in the
  // middle, while F goes.
  Check({
      {"two adjacent",
       Autoexec("mount d /a -t cdrom\nimgmount e /b.iso -t iso"),
       {{'D', "/a"}, {'E', "/b.iso"}}},
      {"a gap",
       Autoexec("mount d /a -t cdrom\nmount f /b -t cdrom"),
       {{'D', "/a"}}},
      {"a gap filled by a directory",
       Autoexec("mount d /a -t cdrom\nmount e /b\nmount f /c -t cdrom"),
       {{'D', "/a"}, {'E', "/b"}}},
      {"below the first",
       Autoexec("mount d /a -t cdrom\nmount e /b -t cdrom\nmount c /c -t "
                "cdrom"),
       {{'C', "/c"}, {'D', "/a"}, {'E', "/b"}}},
      {"seven at most",
       Autoexec("mount d /d -t cdrom\nmount e /e -t cdrom\n"
                "mount f /f -t cdrom\nmount g /g -t cdrom\n"
                "mount h /h -t cdrom\nimgmount i /i.iso -t cdrom\n"
                "mount j /j -t cdrom\nmount k /k -t cdrom"),
       {{'D', "/d"},
        {'E', "/e"},
        {'F', "/f"},
        {'G', "/g"},
        {'H', "/h"},
        {'I', "/i.iso"},
        {'J', "/j"}}},
      {"the middle one stays",
       Autoexec("imgmount d /d.iso -t iso\nmount e /e -t cdrom\n"
                "mount f /f -t cdrom\nmount -u e\nmount -u f\nmount g /g"),
       {{'D', "/d.iso"}, {'E', "/e"}, {'G', "/g"}}},
      {"the first and the last go",
       Autoexec("mount e /e -t cdrom\nmount d /d -t cdrom\n"
                "mount f /f -t cdrom\nmount -u d\nmount -u f\nmount d /a"),
       {{'D', "/a"}, {'E', "/e"}}},
      {"all gone, anywhere again",
       Autoexec("mount d /a -t cdrom\nmount -u d\nmount f /b -t cdrom"),
       {{'F', "/b"}}},
      {"a failed CD-ROM mount keeps its place",
       Autoexec("mount d /a\nmount e /cd -t cdrom\nmount d /b -t cdrom\n"
                "mount -u e\nmount g /c -t cdrom"),
       {{'D', "/a"}}},
      {"without it, the letter is free",
       Autoexec("mount d /a\nmount e /cd -t cdrom\nmount -u e\n"
                "mount g /c -t cdrom"),
       {{'D', "/a"}, {'G', "/c"}}},
      {"an image on a mounted letter takes no place",
       Autoexec("mount d /a\nimgmount d /x.iso -t iso\nmount f /b -t cdrom"),
       {{'D', "/a"}, {'F', "/b"}}},
      {"several images are one drive",
       Autoexec("imgmount d /1.iso /2.iso /3.iso /4.iso /5.iso /6.iso /7.iso "
                "-t iso\nmount e /e -t cdrom"),
       {{'D', "/1.iso"}, {'E', "/e"}}},
      {"floppies and hard disks are no CD-ROM drives",
       Autoexec("mount d /a -t cdrom\nmount f /f -t floppy\n"
                "imgmount g /g.img -t hdd\nmount e /e -t cdrom"),
       {{'D', "/a"}, {'E', "/e"}, {'F', "/f"}, {'G', "/g.img"}}},
  });
}

// What `imgmount` takes for a CD image and what for a disk image. Either sign of a CD is enough:
// `-t iso`, `-t cdrom` or `-fs iso`, so a floppy type with the iso file system and an iso type
// with the fat one both mount. With no type given the image is mounted as a disk.
TEST(EmulatorConfigTest, Images) {
  // The words after the letter are file names up to an empty word. CD images may be several, the
  // first giving the drive's path, but two disk images mount nothing. A leftover "-label X" is
  // read among the files and spoils the line, unless an empty word ends the list before it. Unlike
  // `-t` at the end of a `mount` line, `-fs` without a value makes the line fail. A disk number or
  // a letter with `-fs none` gives no drive, and neither does a path written in DOS form.
  Check({
      {"iso",
       Autoexec("imgmount d /srv/discs/x.iso -t iso"),
       {{'D', "/srv/discs/x.iso"}}},
      {"cdrom means iso",
       Autoexec("imgmount d /srv/discs/x.iso -t cdrom"),
       {{'D', "/srv/discs/x.iso"}}},
      {"relative",
       Autoexec("imgmount d discs/x.iso -t iso"),
       {{'D', "/srv/bbs/discs/x.iso"}}},
      {"below home",
       Autoexec("imgmount d ~/x.iso -t iso"),
       {{'D', "/home/sysop/x.iso"}}},
      {"quoted with a blank",
       Autoexec("imgmount d \"/srv/my disc.iso\" -t iso"),
       {{'D', "/srv/my disc.iso"}}},
      {"type first", Autoexec("imgmount -t iso d: /x.iso"), {{'D', "/x.iso"}}},
      {"type between", Autoexec("imgmount d -t iso /x.iso"), {{'D', "/x.iso"}}},
      {"option names in capitals",
       Autoexec("IMGMOUNT D /x.iso -T iso -FS iso"),
       {{'D', "/x.iso"}}},
      {"type in capitals is no type",
       Autoexec("imgmount d /x.iso -t CDROM"),
       {}},
      {"file system in capitals", Autoexec("imgmount d /x.iso -fs ISO"), {}},
      {"the iso file system alone",
       Autoexec("imgmount d /x.iso -fs iso"),
       {{'D', "/x.iso"}}},
      {"a floppy with the iso file system",
       Autoexec("imgmount d /x.iso -t floppy -fs iso"),
       {{'D', "/x.iso"}}},
      {"iso whatever the file system",
       Autoexec("imgmount d /x.iso -t iso -fs fat"),
       {{'D', "/x.iso"}}},
      {"several discs, the first in the drive",
       Autoexec("imgmount d /cd1.iso \"/cd 2.iso\" /cd3.iso -t cdrom"),
       {{'D', "/cd1.iso"}}},
      {"an empty word ends the files",
       Autoexec("imgmount d /cd1.iso \"\" -label X -t iso"),
       {{'D', "/cd1.iso"}}},
      {"a floppy image",
       Autoexec("imgmount a /srv/boot.img -t floppy"),
       {{'A', "/srv/boot.img"}}},
      {"a hard disk image",
       Autoexec("imgmount c /srv/hd.img -size 512,63,16,142"),
       {{'C', "/srv/hd.img"}}},
      {"several hard disk images", Autoexec("imgmount c /a.img /b.img"), {}},
      {"a disk number", Autoexec("imgmount 2 /srv/hd.img -fs none"), {}},
      {"a letter with no file system",
       Autoexec("imgmount d /x.iso -fs none"),
       {}},
      {"no such file system", Autoexec("imgmount d /x.iso -fs ntfs"), {}},
      {"no such type", Autoexec("imgmount d /x.iso -t dvd"), {}},
      {"no image", Autoexec("imgmount d -t iso"), {}},
      {"empty image name", Autoexec("imgmount d \"\" -t iso"), {}},
      {"no letter", Autoexec("imgmount /x.iso -t iso"), {}},
      {"a word left over is a file",
       Autoexec("imgmount d /x.iso -t iso -label X"),
       {}},
      {"-fs with no value", Autoexec("imgmount d /x.iso -t iso -fs"), {}},
      {"a DOS path",
       Autoexec("mount c /srv/c\nimgmount d c:\\discs\\x.iso -t iso"),
       {{'C', "/srv/c"}}},
  });
}

// These rows write out the whole file instead of using Autoexec, because the headers themselves
// are under test. A header switches sections only if it is closed and names a known section; other
// lines in brackets leave the current section running, whether that is autoexec or another.
TEST(EmulatorConfigTest, Sections) {
  // In the row of known sections each name is followed by a mount on a letter of its own, B to N,
  // so a name that failed to end autoexec would show up as that extra drive. The CR must be
  // removed before the words are read: types are matched exactly, and "cdrom\r" would be none. A
  // byte order mark stops the first line from being a header, which matters only if that line is
  // [autoexec]; ahead of a comment or [sdl] nothing is lost.
  Check({
      {"only the autoexec section",
       "[dos]\nmount c /a\n[autoexec]\nmount d /d\n[serial]\nmount e /e\n",
       {{'D', "/d"}}},
      {"before any section",
       "mount c /a\n[autoexec]\nmount d /d\n",
       {{'D', "/d"}}},
      {"no autoexec section", "[sdl]\nfullscreen=false\n", {}},
      {"an empty file", "", {}},
      {"autoexec twice, one section",
       "[autoexec]\nmount c /c\n[sdl]\nmount d /d\n[autoexec]\nmount e /e\n",
       {{'C', "/c"}, {'E', "/e"}}},
      {"header in any case", "[AutoExec]\nmount c /c\n", {{'C', "/c"}}},
      {"words after the header",
       "[autoexec] # drives\nmount c /c\n",
       {{'C', "/c"}}},
      {"blanks around the header",
       "  \t[autoexec]  \nmount c /c\n",
       {{'C', "/c"}}},
      {"blanks inside the brackets", "[ autoexec ]\nmount c /c\n", {}},
      {"no closing bracket", "[autoexec\nmount c /c\n", {}},
      {"no closing bracket inside autoexec",
       "[autoexec]\nmount c /c\n[sdl\nmount d /d\n",
       {{'C', "/c"}, {'D', "/d"}}},
      {"an unknown section leaves autoexec going",
       "[autoexec]\nmount c /c\n[bbs]\nmount d /d\n",
       {{'C', "/c"}, {'D', "/d"}}},
      {"an unknown section leaves another going",
       "[sdl]\n[bbs]\nmount d /d\n",
       {}},
      {"every known section ends it",
       "[autoexec]\nmount a /a\n[sdl]\nmount b /b\n[autoexec]\n[dosbox]\n"
       "mount c /c\n[autoexec]\n[render]\nmount d /d\n[autoexec]\n[cpu]\n"
       "mount e /e\n[autoexec]\n[mixer]\nmount f /f\n[autoexec]\n[midi]\n"
       "mount g /g\n[autoexec]\n[sblaster]\nmount h /h\n[autoexec]\n[gus]\n"
       "mount i /i\n[autoexec]\n[speaker]\nmount j /j\n[autoexec]\n"
       "[joystick]\nmount k /k\n[autoexec]\n[serial]\nmount l /l\n"
       "[autoexec]\n[dos]\nmount m /m\n[autoexec]\n[ipx]\nmount n /n\n",
       {{'A', "/a"}}},
      {"CR LF line ends",
       "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\nmount c /c\r\n"
       "mount d \"/my disc\" -t cdrom\r\n",
       {{'C', "/c"}, {'D', "/my disc"}}},
      {"no line end at the end", "[autoexec]\nmount c /c", {{'C', "/c"}}},
      {"a byte order mark spoils the first header",
       "\xef\xbb\xbf[autoexec]\nmount c /c\n",
       {}},
      {"a byte order mark on a comment",
       "\xef\xbb\xbf# DOSBox\n[autoexec]\nmount c /c\n",
       {{'C', "/c"}}},
      {"a byte order mark on another section",
       "\xef\xbb\xbf[sdl]\nfullscreen=false\n[autoexec]\nmount c /c\n",
       {{'C', "/c"}}},
  });
}

TEST(EmulatorConfigTest, LinesThatAreNoMount) {
  // 305 bytes in all; the path must come through at its full length.
  std::string long_path = "/srv/" + std::string(300, 'x');
  // The length is passed because the constructor that takes a plain C string would stop at the NUL
  // byte.
  std::string nul_line("mount c /srv/c\0d\nmount d /d", 26);
  // A NUL inside a line cuts it there and ends the reading for good: C is mounted as /srv/c
  // without the 'd' behind the NUL, and the second [autoexec] does not bring E. A NUL at the very
  // start costs only its own line, so D is still mounted. A vertical tab before the header is not
  // trimmed as a blank or tab would be, so the section never starts.
  Check({
      {"garbage",
       Autoexec("\x01\x02\xff\xfe garbage ]]] [[[\nmount c /c"),
       {{'C', "/c"}}},
      {"a long path", Autoexec("mount c " + long_path), {{'C', long_path}}},
      {"a long line of quotes", Autoexec(std::string(3000, '"')), {}},
      {"brackets alone", Autoexec("[\n]\n[]\nmount c /c"), {{'C', "/c"}}},
      {"a NUL byte ends the section",
       Autoexec(nul_line) + "[autoexec]\nmount e /e\n",
       {{'C', "/srv/c"}}},
      {"a NUL byte first skips the line",
       Autoexec(std::string("\0mount c /c\nmount d /d", 22)),
       {{'D', "/d"}}},
      {"a vertical tab is no blank to the file",
       "\v[autoexec]\nmount c /c\n",
       {}},
      {"only blanks", Autoexec(" \t \r\n\f\nmount c /c"), {{'C', "/c"}}},
      {"settings", Autoexec("mount=c /c\ncycles=max"), {}},
      {"a redirection alone", Autoexec(">\n<\n|\n>>"), {}},
      {"the word mount inside another",
       Autoexec("remount c /c\nmounts c /c"),
       {}},
  });
}

// As the emulator, a mount that finds no directory, no image file, or no
// CD image for a CD-ROM drive mounts nothing: the letter stays free for a
// later line, and no CD-ROM drive joins the extension's list.
TEST(EmulatorConfigTest, MountsThatFindNothingLeaveTheLetterFree) {
  // `everything` stays off here, so a path exists only if one of the three sets below names it.
  Host host;
  host.directories = {"/srv/c", "/srv/d", "/srv/bbs/areas", "/srv/my files"};
  host.cd_images = {"/srv/x.iso", "/srv/y.cue", "/srv/bbs/discs/x.iso"};
  host.files = {"/srv/notes.txt", "/srv/hd.img"};
  // Most rows try a letter with a bad path first and then with a good one; the second path in the
  // result shows that the failure left the letter free. The CD-ROM rows use D and then F: had the
  // failed D joined the list, F would not be adjacent and would be refused. With several discs one
  // bad file fails the whole line. Disk images are asked only to be files, so /srv/notes.txt
  // mounts as a floppy but not as an iso.
  const std::vector<Case> cases = {
      {"a missing directory, then one that is there",
       Autoexec("mount d /srv/nowhere\nmount d /srv/d"),
       {{'D', "/srv/d"}}},
      {"a relative one that is not there",
       Autoexec("mount d areas/none\nmount d areas"),
       {{'D', "/srv/bbs/areas"}}},
      {"a file is no directory",
       Autoexec("mount d /srv/notes.txt\nmount d /srv/d"),
       {{'D', "/srv/d"}}},
      {"an image is no directory",
       Autoexec("mount d /srv/x.iso -t cdrom\nmount d /srv/d"),
       {{'D', "/srv/d"}}},
      {"an unquoted path with a blank is its first word",
       Autoexec("mount f /srv/my files\nmount g \"/srv/my files\""),
       {{'G', "/srv/my files"}}},
      {"a missing CD-ROM directory takes no place among them",
       Autoexec("mount d /srv/none -t cdrom\nmount f /srv/d -t cdrom"),
       {{'F', "/srv/d"}}},
      {"a missing image, then a directory",
       Autoexec("imgmount d /srv/none.iso -t iso\nmount d /srv/d"),
       {{'D', "/srv/d"}}},
      {"a directory is no image",
       Autoexec("imgmount d /srv/c -t iso\nimgmount d /srv/x.iso -t iso"),
       {{'D', "/srv/x.iso"}}},
      {"a file that is no CD image",
       Autoexec("imgmount d /srv/notes.txt -t iso\n"
                "imgmount d /srv/y.cue -t cdrom"),
       {{'D', "/srv/y.cue"}}},
      {"an image that is none takes no place among the CD-ROM drives",
       Autoexec("imgmount d /srv/notes.txt -t iso\n"
                "imgmount f discs/x.iso -t iso"),
       {{'F', "/srv/bbs/discs/x.iso"}}},
      {"one disc of several missing",
       Autoexec("imgmount d /srv/x.iso /srv/none.iso -t iso\nmount d /srv/d"),
       {{'D', "/srv/d"}}},
      {"one disc of several no CD image",
       Autoexec("imgmount d /srv/x.iso /srv/notes.txt -t iso\n"
                "mount d /srv/d"),
       {{'D', "/srv/d"}}},
      {"a hard disk image needs only to be there",
       Autoexec("imgmount c /srv/none.img\nimgmount c /srv/hd.img\n"
                "imgmount e /srv/notes.txt -t floppy"),
       {{'C', "/srv/hd.img"}, {'E', "/srv/notes.txt"}}},
      {"a mount that fails unmounts nothing",
       Autoexec("mount c /srv/c\nmount c /srv/none\nmount c /srv/d"),
       {{'C', "/srv/c"}}},
  };
  // Check cannot be used for these rows, since it makes its own host on which every path is found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Paths(c.text, host), c.want);
  }
}

// Each drive names the line of the file that mounted it, counted from 1
// over all the file's lines, and its path as the line writes it.
TEST(EmulatorConfigTest, WhereEachDriveComesFrom) {
  Host host;
  host.everything = true;
  struct Where {
    const char* name;
    std::string text;
    // The whole record is compared: the host path, the line number and the path as written, in
    // that order.
    std::map<char, MountedDrive> want;
  };
  const std::vector<Where> cases = {
      {"lines before and between the sections count",
       "# the board\r\n[sdl]\r\nfullscreen=false\r\n\r\n[autoexec]\r\n"
       "@echo off\r\nmount c c\r\n"
       "imgmount d \"discs/disc one.iso\" discs/two.iso -t iso\r\n"
       "[serial]\r\nserial1=dummy\r\n[autoexec]\r\nmount e ~/uploads\r\n",
       {{'C', {"/srv/bbs/c", 7, "c"}},
        {'D', {"/srv/bbs/discs/disc one.iso", 8, "discs/disc one.iso"}},
        {'E', {"/home/sysop/uploads", 12, "~/uploads"}}}},
      {"the mount that counts",
       Autoexec("mount d /srv/a\nmount d /srv/b\nmount -u d\nmount d: /srv/c"),
       {{'D', {"/srv/c", 8, "/srv/c"}}}},
      {"an absolute path and an unclosed quote",
       "[autoexec]\nimgmount d \"/srv/x y.iso -t iso\nmount c /srv/c -t dir\n",
       {{'C', {"/srv/c", 3, "/srv/c"}},
        {'D', {"/srv/x y.iso -t iso", 2, "/srv/x y.iso -t iso"}}}},
  };
  for (const Where& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseEmulatorDrives(c.text, kConfigDir, kHome, host), c.want);
  }
}

// A letter that the section leaves unmounted tells the last line that
// tried to mount it and failed, with the path as written and why; a later
// `mount -u` of it, or a later mount that holds, leaves nothing to tell.
TEST(EmulatorConfigTest, TheLastMountThatFailedForALetter) {
  using Why = FailedMount::Why;
  Host host;
  // Eight directories are needed from D to K, so that the eighth CD-ROM drive fails because of the
  // limit and not because its path is missing.
  host.directories = {"/srv/c", "/srv/d", "/srv/e", "/srv/f", "/srv/g",
                      "/srv/h", "/srv/i", "/srv/j", "/srv/k"};
  host.cd_images = {"/srv/x.iso"};
  host.files = {"/srv/notes.txt"};
  // Holds only the lines of the section, since the loop wraps each row with Autoexec. What is
  // wanted for a letter is the line number, the path as written and the reason.
  struct Failed {
    const char* name;
    std::string lines;
    std::map<char, FailedMount> want;
  };
  // The section's first line is line 5 of the file.
  const std::vector<Failed> cases = {
      {"a directory that is not there",
       "mount d /srv/nowhere",
       {{'D', {5, "/srv/nowhere", Why::kNotThere}}}},
      {"the path as written, without its quotes",
       "mount d \"cd one\" -t cdrom",
       {{'D', {5, "cd one", Why::kNotThere}}}},
      {"a file is no directory",
       "mount d /srv/notes.txt",
       {{'D', {5, "/srv/notes.txt", Why::kNoDirectory}}}},
      {"an image that is not there",
       "imgmount d \"discs/Walnut Creek CPN.iso\" -t iso",
       {{'D', {5, "discs/Walnut Creek CPN.iso", Why::kNotThere}}}},
      {"a file that is no CD image",
       "imgmount d /srv/notes.txt -t iso",
       {{'D', {5, "/srv/notes.txt", Why::kNoCdImage}}}},
      {"the second disc is none",
       "imgmount d /srv/x.iso /srv/notes.txt -t iso",
       {{'D', {5, "/srv/notes.txt", Why::kNoCdImage}}}},
      {"a directory is no image",
       "imgmount d /srv/c -t iso",
       {{'D', {5, "/srv/c", Why::kRefused}}}},
      {"an unknown type",
       "mount d /srv/d -t tape\nimgmount e /srv/x.iso -t tape",
       {{'D', {5, "/srv/d", Why::kRefused}},
        {'E', {6, "/srv/x.iso", Why::kRefused}}}},
      {"a CD-ROM letter not next to the others",
       "mount d /srv/d -t cdrom\nmount f /srv/f -t cdrom",
       {{'F', {6, "/srv/f", Why::kRefused}}}},
      {"an eighth CD-ROM drive",
       "mount d /srv/d -t cdrom\nmount e /srv/e -t cdrom\n"
       "mount f /srv/f -t cdrom\nmount g /srv/g -t cdrom\n"
       "mount h /srv/h -t cdrom\nmount i /srv/i -t cdrom\n"
       "mount j /srv/j -t cdrom\nmount k /srv/k -t cdrom",
       {{'K', {12, "/srv/k", Why::kRefused}}}},
      {"the last failed line counts",
       "mount d /srv/notes.txt\nimgmount d /srv/none.iso -t iso",
       {{'D', {6, "/srv/none.iso", Why::kNotThere}}}},
      {"a mount that holds afterwards",
       "mount d /srv/nowhere\nmount d /srv/d",
       {}},
      {"a mount that fails on a letter mounted already, later unmounted",
       "mount d /srv/d\nmount d /srv/nowhere\nmount -u d",
       {}},
      {"an unmount after the failed line",
       "mount d /srv/nowhere\nmount -u d",
       {}},
      {"a failed line after the unmount",
       "mount d /srv/d\nmount -u d\nmount d /srv/nowhere",
       {{'D', {7, "/srv/nowhere", Why::kNotThere}}}},
      {"a line the tools cannot read tells nothing",
       "mount d %DISC%\nmount e ~someone/discs\nimgmount f C:\\X.ISO -t iso",
       {}},
  };
  // The reasons are told apart by what the host finds at the path. Nothing there gives kNotThere,
  // a plain file gives kNoDirectory for `mount` and kNoCdImage for an iso `imgmount`, and a
  // directory given as an image is kRefused, as are an unknown type and a breach of the CD-ROM
  // rules. With several discs the path reported is that of the bad one, not the first.
  for (const Failed& c : cases) {
    SCOPED_TRACE(c.name);
    // A new map for each row, so that no entry of an earlier row can be mistaken for a result of
    // this one.
    std::map<char, FailedMount> failed;
    // The drives returned are not looked at; this test judges only what is written through the
    // last argument.
    ParseEmulatorDrives(Autoexec(c.lines), kConfigDir, kHome, host, &failed);
    EXPECT_EQ(failed, c.want);
  }
}

}  // namespace

}  // namespace dosrt
