// The module numbers of the runtime error reports: each module of the
// shared code has its own, kept as the build's list gives it, whatever
// folder the sources were compiled from.
#include <gtest/gtest.h>

#include <cstdio>
#include <source_location>
#include <string>

#include "runtime/run.h"

namespace dosrt {

namespace {

TEST(ModuleNumbersTest, EachSharedModuleHasItsOwnNumber) {
  const struct {
    const char* file;
    int module;
  } cases[] = {
      {"/src/runtime/arguments.cc", 0x10},
      {"/src/board/board_record.cc", 0x11},
      {"/src/runtime/run.cc", 0x14},
      {"/src/host/host.cc", 0x15},
      {"/src/text/text_helpers.cc", 0x1B},
      {"/src/board/board_file.cc", 0x1C},
      {"/src/board/board_lock.cc", 0x31},
      {"board/board_file.cc", 0x1C},  // as a compiler given a relative path
      {"/src/board_file.cc", 0},      // not in its layer's folder
      {"/src/tests/host.cc", 0},
      {"/src/myboard/board_file.cc", 0},
      {"/src/board/board_file.h", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModuleNumber(c.file), c.module) << c.file;
  }
}

TEST(ModuleNumbersTest, AReportForACallElsewhereNamesModuleZero) {
  const std::source_location here = std::source_location::current();
  char want[64];
  std::snprintf(want, sizeof want, "Runtime error 101 at 0000:%04X.\r\n",
                static_cast<unsigned>(here.line()));
  EXPECT_EQ(ReportLine(101, here), want);
}

}  // namespace

}  // namespace dosrt
