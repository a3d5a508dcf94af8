// The resolution of DOS names: a name taken to the directory it lies in on
// its volume, and its last part as spelt. Drive X is what DOSDRIVE_X names
// (host/drives/drives.h); a name starting with '\' is on drive C; any other
// without a drive is relative to the current directory, and a command
// line's may also be a host path (NameFrom). '\' and '/' both separate its
// parts; each directory part is found in its directory by the rules of
// DirectoryIndex::Find; '..' at a drive's root stays at the root. The
// directories found for a name's directory part are remembered for the run
// (tools create files, never directories), so that the names of one
// directory are resolved without a search.
#ifndef HOST_NAMES_NAME_RESOLUTION_H_
#define HOST_NAMES_NAME_RESOLUTION_H_

#include <string>
#include <string_view>

#include "host/names/places.h"
#include "text/io_status.h"

namespace dosrt::host {

// A DOS name taken apart: the directory it lies in and its last part as
// spelt (none when the name is the directory itself).
struct Resolved {
  Place place;
  bool has_last = false;
  std::string last;
};

// Takes `dos_name` apart, as it comes `from`: 3 when a directory on the way
// is not there, a drive's or a directory's own error when it cannot be
// read. A name from a file that starts with '/' is on drive C. A caller
// that keeps its Resolved from one name to the next saves a copy when both
// lie in one directory.
IoStatus Resolve(std::string_view dos_name, NameFrom from, Resolved* out);
// Resolve for a name that must name a file: 5 when it is a directory
// itself ("D:\").
IoStatus ResolveFileName(std::string_view dos_name, NameFrom from,
                         Resolved* out);
// The directory a name leads to: the place it resolves to, and its last
// part found as a directory there; 3 when there is none.
IoStatus ResolveDirectory(std::string_view dos_dir, NameFrom from,
                          Place* place);
// The directory that `part` of `parent` names: the exact spelling first
// while the parent's names are not read, else the first of the entries the
// part may stand for that is a directory; absent (2 or 3) when none is.
IoStatus FindDirectory(const Place& parent, std::string_view part,
                       Place* child);
// Forgets every directory remembered for a name's directory part.
void ForgetResolvedNames();

}  // namespace dosrt::host

#endif  // HOST_NAMES_NAME_RESOLUTION_H_
