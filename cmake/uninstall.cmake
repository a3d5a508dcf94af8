# Removes every file that an install put in place, as the install manifest
# lists them, then the manifest itself. The manifest holds the paths below
# the prefix without DESTDIR: an install made with DESTDIR is removed by
# giving the same DESTDIR here. Usage:
#   [DESTDIR=dir] cmake -DMANIFEST=<build directory>/install_manifest.txt \
#     -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR
    "Nothing to uninstall: ${MANIFEST} is missing (the install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed_files)
foreach(installed IN LISTS installed_files)
  set(path "$ENV{DESTDIR}${installed}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
