// The least work a disc import can do: read every list file once and ask the
// size of every listed file once. It takes the disc's host directory and the
// list's name, and prints how many files it found.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: disc_floor DISC_DIR LIST_NAME\n");
    return 2;
  }
  std::string disc = argv[1];
  DIR* top = opendir(disc.c_str());
  if (top == nullptr) return 1;
  long found = 0;
  std::string text;
  while (dirent* entry = readdir(top)) {
    if (entry->d_name[0] == '.') continue;
    std::string dir = disc + "/" + entry->d_name + "/";
    int fd = open((dir + argv[2]).c_str(), O_RDONLY);
    if (fd < 0) continue;
    text.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    close(fd);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string name;
      for (size_t i = at; i < end && i < at + 12; ++i) {
        if (text[i] != ' ' && text[i] != '\r') name += text[i];
      }
      if (!name.empty() && text[at] != ' ') {
        struct stat st;
        if (stat((dir + name).c_str(), &st) == 0) ++found;
      }
      at = end + 1;
    }
  }
  closedir(top);
  std::printf("%ld\n", found);
  return 0;
}
