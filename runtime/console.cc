#include "runtime/console.h"

#include <string>

#include "host/drive_line.h"
#include "host/seam/fault_seam.h"
#include "runtime/run.h"
#include "runtime/screen.h"
#include "text/io_status.h"
#include "text/short_string.h"

namespace dosrt {
namespace {

// Written to a file, the screen's bytes go out in pieces of this size; on a
// terminal, at each line's end.
constexpr size_t kFlushAt = 64 * 1024;

void Flush(std::source_location where) {
  IoStatus status = FlushScreen();
  if (!status.ok()) RuntimeErrorReport(status.code(), where);
}

void Put(std::string_view text, bool line_end, std::source_location where) {
  NoteSay(text.size() + (line_end ? 2 : 0));
  HoldScreenText(text);
  if (line_end) HoldScreenText("\r\n");
  if (NotedSignal() != 0) EndOnSignal();
  // On a terminal, text without a line end stays held here until a later line end, a clear or 64
  // KiB of held bytes.
  if ((ScreenOnTerminal() && line_end) || HeldScreenBytes() >= kFlushAt) {
    Flush(where);
  }
}

// What follows a tool's own message that ends the run.
[[noreturn]] void EndAfterMessage(std::source_location where) {
  WriteLine({}, where);
  WriteLine("Exiting", where);
  WriteLine({}, where);
  NoteNotDone();
  EndRun(where);
}

}  // namespace

void ClearScreen(std::source_location where) {
  HoldClearScreen();
  if (ScreenOnTerminal()) Flush(where);
}

void Write(std::string_view text, std::source_location where) {
  Put(text, false, where);
}

void WriteLine(std::string_view text, std::source_location where) {
  Put(text, true, where);
}

void EndWithNotFound(std::string_view message, std::string_view file_name,
                     host::NameFrom from, bool in_data_directory,
                     std::source_location where) {
  const std::string drive_line = DriveLineOfName(file_name, from);
  if (!drive_line.empty()) WriteLine(ShortString(drive_line), where);
  WriteLine(message, where);
  if (in_data_directory) {
    // A path the shell took apart is the likely cause.
    const std::string shell_path = ShellPathLine();
    if (!shell_path.empty()) WriteLine(shell_path, where);
  }
  EndAfterMessage(where);
}

void EndWithMessage(std::string_view message, std::source_location where) {
  WriteLine(message, where);
  EndAfterMessage(where);
}

}  // namespace dosrt
