// The drives of a run: drive X is what DOSDRIVE_X names, a host directory
// or a CD image file, each made a volume once per run (one for every
// path that leads to the same file or directory, so that many spellings of
// one image hold one descriptor). A drive without its
// variable is taken, when DOSDRIVE_CONF names a DOS emulator's
// configuration file, from what its [autoexec] section mounts there
// (host/drives/emulator_config.h), the host answering the parser's questions as
// the emulator finds them (a directory there, a CD image the image volume
// knows as one); a variable always wins. Names that start with
// '/' lie on the host's own tree and relative names on the current
// directory's.
#ifndef HOST_DRIVES_DRIVES_H_
#define HOST_DRIVES_DRIVES_H_

#include <string>

#include "host/volumes/volume.h"
#include "text/io_status.h"

namespace dosrt {

enum class DriveState {
  kUnmapped,  // no DOSDRIVE_ variable names it
  kReady,
  kNotReady,  // it names no directory and no image that can be read
};

// The state of drive `letter` (either case); kUnmapped for a byte that is
// no drive letter.
DriveState StateOfDrive(char letter);
// What the drive is mapped to, as set: DOSDRIVE_<letter>'s value, or the
// path the configuration file mounts; empty when unmapped.
std::string DriveMapping(char letter);
// The reason drive `letter` is not ready, as the screen says it after
// "Drive D: is not ready; " (without the final "."): where the drive was
// mapped ("DOSDRIVE_D names /media/cdrom"; for a drive from the
// configuration file "/srv/bbs/dosbox.conf line 3 mounts discs/x.iso",
// with DOSDRIVE_CONF as set, the line's number and the path as the line
// writes it), then, when a file is there, what is wrong with it as an
// image (", which is no CD image", ", which is cut short", ", whose FILE
// \"CPM.BIN\" is not there", ", whose root directory is damaged"). Empty
// when the drive is not "not ready".
std::string DriveNotReadyReason(char letter);
// Why drive `letter` is not mapped, as the screen says it after "Drive D:
// is not mapped; " (without the final "."), when a line of the
// configuration file tried to mount it and failed (the last such line):
// "/srv/bbs/dosbox.conf line 3 mounts discs/x.iso, which is not there"
// (", which is no directory", ", which is no CD image", ", which DOSBox
// does not mount" for the other refusals), with DOSDRIVE_CONF as set and
// the path as the line writes it. Empty for a drive that is mapped, and
// for one that no line tried to mount or whose last line unmounts it.
std::string DriveNotMappedReason(char letter);
// The volume of drive `letter`: 3 when it has no mapping, 152 when it is
// not ready.
IoStatus DriveVolume(char letter, Volume** volume);
// When DOSDRIVE_CONF is set but its file cannot be read, or is larger than
// 16 MiB, the line that says so ("Cannot read DOSDRIVE_CONF <file>:
// <meaning>; ..."); empty otherwise. The file is read to its end whatever
// it is (a pipe, a link).
std::string DriveConfigurationProblem();
// The same case taken apart: true, with DOSDRIVE_CONF as set in `*file` and
// what keeps it from being read in `*meaning` ("file not found", "larger
// than 16 MiB"), when its file cannot be read; false otherwise.
bool DriveConfigurationUnread(std::string* file, std::string* meaning);
// The host's own tree, for names that start with '/'.
Volume& HostRootVolume();
// The current directory's tree, for relative names.
Volume& CurrentDirectoryVolume();
// Lets every volume of the run forget what it keeps about its directories
// (Volume::ForgetDirectories); the volumes stay.
void ForgetVolumeDirectories();
// Forgets every drive's volume (tests that change a mapping or an image
// between look-ups in one process); no file of a volume may be open then.
void ForgetDrives();

}  // namespace dosrt

#endif  // HOST_DRIVES_DRIVES_H_
