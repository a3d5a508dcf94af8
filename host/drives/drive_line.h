// The line a tool shows for a drive letter that leads nowhere: not mapped
// to anything, or mapped to what cannot be read.
#ifndef HOST_DRIVES_DRIVE_LINE_H_
#define HOST_DRIVES_DRIVE_LINE_H_

#include <string>

namespace dosrt {

// "Drive E: is not mapped; set DOSDRIVE_E to the disc's directory or
// image." for a letter without a mapping, "Drive D: is not ready; <why>."
// for one that is not ready (host/drives/drives.h); empty for a ready drive and
// for a byte that is no drive letter. The tools show it, as every text, cut
// at 255 characters.
std::string DriveProblemLine(char letter);

}  // namespace dosrt

#endif  // HOST_DRIVES_DRIVE_LINE_H_
