// The line a tool shows for a drive letter that leads nowhere: not mapped
// to anything, or mapped to what cannot be read. This is the one place
// that words it, for every tool and every end.
#ifndef HOST_DRIVE_LINE_H_
#define HOST_DRIVE_LINE_H_

#include <string>
#include <string_view>

#include "host/host.h"

namespace dosrt {

// What a drive that is not mapped is said to want: the disc's directory or
// image (the disc drive a tool was given), or its own (the drive a file
// lies on).
enum class DriveUse { kDisc, kFiles };

// "Drive E: is not mapped; set DOSDRIVE_E to the disc's directory or
// image." (kFiles: "to its directory or image.") for a letter without a
// mapping ("Drive E: is not mapped; <DriveNotMappedReason>." when a mount
// of the configuration file failed for it), "Drive D: is not ready;
// <why>." for one that is not ready (host/drives/drives.h); empty for a ready
// drive and for a byte that is no drive letter. The tools show it, as
// every text, cut at 255 characters.
std::string DriveProblemLine(char letter, DriveUse use = DriveUse::kDisc);

// DriveProblemLine(kFiles) for the drive `name` lies on; empty when it
// lies on none, or on a ready drive.
std::string DriveLineOfName(std::string_view name, host::NameFrom from);

}  // namespace dosrt

#endif  // HOST_DRIVE_LINE_H_
