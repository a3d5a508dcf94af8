# The layers of the shared code, bottom first: each folder a CMake target
# that stands on the layers before it, and whose files include only their
# own folder and those before it. The host layer is a row of rooms, each a
# folder of its own: the fault seam, the volumes, the disc images, the
# drives, the resolution of DOS names, then the host's front. The top
# CMakeLists.txt adds them in this order; scripts/check-layers.sh checks
# the includes against it.
set(DOSTOOLS_LAYERS
  text
  host/seam
  host/volumes
  host/images
  host/drives
  host/names
  host
  archive
  runtime
  board
)
