// A volume that is a CD image file, read-only: the disc as a CD-ROM drive
// under DOS showed it.
#ifndef COMMON_IMAGE_VOLUME_H_
#define COMMON_IMAGE_VOLUME_H_

#include <memory>
#include <string>

#include "common/volume.h"

namespace dosrt {

// Opens the image file at the host path `host_path` as a volume; 152 (not
// ready) when it is no image that can be read.
IoStatus OpenImageVolume(const std::string& host_path,
                         std::unique_ptr<Volume>* volume);

}  // namespace dosrt

#endif  // COMMON_IMAGE_VOLUME_H_
