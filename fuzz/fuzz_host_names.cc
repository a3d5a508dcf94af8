// The host layer's name matching, wildcards included. A small disc on drive
// D: (names in both cases, an 8.3 name and a long one, code page 437 and
// control bytes, a hidden file, a directory) is searched with any pattern,
// bare and under D:\ and D:\SUB\, and any name is resolved and opened for
// reading. What a search finds is an ordinary file of the directory searched,
// with its size; an exact name finds itself, a name in another case a file
// of that name in some case. Any name shown with its control bytes as ^X
// holds none, and a name that is a DOS name holds no separator or blank.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/host.h"
#include "text/dos_names.h"
#include "text/short_string.h"
#include "text/text_helpers.h"

namespace dosrt {

namespace {

std::string root;
const std::vector<std::string> kFiles = {"PKZ204G.EXE",
                                         "readme",
                                         "LongFileName.txt",
                                         "FOO.ZIP",
                                         "foo.zip",
                                         "GAMEA.ZIP",
                                         "gameb.zip",
                                         "\x8E"
                                         "RGER.ZIP",
                                         "\x01\x02.ZIP",
                                         ".hidden",
                                         "a b.txt",
                                         "SUB/inner.txt",
                                         "SUB/Inner.TXT",
                                         "SUB/deep/x.y"};

std::string Upper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return upper;
}

void CheckFound(const std::string& dir, const host::FoundFile& found) {
  FUZZ_CHECK(!found.name.empty() && found.name[0] != '.');
  struct stat st;
  FUZZ_CHECK(stat((dir + "/" + found.name).c_str(), &st) == 0);
  FUZZ_CHECK(S_ISREG(st.st_mode));
  FUZZ_CHECK(found.size == st.st_size);
}

int iterations = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  root = ScratchDirectory("host");
  for (size_t i = 0; i < kFiles.size(); ++i) {
    std::string path = root + "/" + kFiles[i];
    std::string dir = path.substr(0, path.rfind('/'));
    std::string command = "mkdir -p '" + dir + "'";
    FUZZ_CHECK(std::system(command.c_str()) == 0);
    std::ofstream(path) << std::string(i * 37, 'x');
  }
  setenv("DOSDRIVE_D", root.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string pattern(reinterpret_cast<const char*>(data), size);
  // A directory read stays known for the run; now and then forget them all,
  // so that both the first reading and the known one are searched.
  if (++iterations % 512 == 0) host::ForgetDirectories();

  const bool plain =
      pattern.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
  host::FoundFile found;
  if (host::FindFirst("D:\\" + pattern, &found).ok()) {
    if (plain) CheckFound(root, found);
  }
  if (host::FindFirst("D:\\SUB\\" + pattern, &found).ok()) {
    if (plain) CheckFound(root + "/SUB", found);
  }
  if (plain && pattern.size() <= 60 &&
      pattern.find_first_of("?*") == std::string::npos) {
    for (const std::string& file : kFiles) {
      if (file.find('/') != std::string::npos || file[0] == '.') continue;
      if (pattern == file) {
        FUZZ_CHECK(host::FindFirst("D:\\" + pattern, &found).ok());
        FUZZ_CHECK(found.name == file);
      } else if (Upper(pattern) == Upper(file)) {
        FUZZ_CHECK(host::FindFirst("D:\\" + pattern, &found).ok());
        FUZZ_CHECK(Upper(found.name) == Upper(file));
      }
    }
  }
  // Any name at all, as it comes: resolved, and opened read-only.
  bool same = false;
  IgnoreStatus(host::SameFile(pattern, "D:\\" + pattern, &same));
  host::File file;
  if (host::OpenFile("D:\\" + pattern, false, &file).ok()) {
    // A file opened for reading only: closing it can lose nothing.
    IgnoreStatus(host::CloseFile(&file));
  }
  if (host::FindFirst(pattern, &found).ok()) {
    FUZZ_CHECK(!found.name.empty());
  }
  const ShortString shown = CaretControls(ShortString(pattern));
  for (char c : shown.view()) {
    FUZZ_CHECK(!IsControlChar(static_cast<unsigned char>(c)));
  }
  if (IsDosNamePart(pattern)) {
    FUZZ_CHECK(pattern.find_first_of("\\/: ") == std::string::npos);
  }
  return 0;
}

}  // namespace dosrt
