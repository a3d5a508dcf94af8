#include "host/names/run_directories.h"

#include <cstddef>

namespace dosrt::host {
namespace {

// How many directories' indexes stay in memory; the least recently used
// goes first. A run works through its areas' directories one after another
// and comes back to the data directory each time.
constexpr size_t kDirectoriesKept = 32;

}  // namespace

DirectoryCache& RunDirectories() {
  // Never destroyed: see the header.
  static DirectoryCache& cache = *new DirectoryCache(kDirectoriesKept);
  return cache;
}

}  // namespace dosrt::host
