# The layers of the shared code, bottom first: each folder a CMake target
# that stands on the layers before it, and whose files include only their
# own layer and those below it. The top CMakeLists.txt adds them in this
# order; scripts/check-layers.sh checks the includes against it.
set(DOSTOOLS_LAYERS text host archive runtime board)
