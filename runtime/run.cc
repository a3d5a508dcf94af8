#include "runtime/run.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "host/drive_line.h"
#include "host/drives/drives.h"
#include "host/host.h"
#include "host/seam/fault_seam.h"
#include "host/volumes/waits.h"
#include "runtime/arguments.h"
#include "runtime/screen.h"
#include "text/dos_names.h"
#include "text/short_string.h"
#include "text/version.h"

namespace dosrt {
namespace {

// The things that hold writes, newest first. A plain pointer: the list
// outlives every object of the program, whatever order they go in.
HeldWrites* held_writes = nullptr;

volatile sig_atomic_t noted_signal = 0;
bool not_done = false;
bool report_on_screen = false;
// The tool's part of a signal's end, and whether that end has begun.
void (*stop_finish)() = nullptr;
std::string& stop_line = *new std::string;
bool ending_for_signal = false;
ShortString data_directory;  // as the command line gave it

void OnSignal(int signal_number) {
  if (noted_signal == 0) noted_signal = signal_number;
}

// The program, and its own source file.
Program program;
std::string program_file;

// The shared code's modules, as the build lists them (the paths of
// DOSTOOLS_SHARED_MODULES, below the top folder), numbered from 0x10.
constexpr std::string_view kSharedModules[] = {DOSTOOLS_SHARED_MODULES};
constexpr int kFirstSharedModule = 0x10;

// True when `file`, a source file as the compiler names it, is `module`: it
// ends with that path, whole folder names and all.
bool IsModule(std::string_view file, std::string_view module) {
  if (!file.ends_with(module)) return false;
  return file.size() == module.size() ||
         file[file.size() - module.size() - 1] == '/';
}

// The line of the drive that `file_name` lies on, when that drive is not
// mapped or not ready: said where the run ends, whatever was said before.
void HoldDriveLine(std::string_view file_name, host::NameFrom from) {
  const std::string line = DriveLineOfName(file_name, from);
  if (!line.empty()) HoldScreenText(ShortString(line).str() + "\r\n");
}

[[noreturn]] void Exit(int status) {
  WriteOperationCounts();
  std::_Exit(status);
}

}  // namespace

int ModuleNumber(std::string_view file) {
  if (file == program_file) return program.module;
  for (int i = 0; i < static_cast<int>(std::size(kSharedModules)); ++i) {
    if (IsModule(file, kSharedModules[i])) return kFirstSharedModule + i;
  }
  return 0;
}

HeldWrites::~HeldWrites() { UnregisterHeld(); }

void HeldWrites::RegisterHeld() {
  if (registered_) return;
  registered_ = true;
  next_ = held_writes;
  previous_ = nullptr;
  if (next_ != nullptr) next_->previous_ = this;
  held_writes = this;
}

void HeldWrites::UnregisterHeld() {
  if (!registered_) return;
  registered_ = false;
  if (previous_ != nullptr) previous_->next_ = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  if (held_writes == this) held_writes = next_;
  previous_ = next_ = nullptr;
}

// Asks everything that holds writes to write them out for `end`; with
// `stop_on_failure` the first failure ends the run with its report.
void WriteOutAll(RunEnd end, bool stop_on_failure) {
  for (HeldWrites* held = held_writes; held != nullptr;) {
    HeldWrites* next = held->next_;
    std::source_location site;
    std::string name;
    host::NameFrom from = host::NameFrom::kFile;
    IoStatus status = held->WriteOut(end, &site, &name, &from);
    if (!status.ok() && stop_on_failure) {
      RuntimeErrorReport(status.code(), site, name, from);
    }
    held = next;
  }
}

std::string ReportLine(int error, std::source_location where) {
  char location[16];
  std::snprintf(location, sizeof location, "%04X:%04X",
                ModuleNumber(where.file_name()) & 0xFFFF,
                static_cast<unsigned>(where.line()) & 0xFFFF);
  return "Runtime error " + ErrorNumberText(error) + " at " + location +
         ".\r\n";
}

void StartRun(int argc, char** argv, Program started,
              std::source_location where) {
  program = started;
  program_file = where.file_name();
  SetCommandTail(argc, argv);
  InitScreen();
  // A drive map that cannot be read is said once, at the top of the screen.
  AddScreenNotice(DriveConfigurationProblem());
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // No SA_RESTART: a call that waits returns when a signal comes.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
    sigaddset(&action.sa_mask, signal_number);
  }
  host::SetStopSignals(action.sa_mask, &noted_signal);
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
    sigaction(signal_number, &action, nullptr);
  }
}

void NoteNotDone() { not_done = true; }

void NoteDataDirectoryArgument(const ShortString& argument) {
  data_directory = argument;
}

std::string ShellPathLine() {
  const std::string_view dir = data_directory.view();
  if (dir.size() <= 2 || !IsDriveLetter(dir[0]) || dir[1] != ':' ||
      dir.find_first_of("\\/") != std::string_view::npos) {
    return {};
  }
  return "A DOS path needs quotes on a Unix shell, which otherwise drops its "
         "backslashes: 'C:\\BBS\\DFILES'.";
}

void ReportOnScreen() { report_on_screen = true; }

void EndRun(std::source_location where) {
  WriteOutAll(RunEnd::kDone, true);
  IoStatus flushed = FlushScreen();
  if (!flushed.ok()) RuntimeErrorReport(flushed.code(), where);
  Exit(not_done ? kNotDoneStatus : 0);
}

void RuntimeErrorReport(int error, std::source_location where,
                        std::string_view file_name, host::NameFrom from) {
  if ((error == kInterrupted && noted_signal != 0) || ending_for_signal) {
    EndOnSignal();
  }
  WriteOutAll(RunEnd::kReport, false);
  if (!file_name.empty()) {
    // On a line of its own, even after a line the tool had not ended.
    if (!ScreenAtLineStart()) HoldScreenText("\r\n");
    HoldDriveLine(file_name, from);
    HoldScreenText(std::string(file_name) + ": " + ErrorMeaning(error) +
                   "\r\n");
  }
  // A path the shell took apart is the likely cause of a file not found.
  const std::string shell_path = ShellPathLine();
  if ((error == kFileNotFound || error == kPathNotFound) &&
      !shell_path.empty()) {
    if (!ScreenAtLineStart()) HoldScreenText("\r\n");
    HoldScreenText(shell_path + "\r\n");
  }
  if (report_on_screen) {
    HoldScreenText(ReportLine(error, where));
    IgnoreStatus(FlushScreen());  // the run ends with the report all the same
  } else {
    IgnoreStatus(FlushScreen());
    host::WriteOutput(ReportLine(error, where));
  }
  Exit(error);
}

void ShowVersion() {
  host::WriteOutput(std::string(program.name) + " " + ToolsVersion() + "\n");
  Exit(0);
}

int NotedSignal() { return noted_signal; }

void PollSignals() {
  NotePoll();
  if (noted_signal != 0) EndOnSignal();
}

void SetStopEnd(void (*finish)(), std::string_view line) {
  stop_finish = finish;
  stop_line.assign(line);
}

void EndOnSignal() {
  const int signal_number = noted_signal;
  const bool is_break = signal_number == SIGINT;
  // Entered again from the end's own steps (a failure or a console write
  // in the tool's part), the end goes on from where that part was.
  if (!ending_for_signal) {
    ending_for_signal = true;
    // What the files hold goes out first, with the screen text that tells
    // of it; then the tool's part.
    WriteOutAll(is_break ? RunEnd::kBreak : RunEnd::kSignal, false);
    if (stop_finish != nullptr) stop_finish();
  }
  if (is_break) {
    DiscardTypeAhead();
    HoldScreenText("^C\r\n");
  }
  if (!stop_line.empty()) {
    if (!ScreenAtLineStart()) HoldScreenText("\r\n");
    HoldScreenText(stop_line + "\r\n");
  }
  // Never waited for: only what the screen takes at once.
  IgnoreStatus(FlushScreen());  // the signal ends the run all the same
  if (is_break) Exit(kBreakStatus);
  // Any other signal ends the process by its default action, so that the
  // caller sees it killed by that signal; a quit leaves no core file.
  WriteOperationCounts();
  if (signal_number == SIGQUIT) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
  }
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  std::_Exit(128 + signal_number);  // not reached
}

}  // namespace dosrt
