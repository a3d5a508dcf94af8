#include "host/drives/emulator_config.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dosrt {
namespace {

// Case-blind equality of ASCII text, as the emulator compares section
// names, command words and option names.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A line of the configuration file without the blanks, tabs, CRs and form
// feeds around it, as the emulator trims it (a vertical tab stays).
std::string_view TrimConfigLine(std::string_view s) {
  constexpr std::string_view kBlanks = " \r\t\f\n";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The sections the emulator knows; a header of any other name leaves the
// lines after it in the section before.
constexpr std::array<std::string_view, 14> kSections = {
    "sdl", "dosbox",  "render",   "cpu",    "mixer", "midi", "sblaster",
    "gus", "speaker", "joystick", "serial", "dos",   "ipx",  "autoexec"};

// One line of an [autoexec] section, trimmed, and its number in the file
// (from 1).
struct AutoexecLine {
  int number;
  std::string_view text;
};

// The lines of the file's [autoexec] sections, in order. The emulator
// keeps them as one text of C characters: a NUL byte ends it, except at
// the start of a line, which it skips.
std::vector<AutoexecLine> AutoexecLines(std::string_view text) {
  std::vector<AutoexecLine> lines;
  bool in_autoexec = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    size_t end = text.find('\n');
    std::string_view line = TrimConfigLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == '#' || line[0] == '%' || line[0] == '\0') {
      continue;
    }
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      std::string_view name = line.substr(1, close - 1);
      for (std::string_view known : kSections) {
        if (SameWord(name, known)) in_autoexec = SameWord(name, "autoexec");
      }
      continue;
    }
    if (!in_autoexec) continue;
    size_t nul = line.find('\0');
    lines.push_back({number, line.substr(0, nul)});
    if (nul != std::string_view::npos) break;
  }
  return lines;
}

// A line of the batch file as its shell takes it: control characters other
// than tab, backspace and escape dropped, `@` taken off, redirections taken
// out and the line cut at a pipe (both outside double quotes), then
// trimmed. Empty for a label.
std::string ShellLine(std::string_view raw) {
  std::string line;
  for (char c : raw) {
    if (static_cast<unsigned char>(c) > 31 || c == '\t' || c == '\b' ||
        c == '\x1b') {
      line += c;
    }
  }
  if (line.empty() || line[0] == ':') return {};
  if (line[0] == '@') line[0] = ' ';
  std::string_view in = Trim(line);
  std::string out;
  bool quoted = false;
  size_t i = 0;
  while (i < in.size()) {
    char c = in[i++];
    if (quoted && c != '"') {
      out += c;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '>' || c == '<') {
      if (c == '>' && i < in.size() && in[i] == '>') ++i;
      while (i < in.size() && IsSpace(in[i])) ++i;
      char other = c == '>' ? '<' : '>';
      while (i < in.size() && in[i] != ' ' && in[i] != other && in[i] != '|') {
        ++i;
      }
      continue;
    } else if (c == '|') {
      break;
    }
    out += c;
  }
  return std::string(Trim(out));
}

// The words of a program's command line: blanks separate them; a double
// quote at the start of a word runs to the next one and is not part of
// it (an unclosed one to the end); a quote inside a word is a character.
std::vector<std::string> SplitArguments(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, in_quote = false;
  for (char c : line) {
    if (in_quote) {
      if (c == '"') {
        in_quote = false;
        words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    } else if (in_word) {
      if (c == ' ') {
        in_word = false;
        words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    } else if (c == '"') {
      in_quote = true;
    } else if (c != ' ') {
      word += c;
      in_word = true;
    }
  }
  if (in_word || in_quote) words.push_back(word);
  return words;
}

// The word after the first `name` in `args` (any case) into `*value`;
// false, leaving all as it was, when `name` is absent or the last word.
// With `remove`, both words leave `args`.
bool FindOption(std::vector<std::string>& args, std::string_view name,
                bool remove, std::string* value) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (!SameWord(args[i], name)) continue;
    if (i + 1 == args.size()) return false;
    *value = args[i + 1];
    if (remove) args.erase(args.begin() + i, args.begin() + i + 2);
    return true;
  }
  return false;
}

bool HasWord(const std::vector<std::string>& args, std::string_view name) {
  for (const std::string& arg : args) {
    if (SameWord(arg, name)) return true;
  }
  return false;
}

// The drive index (0 for A:) of a letter argument, "d" or "d:".
std::optional<int> DriveIndex(std::string_view arg) {
  if (arg.empty() || arg.size() > 2 || (arg.size() == 2 && arg[1] != ':')) {
    return std::nullopt;
  }
  char c = arg[0];
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return std::nullopt;
}

constexpr size_t kMaxCdDrives = 7;
// The emulator's own drive, Z: unless `mount -z` moves it.
constexpr int kInternalDrive = 25;

// A command of the section as its shell runs it.
struct Command {
  bool exit = false;  // `exit`, which ends the section
  std::string name;   // without "Z:\" before it or ".COM" after it
  std::vector<std::string> args;
};

// The command that the section's line `raw` runs; none for a label, an
// empty line, or a line whose words depend on the emulator's environment
// (the percent signs of batch variables).
std::optional<Command> ReadCommand(std::string_view raw) {
  std::string line = ShellLine(raw);
  if (line.empty()) return std::nullopt;
  // The command word ends at a blank, tab, '/' or '='; "exit" followed by
  // '.' or '\' is the shell's own command all the same.
  size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
         line[end] != '/' && line[end] != '=') {
    if ((line[end] == '.' || line[end] == '\\') &&
        SameWord(std::string_view(line).substr(0, end), "exit")) {
      return Command{true, {}, {}};
    }
    ++end;
  }
  std::string_view word = std::string_view(line).substr(0, end);
  if (SameWord(word, "exit")) return Command{true, {}, {}};
  if (line.find('%') != std::string::npos) return std::nullopt;
  if (word.size() > 3 && SameWord(word.substr(0, 3), "z:\\")) {
    word.remove_prefix(3);
  }
  if (word.size() > 4 && SameWord(word.substr(word.size() - 4), ".com")) {
    word.remove_suffix(4);
  }
  return Command{false, std::string(word),
                 SplitArguments(std::string_view(line).substr(end))};
}

// A `mount` of a directory, as its words ask for it.
struct DirectoryMount {
  int drive = 0;
  std::string path;  // as written
  bool cdrom = false;
  bool refused = false;  // the emulator refuses the words (an unknown type)
};

// The directory mount that the words `args` of a `mount` ask for (its
// -u, -z and -cd taken already); none when they name no letter or no path;
// `refused` for an unknown type.
std::optional<DirectoryMount> ReadDirectoryMount(
    std::vector<std::string> args) {
  std::string type = "dir";
  std::string value;
  FindOption(args, "-t", true, &type);
  const bool known_type = type == "dir" || type == "floppy" || type == "cdrom";
  FindOption(args, "-freesize", true, &value);
  FindOption(args, "-size", true, &value);
  // A path word left over that starts with '-' names no directory.
  if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
    return std::nullopt;
  }
  std::optional<int> drive = DriveIndex(args[0]);
  if (!drive) return std::nullopt;
  return DirectoryMount{*drive, args[1], type == "cdrom", !known_type};
}

// An `imgmount`, as its words ask for it.
struct ImageMount {
  int drive = 0;
  std::vector<std::string> images;  // as written
  bool iso = false;                 // a CD-ROM drive
  bool refused = false;  // the emulator refuses the words (an unknown type
                         // or file system, several images of a disk)
};

// The image mount that the words `args` of an `imgmount` ask for (its -u
// taken already); none when they name no drive letter or no image, or an
// image that cannot be told here; `refused` when the emulator refuses
// them.
std::optional<ImageMount> ReadImageMount(std::vector<std::string> args) {
  std::string type = "hdd";
  std::string filesystem = "fat";
  std::string value;
  FindOption(args, "-t", true, &type);
  FindOption(args, "-fs", true, &filesystem);
  if (type == "cdrom") type = "iso";
  bool refused = type != "floppy" && type != "hdd" && type != "iso";
  if (type == "iso") filesystem = "iso";
  FindOption(args, "-size", true, &value);
  // "-fs none" takes a disk number, not a drive letter.
  if (filesystem == "none") return std::nullopt;
  if (filesystem != "fat" && filesystem != "iso") refused = true;
  if (args.empty()) return std::nullopt;
  std::optional<int> drive = DriveIndex(args[0]);
  if (!drive) return std::nullopt;
  // Every word after the letter up to an empty one is an image file; a
  // word left over that starts with '-' names no file, and a DOS path
  // (C:\DISCS\X.ISO) is on a drive whose names are not known here.
  ImageMount mount{*drive, {}, filesystem == "iso", refused};
  for (size_t i = 1; i < args.size() && !args[i].empty(); ++i) {
    const std::string& arg = args[i];
    if (arg[0] == '-') return std::nullopt;
    if (arg.size() >= 2 && arg[1] == ':' && DriveIndex(arg.substr(0, 1))) {
      return std::nullopt;
    }
    mount.images.push_back(arg);
  }
  if (mount.images.empty()) return std::nullopt;
  if (mount.images.size() > 1 && !mount.iso) mount.refused = true;
  return mount;
}

// The emulator's drives as the section's lines change them.
class DriveTable {
 public:
  DriveTable(std::string_view config_dir, std::string_view home,
             MountHost& host)
      : config_dir_(config_dir), home_(home), host_(host) {
    drives_[internal_] = Drive{};
  }

  // Runs one line of the section; false for `exit`, which ends it.
  bool Run(const AutoexecLine& line);
  std::map<char, MountedDrive> Result() const;
  // The last failed mount of each letter left unmounted.
  std::map<char, FailedMount> Failed() const;

 private:
  struct Drive {
    MountedDrive mounted;
    bool cdrom = false;
  };

  void Mount(std::vector<std::string> args, int line);
  void MountDirectory(const DirectoryMount& mount, int line);
  void Imgmount(std::vector<std::string> args, int line);
  void MountImages(const ImageMount& mount, int line);
  void MoveInternal(std::string_view arg);
  void Unmount(std::string_view arg);
  // Notes that the line `line` failed to mount `drive` with `written`.
  void Fail(int drive, int line, const std::string& written,
            FailedMount::Why why);
  // Notes that `drive` is mounted now.
  void Mounted(int drive, Drive mounted);
  // The host path of a path argument; none when it cannot be told here.
  std::optional<std::string> HostPath(std::string_view arg) const;
  // The CD-ROM extension's list of drives, which only grows and shrinks
  // at its ends; a drive that failed to mount after joining it stays.
  bool AddCd(int drive);
  bool RemoveCd(int drive);

  std::string_view config_dir_;
  std::string_view home_;
  MountHost& host_;
  std::array<std::optional<Drive>, 26> drives_;
  std::array<std::optional<FailedMount>, 26> failed_;
  int internal_ = kInternalDrive;
  std::vector<int> cd_drives_;  // in letter order, always adjacent
};

bool DriveTable::Run(const AutoexecLine& line) {
  std::optional<Command> command = ReadCommand(line.text);
  if (!command) return true;
  if (command->exit) return false;
  if (SameWord(command->name, "mount")) {
    Mount(std::move(command->args), line.number);
  }
  if (SameWord(command->name, "imgmount")) {
    Imgmount(std::move(command->args), line.number);
  }
  return true;
}

void DriveTable::Mount(std::vector<std::string> args, int line) {
  std::string value;
  if (args.empty()) return;  // lists the drives
  if (FindOption(args, "-u", false, &value)) return Unmount(value);
  if (internal_ == kInternalDrive && FindOption(args, "-z", false, &value)) {
    return MoveInternal(value);
  }
  if (HasWord(args, "-cd")) return;  // lists the CD-ROM drives
  if (std::optional<DirectoryMount> mount =
          ReadDirectoryMount(std::move(args))) {
    MountDirectory(*mount, line);
  }
}

void DriveTable::Fail(int drive, int line, const std::string& written,
                      FailedMount::Why why) {
  failed_[drive] = FailedMount{line, written, why};
}

void DriveTable::Mounted(int drive, Drive mounted) {
  drives_[drive] = std::move(mounted);
  failed_[drive].reset();
}

void DriveTable::MountDirectory(const DirectoryMount& mount, int line) {
  using Why = FailedMount::Why;
  if (mount.refused) return Fail(mount.drive, line, mount.path, Why::kRefused);
  std::optional<std::string> path = HostPath(mount.path);
  if (!path) return;
  // Where the emulator finds no directory it mounts nothing.
  if (!host_.IsDirectory(*path)) {
    return Fail(mount.drive, line, mount.path,
                host_.IsFile(*path) ? Why::kNoDirectory : Why::kNotThere);
  }
  // A CD-ROM drive joins the extension's list before the letter is tried.
  if (mount.cdrom && !AddCd(mount.drive)) {
    return Fail(mount.drive, line, mount.path, Why::kRefused);
  }
  if (drives_[mount.drive]) {
    return Fail(mount.drive, line, mount.path, Why::kRefused);
  }
  Mounted(mount.drive, Drive{{*path, line, mount.path}, mount.cdrom});
}

void DriveTable::Imgmount(std::vector<std::string> args, int line) {
  std::string value;
  if (FindOption(args, "-u", false, &value)) return Unmount(value);
  if (std::optional<ImageMount> mount = ReadImageMount(std::move(args))) {
    MountImages(*mount, line);
  }
}

void DriveTable::MountImages(const ImageMount& mount, int line) {
  using Why = FailedMount::Why;
  const std::string& first = mount.images[0];
  if (mount.refused) return Fail(mount.drive, line, first, Why::kRefused);
  std::vector<std::string> paths;
  for (const std::string& image : mount.images) {
    std::optional<std::string> path = HostPath(image);
    if (!path) return;
    // Every image must be there, and be no directory.
    if (!host_.IsFile(*path)) {
      return Fail(mount.drive, line, image,
                  host_.IsDirectory(*path) ? Why::kRefused : Why::kNotThere);
    }
    paths.push_back(*path);
  }
  if (drives_[mount.drive]) {
    return Fail(mount.drive, line, first, Why::kRefused);
  }
  if (mount.iso) {
    for (size_t i = 0; i < paths.size(); ++i) {
      if (!host_.IsCdImage(paths[i])) {
        return Fail(mount.drive, line, mount.images[i], Why::kNoCdImage);
      }
    }
    if (!AddCd(mount.drive)) {
      return Fail(mount.drive, line, first, Why::kRefused);
    }
  }
  Mounted(mount.drive, Drive{{paths[0], line, first}, mount.iso});
}

void DriveTable::MoveInternal(std::string_view arg) {
  std::optional<int> to = DriveIndex(arg.substr(0, 1));
  if (to && *to < kInternalDrive && !drives_[*to]) {
    drives_[*to] = std::move(drives_[kInternalDrive]);
    drives_[kInternalDrive].reset();
    internal_ = *to;
  }
}

void DriveTable::Unmount(std::string_view arg) {
  std::optional<int> drive = DriveIndex(arg.substr(0, 1));
  if (!drive) return;
  // After an unmount a letter has no failed mount to tell of.
  failed_[*drive].reset();
  if (!drives_[*drive] || *drive == internal_) return;
  if (drives_[*drive]->cdrom && !RemoveCd(*drive)) return;
  drives_[*drive].reset();
}

std::optional<std::string> DriveTable::HostPath(std::string_view arg) const {
  if (arg.empty()) return std::nullopt;
  if (arg[0] == '~') {
    if (arg.size() > 1 && arg[1] != '/') return std::nullopt;  // ~user
    if (home_.empty()) return std::nullopt;
    return std::string(home_) + std::string(arg.substr(1));
  }
  if (arg[0] == '/' || config_dir_.empty()) return std::string(arg);
  std::string path(config_dir_);
  if (path.back() != '/') path += '/';
  return path + std::string(arg);
}

bool DriveTable::AddCd(int drive) {
  if (cd_drives_.size() + 1 > kMaxCdDrives) return false;
  if (cd_drives_.empty() || drive == cd_drives_.back() + 1) {
    cd_drives_.push_back(drive);
  } else if (drive == cd_drives_.front() - 1) {
    cd_drives_.insert(cd_drives_.begin(), drive);
  } else {
    return false;
  }
  return true;
}

bool DriveTable::RemoveCd(int drive) {
  if (cd_drives_.empty()) return false;
  if (drive == cd_drives_.front()) {
    cd_drives_.erase(cd_drives_.begin());
  } else if (drive == cd_drives_.back()) {
    cd_drives_.pop_back();
  } else {
    return false;
  }
  return true;
}

std::map<char, MountedDrive> DriveTable::Result() const {
  std::map<char, MountedDrive> result;
  for (int i = 0; i < 26; ++i) {
    if (drives_[i] && i != internal_) {
      result[static_cast<char>('A' + i)] = drives_[i]->mounted;
    }
  }
  return result;
}

std::map<char, FailedMount> DriveTable::Failed() const {
  std::map<char, FailedMount> result;
  for (int i = 0; i < 26; ++i) {
    if (failed_[i] && !drives_[i] && i != internal_) {
      result[static_cast<char>('A' + i)] = *failed_[i];
    }
  }
  return result;
}

}  // namespace

std::map<char, MountedDrive> ParseEmulatorDrives(
    std::string_view text, std::string_view config_dir, std::string_view home,
    MountHost& host, std::map<char, FailedMount>* failed) {
  DriveTable table(config_dir, home, host);
  for (const AutoexecLine& line : AutoexecLines(text)) {
    if (!table.Run(line)) break;
  }
  if (failed != nullptr) *failed = table.Failed();
  return table.Result();
}

}  // namespace dosrt
