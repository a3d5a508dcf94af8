// The life of a run: StartRun takes the command tail and sets up the
// console; a run ends by itself with EndRun (exit status 0 for every end a
// tool reaches on its own), or is stopped by a failed file
// operation with RuntimeErrorReport, whose line on standard output is
// "Runtime error NNN at MMMM:LLLL." with MMMM the module of the failing call
// and LLLL its source line, both in hexadecimal.
#ifndef COMMON_RUN_H_
#define COMMON_RUN_H_

#include <source_location>
#include <string_view>

#include "common/host.h"

// Takes the command tail from argv and sets up the console and Ctrl-Break.
void StartRun(int argc, char** argv);

// Writes out held record writes and the console, then exits with `status`.
// A held write that fails now ends the run with its report instead.
[[noreturn]] void EndRun(int status);

// A tool's own end after a failed step: the message, an empty line,
// "Exiting", an empty line, then EndRun(0).
[[noreturn]] void EndWithMessage(std::string_view message);

// Writes out what can still be written, prints the report for `error` at
// the call site `where` to standard output, and exits with status `error`.
[[noreturn]] void RuntimeErrorReport(int error, std::source_location where);

// The stop-checked form of a status: a failure ends the run with its report.
inline void StopOnFailure(
    IoStatus status,
    std::source_location where = std::source_location::current()) {
  if (!status.ok()) RuntimeErrorReport(status.code, where);
}

// The report line for `error` at `where`, with its CR LF.
std::string ReportLine(int error, std::source_location where);

#endif  // COMMON_RUN_H_
