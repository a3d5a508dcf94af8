// The console: the tools' messages on the text screen (runtime/screen.h), in
// the bytes the tools write, lines ending in CR LF. Every write looks at the
// signals the run has noted: Ctrl-Break (Ctrl-C) ends the run after the
// write's text with "^C" and status 255, a hang-up or termination by that
// signal itself (runtime/run.h). A write that fails ends the run with report
// 162.
#ifndef RUNTIME_CONSOLE_H_
#define RUNTIME_CONSOLE_H_

#include <source_location>
#include <string_view>

#include "host/host.h"

namespace dosrt {

// Clears the screen and homes the cursor (on a terminal only); then shows
// the notices the run was given for the top of the screen.
void ClearScreen(std::source_location where = std::source_location::current());
// Puts `text` on the screen.
void Write(std::string_view text,
           std::source_location where = std::source_location::current());
// Write, then CR LF. With no text: an empty line.
void WriteLine(std::string_view text = {},
               std::source_location where = std::source_location::current());
// A tool's own end after a failed step: the message, an empty line,
// "Exiting", an empty line, then the end with kNotDoneStatus.
[[noreturn]] void EndWithMessage(
    std::string_view message,
    std::source_location where = std::source_location::current());
// The end for the file `file_name` (as it came `from`) that is not there,
// `message` saying so: first, when the name lies on a drive that is not
// mapped or not ready, that drive's line (host/drive_line.h); then the
// message; then, for a file looked for `in_data_directory`, the line of a
// data directory the shell took apart (ShellPathLine), if it is one; then
// as EndWithMessage after its message.
[[noreturn]] void EndWithNotFound(
    std::string_view message, std::string_view file_name, host::NameFrom from,
    bool in_data_directory,
    std::source_location where = std::source_location::current());

}  // namespace dosrt

#endif  // RUNTIME_CONSOLE_H_
