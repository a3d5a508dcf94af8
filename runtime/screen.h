// The screen's bytes: text is held and written out to standard error in
// pieces. On a terminal every byte but CR and LF is shown as its code page
// 437 glyph, so no byte of a data file can act on the terminal; written to
// a file, the bytes go out unchanged. Nothing here ends a run: the console
// (runtime/console.h) decides what a failure or a signal does.
#ifndef RUNTIME_SCREEN_H_
#define RUNTIME_SCREEN_H_

#include <cstddef>
#include <string_view>

#include "text/io_status.h"

namespace dosrt {

// Notes whether standard error is a terminal.
void InitScreen();
bool ScreenOnTerminal();
// Holds `text` for the screen, as glyphs on a terminal.
void HoldScreenText(std::string_view text);
// Keeps `line` to be shown, with its CR LF, right after the screen is
// cleared: a notice for the top of the screen. An empty line is none.
void AddScreenNotice(std::string_view line);
// On a terminal, holds the bytes that clear it and home the cursor; then
// the notices kept for the top of the screen, once.
void HoldClearScreen();
// True when nothing has been put on the screen yet or the last text ended
// its line.
bool ScreenAtLineStart();
// The number of bytes held.
size_t HeldScreenBytes();
// Writes out what is held; a failure is 162 and drops the held bytes. A
// wait for the screen that a signal ends gives kInterrupted and keeps the
// bytes not written; once a signal is noted, the held bytes go out only as
// far as the screen takes them at once, never waited for, and the rest is
// dropped.
IoStatus FlushScreen();
// Throws away the keys typed ahead on a terminal.
void DiscardTypeAhead();
// The UTF-8 form of a code page 437 byte as a terminal shows it.
std::string_view Cp437Glyph(unsigned char c);

}  // namespace dosrt

#endif  // RUNTIME_SCREEN_H_
