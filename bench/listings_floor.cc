// The least work of making listing files: creates each one exclusively and
// writes its empty 147-byte header, as discfeed does for an area whose
// listing is not there yet. Either N listings in one directory, named as
// the area adder numbers them (FILES1.DIR ... 1000000.DIR), or the files
// whose paths a file holds, one a line.
// Usage: listings_floor DIR N
//        listings_floor --paths FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr size_t kHeaderBytes = 147;

bool Make(int dir_fd, const char* name) {
  static const char header[kHeaderBytes] = {};
  const int fd =
      openat(dir_fd, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written =
      write(fd, header, kHeaderBytes) == static_cast<ssize_t>(kHeaderBytes);
  return close(fd) == 0 && written;
}

// The bare listing name of the n-th disc area: "FILES" cut so that every
// digit fits 7 characters.
std::string ListingName(long n) {
  const std::string digits = std::to_string(n);
  return std::string("FILES").substr(0, 7 - digits.size()) + digits + ".DIR";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--paths") {
    std::ifstream paths(argv[2]);
    long made = 0;
    for (std::string path; std::getline(paths, path);) {
      if (path.empty()) continue;
      if (!Make(AT_FDCWD, path.c_str())) {
        std::perror(path.c_str());
        return 1;
      }
      ++made;
    }
    std::printf("%ld\n", made);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: listings_floor DIR N | listings_floor --paths FILE\n");
    return 2;
  }
  const int dir_fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  for (long n = 1; n <= count; ++n) {
    if (!Make(dir_fd, ListingName(n).c_str())) {
      std::perror(ListingName(n).c_str());
      return 1;
    }
  }
  std::printf("%ld\n", count);
  return 0;
}
