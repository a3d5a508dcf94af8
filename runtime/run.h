// The life of a run. StartRun takes the command tail and sets up the screen
// and the signals; a run ends by itself with EndRun (exit status 0 when it
// did all that was asked, 1 when a tool noted that it did not), is stopped
// by a failed file operation with RuntimeErrorReport, or by a signal at the
// next console write, signal poll or host wait. Before any end, everything
// that holds
// writes (record files) writes them out, as that end wants. The report's
// line, on standard output unless the tool sends it to the screen, is
// "Runtime error NNN at MMMM:LLLL." with MMMM the module of the failing call
// and LLLL its source line, both in hexadecimal.
#ifndef RUNTIME_RUN_H_
#define RUNTIME_RUN_H_

#include <source_location>
#include <string>
#include <string_view>

#include "host/host.h"
#include "text/io_status.h"
#include "text/short_string.h"

namespace dosrt {

// How a run ends.
enum class RunEnd {
  kDone,    // an end the tool reached by itself
  kReport,  // the runtime error report
  kBreak,   // Ctrl-Break (SIGINT)
  kSignal,  // a hang-up or a termination (SIGHUP, SIGTERM, SIGQUIT)
};

// Something that holds writes until the run ends: it registers while it
// holds any, and is asked to write them out (or drop them) before the end.
class HeldWrites {
 public:
  // Writes out or drops what is held, as `end` wants; on a failure gives
  // its status, with `*site` the call that made the writes, `*name` the
  // file's name for the screen and `*from` where that name came from.
  virtual IoStatus WriteOut(RunEnd end, std::source_location* site,
                            std::string* name, host::NameFrom* from) = 0;

 protected:
  ~HeldWrites();
  // Registering twice, or unregistering what is not registered, is a
  // no-op.
  void RegisterHeld();
  void UnregisterHeld();

 private:
  friend void WriteOutAll(RunEnd end, bool stop_on_failure);
  HeldWrites* previous_ = nullptr;
  HeldWrites* next_ = nullptr;
  bool registered_ = false;
};

// The exit status of a run that ended by itself without doing all that was
// asked (a file not found, an area not added, a drive not there).
constexpr int kNotDoneStatus = 1;

// A program of the project as its build names it (DOSTOOLS_PROGRAM_NAME,
// DOSTOOLS_PROGRAM_MODULE): its name, and the module number that a report
// for a call in its own source file shows.
struct Program {
  std::string_view name;
  int module = 0;
};

// Takes the program and the command tail from argv, sets up the screen,
// catches SIGINT, SIGHUP, SIGTERM and SIGQUIT as notes for the next console
// write or signal poll, and ignores SIGPIPE and SIGXFSZ (a file-size limit
// is then a failed write). No call is restarted after one of the four: a
// wait of the host layer (a screen or a list that is a pipe, the lock)
// ends with it, and the run ends as for that signal. `where` is the
// program's own source file.
void StartRun(int argc, char** argv, Program program,
              std::source_location where = std::source_location::current());

// Notes that the run has not done all that was asked: its own end then has
// kNotDoneStatus. Noting it again changes nothing.
void NoteNotDone();

// Notes the data directory as the command line gave it. Should the run end
// because the board there is not found, or with report 2 or 3, a
// directory that reads as a DOS path whose backslashes a Unix shell took
// away ("C:BBSDFILES": longer than two characters, a letter and a colon,
// then neither '\' nor '/') is then said: ShellPathLine.
void NoteDataDirectoryArgument(const ShortString& argument);
// "A DOS path needs quotes on a Unix shell, which otherwise drops its
// backslashes: 'C:\BBS\DFILES'." when the data directory noted reads so;
// empty otherwise (and when none was noted).
std::string ShellPathLine();

// Writes out held writes and the screen, then exits with status 0, or
// kNotDoneStatus when NoteNotDone was called. A held write or a screen
// write that fails now ends the run with its report.
[[noreturn]] void EndRun(
    std::source_location where = std::source_location::current());

// Sends the report's line to the screen (standard error) instead of
// standard output, for a tool whose standard output is its data.
void ReportOnScreen();

// Writes out what can still be written, shows on the screen which file
// failed and why ("<file_name>: <meaning>", when a file is named; right
// before it, when the name, as it came `from`, lies on a drive that is not
// mapped or not ready, that drive's line: host/drive_line.h; right after
// it, for 2 and 3, ShellPathLine when it has one), prints the report for
// `error` at `where` to standard output, and exits with status `error`. A
// wait that a signal ended (kInterrupted), and any failure while the run
// ends for a signal, end it as EndOnSignal does, without a report.
[[noreturn]] void RuntimeErrorReport(
    int error, std::source_location where, std::string_view file_name = {},
    host::NameFrom from = host::NameFrom::kFile);

// The stop-checked form of a status: a failure ends the run with its report.
inline void StopOnFailure(
    IoStatus status,
    std::source_location where = std::source_location::current()) {
  if (!status.ok()) RuntimeErrorReport(status.code(), where);
}
// The same, naming the file the failed operation was on (a name read from
// a file unless `from` says otherwise).
inline void StopOnFailure(
    IoStatus status, std::string_view file_name,
    std::source_location where = std::source_location::current()) {
  if (!status.ok()) RuntimeErrorReport(status.code(), where, file_name);
}
inline void StopOnFailure(
    IoStatus status, std::string_view file_name, host::NameFrom from,
    std::source_location where = std::source_location::current()) {
  if (!status.ok()) RuntimeErrorReport(status.code(), where, file_name, from);
}

// Writes "<program> <version>" to standard output and ends with status 0.
[[noreturn]] void ShowVersion();

// The signal noted since the run started (SIGINT, SIGHUP, ...), or 0.
int NotedSignal();
// What a tool adds to the end of a run that a signal stops, from now on:
// once the held writes are out, `finish` (when not null) stores what a
// moment can store; then `line` (when not empty) is the screen's last line,
// after the "^C" of a Ctrl-Break. A failure inside `finish`, or a signal
// poll or console write there, ends its part unreported, and the end goes
// on. Setting it again replaces it.
void SetStopEnd(void (*finish)(), std::string_view line);
// Ends the run for the noted signal: the held writes go out (as that end
// wants), the tool's stop end (SetStopEnd) is done, and the screen is
// written out, never waited for: only what it takes at once. After SIGINT
// the screen gets "^C" before the stop end's line and the status is 255;
// any other signal then ends the process by itself, as its default action
// does (SIGQUIT without a core file), so that a caller sees it killed by
// that signal.
[[noreturn]] void EndOnSignal();
// Ends the run as EndOnSignal does when a signal has been noted; returns at
// once otherwise. Loops that write nothing to the screen call it for each
// record, line or directory entry.
void PollSignals();

// The module number a report shows for a call in `file` (a source file as
// the compiler names it): the program's own file has the program's, each
// module of the build's list of the shared code its own, from 0x10; any
// other file has 0.
int ModuleNumber(std::string_view file);

// The report line for `error` at `where`, with its CR LF.
std::string ReportLine(int error, std::source_location where);

}  // namespace dosrt

#endif  // RUNTIME_RUN_H_
