// The words the host layer's front speaks, shared with the rooms that
// resolve its names: where a DOS name comes from and the drive it lies on,
// a directory found on a drive, and what a search or a listing of one
// finds.
#ifndef HOST_NAMES_PLACES_H_
#define HOST_NAMES_PLACES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/volumes/volume.h"

namespace dosrt::host {

// Where a name comes from. A name read from a file (a board record, a list,
// AREAS.CD) is a DOS name and stays on the DOS drives: a '/' that starts it
// is a separator, so it is on drive C as one starting with '\', and in a
// name with neither drive nor root '..' stops at the current directory. A
// name the sysop gave on the command line may also be a host path: one
// starting with '/' lies on the host's own tree, a relative one may climb
// above the current directory with '..', and neither is cut at 79 bytes.
enum class NameFrom { kFile, kArgument };

// The drive that `dos_name`, as it comes `from`, lies on, in upper case: its
// own letter, 'C' for one that starts at the root ('\\', or '/' in a name
// from a file); 0 for a host path or a name relative to the current
// directory.
char DriveOfName(std::string_view dos_name, NameFrom from = NameFrom::kFile);

// What a directory search found.
struct FoundFile {
  std::string name;  // the volume's name of the file
  int64_t size = 0;
};

// One entry of a directory listing.
struct DirectoryEntry {
  std::string name;  // the volume's name of it
  bool is_directory = false;
};

// A directory of a drive as the host layer found it, to be walked through
// its own entries rather than found again by a name: its volume, the
// volume's directory, and its DOS name as the walk spelt it (for the seam).
struct Place {
  Volume* volume = nullptr;
  Directory dir;
  std::string name;  // "D:\GAMES\"
};

}  // namespace dosrt::host

#endif  // HOST_NAMES_PLACES_H_
