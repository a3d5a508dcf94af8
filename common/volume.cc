#include "common/volume.h"

namespace dosrt {

// A volume that cannot write: every writing operation is refused as on a
// write-protected disc.

IoStatus Volume::Create(const Directory&, std::string_view, VolumeFile*) {
  return {kWriteProtected};
}

IoStatus Volume::WriteAt(const VolumeFile&, int64_t, const void*, size_t,
                         size_t* put) {
  *put = 0;
  return {kWriteProtected};
}

IoStatus Volume::Truncate(const VolumeFile&, int64_t) {
  return {kWriteProtected};
}

}  // namespace dosrt
