// The small text helpers the tools share; each takes a text and returns a
// new one.
#ifndef TEXT_TEXT_HELPERS_H_
#define TEXT_TEXT_HELPERS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/short_string.h"

namespace dosrt {

// UpCase applied to every character of `s`.
ShortString UpperString(const ShortString& s);
// `s` with one trailing backslash: one backslash already there is removed,
// then one is appended ('' gives '\', 'C:\BBS' and 'C:\BBS\' give 'C:\BBS\',
// a text ending in two keeps two). At 255 characters the added backslash
// is lost to the cut.
ShortString AddBackslash(const ShortString& s);
// `s` with every blank (0x20) deleted.
ShortString RemoveSpaces(const ShortString& s);
// A count and its noun: "1 entry" for n == 1, else "2 entries", "0 entries".
ShortString Counted(int64_t n, std::string_view one, std::string_view many);
// Appends the control byte `c` as a screen line shows it: '^' and the
// byte + 0x40, the letter of its key (Ctrl-C as "^C", CR as "^M"), DEL as
// "^?".
void AppendCaret(uint8_t c, std::string* out);
// `s` with each control byte shown as AppendCaret writes it, the others as
// they are, so that no byte of a name acts on the screen; never cut.
std::string CaretText(std::string_view s);
// CaretText of `s`, cut at 255 characters as every text is.
ShortString CaretControls(const ShortString& s);
// True when `s` holds a control byte (IsControlChar).
bool HoldsControlChar(std::string_view s);

}  // namespace dosrt

#endif  // TEXT_TEXT_HELPERS_H_
