// The drives of a DOS emulator's configuration file (DOSBox 0.74): which
// host directory or image file each drive letter is when the file's
// [autoexec] section has run, read from the file's text the way the
// emulator reads it. A pure parser: it reads no file itself. What the
// emulator learns from the host when a line runs (whether a directory is
// there, whether a file is an image it can mount) it asks through the
// MountHost it is given.
#ifndef HOST_DRIVES_EMULATOR_CONFIG_H_
#define HOST_DRIVES_EMULATOR_CONFIG_H_

#include <map>
#include <string>
#include <string_view>

namespace dosrt {

// What a mount asks of the host, as the emulator asks it when the line
// runs; each is given a host path as the line resolves it.
class MountHost {
 public:
  virtual ~MountHost() = default;
  // True when `path` is a directory (through links): `mount` takes only
  // that.
  virtual bool IsDirectory(const std::string& path) = 0;
  // True when something that is no directory is at `path`: `imgmount` of a
  // floppy or hard-disk image takes only that.
  virtual bool IsFile(const std::string& path) = 0;
  // True when `path` is a file the emulator mounts as a CD image (`imgmount
  // -t iso`): one known as such by its cue sheet or its volume descriptors,
  // whatever the rest of it holds.
  virtual bool IsCdImage(const std::string& path) = 0;
};

// A drive the section leaves mounted.
struct MountedDrive {
  std::string path;     // its host directory's or (first) image file's path
  int line = 0;         // the line of the file that mounts it, from 1
  std::string written;  // that path as the line writes it
  friend bool operator==(const MountedDrive&, const MountedDrive&) = default;
};

// A line that tried to mount a letter and failed in the emulator.
struct FailedMount {
  enum class Why {
    kNotThere,     // its path (a directory or an image) is not there
    kNoDirectory,  // a `mount` of something that is no directory
    kNoCdImage,    // an `imgmount` for a CD-ROM drive of a file that is none
    kRefused,      // any other refusal (type, CD-ROM letters, a directory)
  };
  int line = 0;         // from 1
  std::string written;  // the path as the line writes it
  Why why = Why::kRefused;
  friend bool operator==(const FailedMount&, const FailedMount&) = default;
};

// The drives that `text`, the bytes of the configuration file, leaves
// mounted at the end of its [autoexec] section, by upper-case letter, with
// the line (counted over all the file's lines) that mounted each; letters
// never mounted, unmounted again, or only mounted by lines that fail in the
// emulator are absent, and so is Z:, the emulator's own. As the emulator:
//  - sections: a `[name]` line (any case) of one of its sections starts
//    that section, an unknown name leaves the section as it was; lines
//    starting with `#` or `%`, and anything before the first section, are
//    read by no one (so a byte order mark spoils the first line);
//  - each autoexec line runs in turn, from its first command word (any
//    case, one `@` before it) up to an `exit`; labels (`:`, so `::`), `rem`
//    and other commands mount nothing; `>`, `>>` and `<` with their file
//    are taken out and a `|` ends the line, outside double quotes;
//  - the words after the command are separated by blanks only (a tab
//    joins); a double quote at a word's start runs to the next one, so an
//    unquoted path with a blank is its first word;
//  - `mount L[:] PATH` and `imgmount L[:] IMAGE...` with their options
//    (names in any case, values as spelt) wherever the emulator takes them;
//    `-u L` unmounts;
//  - a mount fails, leaving the letter free for a later line, when its
//    path is no directory (`mount`), or an image is not there or is a
//    directory (`imgmount`), or for a CD-ROM drive (`-t iso` or `cdrom`)
//    is no CD image (all as `host` says);
//  - a letter already mounted stays as it was: the first mount counts
//    until an unmount;
//  - CD-ROM drives (`mount -t cdrom`, `imgmount -t iso|cdrom`) are at most
//    seven, with adjacent letters, and only the first or the last of them
//    can be unmounted.
// A path is the host's: `~` and `~/...` are in `home`, one not starting
// with `/` is below `config_dir` (as the emulator sees it when started in
// that directory; with `config_dir` empty it stays relative). A line whose
// path cannot be resolved that way is not read: `~user`, `~` when `home`
// is empty, an image given as a DOS path (`C:\DISCS\X.ISO`), a line with
// a `%` (a batch variable).
// With `failed`, it also gets, by upper-case letter, the last line that
// tried to mount a letter that the section leaves unmounted and failed (a
// mount of that letter that the emulator refuses, its path, the path it
// would mount, as written); a letter whose last such line is a `-u`, or
// that no line tried to mount, is absent.
std::map<char, MountedDrive> ParseEmulatorDrives(
    std::string_view text, std::string_view config_dir, std::string_view home,
    MountHost& host, std::map<char, FailedMount>* failed = nullptr);

}  // namespace dosrt

#endif  // HOST_DRIVES_EMULATOR_CONFIG_H_
