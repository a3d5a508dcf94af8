// The drives of a DOS emulator's configuration file (DOSBox 0.74): which
// host directory or image file each drive letter is when the file's
// [autoexec] section has run, read from the file's text the way the
// emulator reads it. A pure parser: it reads no file and asks the host
// nothing, so what the emulator learns from the host (whether a directory
// is there, what an image holds) is never known here.
#ifndef COMMON_EMULATOR_CONFIG_H_
#define COMMON_EMULATOR_CONFIG_H_

#include <map>
#include <string>
#include <string_view>

namespace dosrt {

// The drives that `text`, the bytes of the configuration file, leaves
// mounted at the end of its [autoexec] section: upper-case letter to host
// path (a directory's, or for `imgmount` its first image file's); letters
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
//    joins); a double quote at a word's start runs to the next one;
//  - `mount L[:] PATH` and `imgmount L[:] IMAGE...` with their options
//    (names in any case, values as spelt) wherever the emulator takes them;
//    `-u L` unmounts;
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
std::map<char, std::string> ParseEmulatorDrives(std::string_view text,
                                                std::string_view config_dir,
                                                std::string_view home);

}  // namespace dosrt

#endif  // COMMON_EMULATOR_CONFIG_H_
