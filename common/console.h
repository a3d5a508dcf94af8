// The text screen. The tools' messages go to standard error (the terminal in
// normal use), in the bytes the tools write, lines ending in CR LF; only the
// runtime error report goes to standard output. On a terminal the screen is
// cleared at start and every byte but CR and LF is shown as its code page
// 437 glyph, so no byte of a data file can act on the terminal. Ctrl-C
// (Ctrl-Break) is noted and ends the run at the next console write.
#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <source_location>
#include <string>
#include <string_view>

// Sets up the console: notes whether standard error is a terminal, ignores
// SIGPIPE and catches SIGINT as Ctrl-Break.
void InitConsole();
// Clears the screen and homes the cursor (on a terminal only).
void ClearScreen();
// Puts `text` on the screen. A failed write ends the run with report 162; a
// noted Ctrl-Break ends it after the text with "^C" and exit status 255.
void Write(std::string_view text,
           std::source_location where = std::source_location::current());
// Write, then CR LF. With no text: an empty line.
void WriteLine(std::string_view text = {},
               std::source_location where = std::source_location::current());
// Writes out what the console holds; a failure ends the run with 162.
void FlushConsoleOrStop(
    std::source_location where = std::source_location::current());
// Writes out what the console holds, ignoring any failure.
void FlushConsoleQuietly();
// The UTF-8 form of a code page 437 byte as a terminal shows it.
std::string_view Cp437Glyph(unsigned char c);

#endif  // COMMON_CONSOLE_H_
