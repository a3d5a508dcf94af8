// A CD image file as a volume (host/volumes/volume.h): the read-only disc of an
// ISO 9660 image, its names the primary volume's as DOS showed them
// (host/images/iso9660_records.h), its sectors from an image file of any kind
// the sector sources read (host/images/sector_source.h). The image's records
// are data, never trusted: every directory's records are checked to lie where a
// directory can before anything is read for them, and a directory that
// points back at itself or at a directory above it is a data error, so
// that every walk of the disc ends. Nothing here recurses on what the image
// says. A directory's or entry's locator is the first sector of its bytes.
#ifndef HOST_IMAGES_IMAGE_VOLUME_H_
#define HOST_IMAGES_IMAGE_VOLUME_H_

#include <memory>
#include <string>

#include "host/images/sector_source.h"
#include "host/volumes/volume.h"
#include "text/io_status.h"

namespace dosrt {

// Opens the image file at `host_path` as a volume. 152 (drive not ready),
// with `*problem` (when given) saying why, when it is no image the sector
// sources read, its sectors hold no primary volume (kNoImage), it holds
// fewer sectors than its volume (kCutShort), or its root directory's
// records lie in the first 16 sectors or past the volume (kDamaged). The
// volume then answers:
//   Root, Child: a directory's locator is its first sector, its size the
//     bytes of its records, its key {image's st_dev, st_ino, sector + 1};
//     Child of a name that is no directory gives 3; of a directory whose
//     records lie in the first 16 sectors (an extent of 0 among them) or
//     past the volume, or are those of `parent` or of a directory above
//     it, 154 (data error);
//   List: 154 when the records lie where no directory's can or cannot be
//     read, never an empty list for them; a directory without locator is
//     found by its path from the root, one part at a time, each checked as
//     Child checks it, at most kMaxDiscDepth parts deep;
//   Stat: by the exact name as listed, 2 when absent; the records of the
//     directories read for List, Stat and Child are kept (the 16 used
//     last, up to 32 MiB of them, the last whatever its size), so that a
//     directory is read once while its children are looked up, and take
//     less memory than their bytes on the disc;
//   ListInto: from the records kept, which are then let go of (the list
//     is the index the layer above keeps), else straight from the image;
//   Open: read-only (150 for writing), 5 for a directory, 2 for a missing
//     name; an entry without locator is looked up by its exact name; 154
//     for a file whose bytes lie beyond the image (an empty file may have
//     any extent within it, 0 too);
//   ReadAt: fewer bytes at the file's end, none past it; 154 when the image
//     cannot give them; 103 for a handle not open;
//   Create, WriteAt, Truncate: 150.
IoStatus OpenImageVolume(const std::string& host_path,
                         std::unique_ptr<Volume>* volume,
                         ImageProblem* problem = nullptr);

// The deepest directory of a disc that is read: deeper ones are a data
// error (DOS reaches no deeper than about 32).
constexpr int kMaxDiscDepth = 255;

}  // namespace dosrt

#endif  // HOST_IMAGES_IMAGE_VOLUME_H_
