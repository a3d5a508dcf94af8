// A CD image file as a volume (common/volume.h): the read-only disc of an
// ISO 9660 image, its names the primary volume's as DOS showed them
// (common/iso9660_records.h). Kinds:
//   - a plain image of 2048-byte sectors (.iso), through libiso9660;
//   - a BIN/CUE pair, the .cue named, whose first data track is the disc:
//     MODE1/2048 or MODE2/2048 read as plain sectors from the bin its FILE
//     names (the track starting the bin); MODE1/2352 or MODE2/2352 read
//     through libcdio's image driver, which reads only the bin named as the
//     sheet (disc.cue: disc.bin), so the sheet must name that one file;
//   - a track-at-once Nero image (known by its footer, whatever its name),
//     its first data track of 2048-byte sectors read as plain ones, of
//     2336-byte ones through libcdio.
// A directory's or entry's locator is the first sector of its bytes.
#ifndef COMMON_IMAGE_VOLUME_H_
#define COMMON_IMAGE_VOLUME_H_

#include <memory>
#include <string>

#include "common/io_status.h"
#include "common/volume.h"

namespace dosrt {

// Opens the image file at `host_path` as a volume. 152 (drive not ready)
// when it is no regular file, no image of a kind above, or shorter than its
// volume says. The volume then answers:
//   Root, Child: a directory's locator is its first sector, its size the
//     bytes of its records, its key {image's st_dev, st_ino, sector + 1};
//     Child of a name that is no directory gives 3;
//   List: 154 (data error) when the records lie beyond the image or cannot
//     be read, never an empty list for them; a directory without locator is
//     found by its path from the root;
//   Stat: by the exact name as listed, 2 when absent;
//   Open: read-only (150 for writing), 5 for a directory, 2 for a missing
//     name; an entry with locator 0 is looked up by its exact name; 154 for
//     a file whose bytes lie beyond the image;
//   ReadAt: fewer bytes at the file's end, none past it; 154 when the image
//     cannot give them; 103 for a handle not open;
//   Create, WriteAt, Truncate: 150.
IoStatus OpenImageVolume(const std::string& host_path,
                         std::unique_ptr<Volume>* volume);

}  // namespace dosrt

#endif  // COMMON_IMAGE_VOLUME_H_
