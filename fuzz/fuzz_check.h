// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input that broke it), and a scratch directory.
#ifndef FUZZ_FUZZ_CHECK_H_
#define FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition)                                            \
  do {                                                                   \
    if (!(condition)) {                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__,        \
                   __LINE__, #condition);                                \
      std::abort();                                                      \
    }                                                                    \
  } while (0)

// A new directory under TMPDIR (or /tmp), named for `what`; short enough
// for a DOS name of 79 characters to reach a file in it.
inline std::string ScratchDirectory(const char* what) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") +
                        "/fuzz-" + what + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

#endif  // FUZZ_FUZZ_CHECK_H_
