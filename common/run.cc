/*
 * Ends a run along two paths that both write held records first, then the console, and leave
 * through Exit, which skips static destructors and atexit handlers. EndRun lets a failed flush
 * stop the run with a report; RuntimeErrorReport flushes quietly, so a second failure cannot
 * replace the error being reported.
 */
#include "common/run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/arguments.h"
#include "common/console.h"
#include "common/fault_seam.h"
#include "common/record_file.h"

namespace {

// Module numbers of the report's location: the tools first, then the
// runtime's modules.
int ModuleNumber(std::string_view file) {
  // The compiler may record a path here, so only the last part is compared: "common/run.cc"
  // becomes "run.cc", index 4 of kRuntime, hence 0x14. Reordering either table changes the numbers
  // in reports.
  size_t slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  static constexpr std::string_view kModules[] = {
      "",                // 0: unknown
      "areajoin.cc",     // 1
      "discfeed.cc",     // 2
      "areadrop.cc",     // 3
  };
  static constexpr std::string_view kRuntime[] = {
      "arguments.cc", "board_record.cc", "calendar.cc", "console.cc",
      "run.cc", "host.cc", "listing_record.cc", "record_fields.cc", "record_file.cc",
      "text_file.cc", "short_string.cc", "text_helpers.cc",
  };
  // The bound is written out, so a tool added to kModules needs it raised too.
  for (int i = 1; i < 4; ++i) {
    if (file == kModules[i]) return i;
  }
  for (int i = 0; i < static_cast<int>(std::size(kRuntime)); ++i) {
    if (file == kRuntime[i]) return 0x10 + i;
  }
  return 0;
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // One write may take only part of the text; the loop sends the rest.
    ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

[[noreturn]] void Exit(int status) {
  WriteOperationCounts();
  std::_Exit(status);
}

}  // namespace

std::string ReportLine(int error, std::source_location where) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n",
                error & 0xFF, ModuleNumber(where.file_name()) & 0xFFFF,
                static_cast<unsigned>(where.line()) & 0xFFFF);
  return line;
}

void StartRun(int argc, char** argv) {
  SetCommandTail(argc, argv);
  InitConsole();
}

void EndRun(int status) {
  FlushHeldRecordWritesOrStop();
  FlushConsoleOrStop();
  Exit(status);
}

void EndWithMessage(std::string_view message) {
  WriteLine(message);
  WriteLine();
  WriteLine("Exiting");
  WriteLine();
  EndRun(0);
}

void RuntimeErrorReport(int error, std::source_location where) {
  FlushHeldRecordWritesQuietly();
  FlushConsoleQuietly();
  WriteAll(STDOUT_FILENO, ReportLine(error, where));
  Exit(error);
}
