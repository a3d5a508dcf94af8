// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input that broke it), and a scratch directory.
#ifndef FUZZ_FUZZ_CHECK_H_
#define FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#define FUZZ_CHECK(condition)                                               \
  do {                                                                      \
    if (!(condition)) {                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                             \
      std::abort();                                                         \
    }                                                                       \
  } while (0)

// A new directory in the system's temporary directory, named for `what`,
// removed at the end of the run; short enough for a DOS name of 79
// characters to reach a file in it. A target makes one.
inline std::string ScratchDirectory(const char* what) {
  std::string pattern = (std::filesystem::temp_directory_path() /
                         ("fuzz-" + std::string(what) + "-XXXXXX"))
                            .string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  static std::string made;  // one per target, removed when the run ends
  made = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return pattern;
}

#endif  // FUZZ_FUZZ_CHECK_H_
