// The least work a disc import can do, the floor discfeed is timed against.
// For each directory below the disc's top one it reads the directory once
// (getdents), reads the list file in it once, asks the size of every listed
// file once with fstatat relative to the directory's descriptor, and writes
// a 147-byte record for each file found to one output file, in large
// writes. With --whole-path it asks each size by the file's whole path
// instead, reading no directory and writing nothing (the floor of earlier
// figures). It prints how many files it found.
// Usage: disc_floor [--whole-path] DISC_DIR LIST_NAME [OUT_FILE]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kRecordSize = 147;
constexpr size_t kOutBuffer = 1 << 16;

std::string out_bytes;
int out_fd = -1;

void PutRecord() {
  out_bytes.append(kRecordSize, '\0');
  if (out_bytes.size() >= kOutBuffer) {
    if (write(out_fd, out_bytes.data(), out_bytes.size()) < 0) _exit(1);
    out_bytes.clear();
  }
}

// Every byte of the file `name` in the directory `dir_fd`; empty when it
// cannot be opened.
std::string ReadAll(int dir_fd, const char* name) {
  std::string text;
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(fd);
  return text;
}

// Calls `ask` with each listed name of the list's text (the line's first
// word, for a line that does not start with a blank), in upper case as a
// disc's names are: one question finds a name listed in small letters.
template <typename Ask>
void ForEachListed(const std::string& text, Ask ask) {
  char name[16];
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t length = 0;
    for (size_t i = at; i < end && i < at + 12; ++i) {
      const char c = text[i];
      if (c == ' ' || c == '\r') continue;
      name[length++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    name[length] = '\0';
    if (length > 0 && text[at] != ' ') ask(name);
    at = end + 1;
  }
}

// Reads the directory open as `dir_fd` whole, the way a directory index
// does: every entry's name, once.
long ReadDirectory(int dir_fd) {
  alignas(8) char buffer[32768];
  long names = 0;
  for (;;) {
    long got = syscall(SYS_getdents64, dir_fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      names += std::strlen(entry->d_name) > 0;
      at += entry->d_reclen;
    }
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  bool whole_path = argc > 1 && std::string_view(argv[1]) == "--whole-path";
  if (whole_path) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: disc_floor [--whole-path] DISC_DIR LIST_NAME "
                 "[OUT_FILE]\n");
    return 2;
  }
  const std::string disc = argv[1];
  const char* list = argv[2];
  if (!whole_path) {
    out_fd = open(argc > 3 ? argv[3] : "/dev/null",
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0) return 1;
  }
  DIR* top = opendir(disc.c_str());
  if (top == nullptr) return 1;
  long found = 0;
  while (dirent* entry = readdir(top)) {
    if (entry->d_name[0] == '.') continue;
    if (whole_path) {
      const std::string dir = disc + "/" + entry->d_name + "/";
      const std::string text = ReadAll(AT_FDCWD, (dir + list).c_str());
      ForEachListed(text, [&](const char* name) {
        struct stat st;
        if (stat((dir + name).c_str(), &st) == 0) ++found;
      });
      continue;
    }
    int dir_fd =
        openat(dirfd(top), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) continue;
    ReadDirectory(dir_fd);
    const std::string text = ReadAll(dir_fd, list);
    ForEachListed(text, [&](const char* name) {
      struct stat st;
      if (fstatat(dir_fd, name, &st, 0) == 0) {
        ++found;
        PutRecord();
      }
    });
    close(dir_fd);
  }
  closedir(top);
  if (out_fd >= 0) {
    if (write(out_fd, out_bytes.data(), out_bytes.size()) < 0) return 1;
    close(out_fd);
  }
  std::printf("%ld\n", found);
  return 0;
}
