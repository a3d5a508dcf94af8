// boardview's standard output and the texts its forms share: what a run
// writes is held and written out in bounded pieces, and a run that cannot
// read a file ends with one message and status 1.
#ifndef BOARDVIEW_OUTPUT_H_
#define BOARDVIEW_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace dosrt {

// boardview's exit statuses.
constexpr int kShown = 0;
constexpr int kNotRead = 1;
constexpr int kWrongUsage = 2;

// Standard output of one run, held and written out whenever the held text
// passes 64 KiB. A failed write ends the run with a message and status 1;
// a reader that has gone away (a pipe closed early) ends it by SIGPIPE.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(std::string_view text);
  // Writes out all that is held; a failure ends the run as Put's.
  void Flush();

 private:
  std::string held_;
};

// Ends the run: the file `name` cannot be read, for `reason`. What is held
// for standard output is written out first; the message goes to standard
// error.
[[noreturn]] void NotRead(Output* out, const std::string& name,
                          const std::string& reason);

// The exit status of a run that wrote its output whole but could not read
// `unreadable` listings of it: 0 for none; else 1, said once ("2 listings
// could not be read; the <output> tells").
int ListingsStatus(int64_t unreadable, const char* output);

// Says `text` on standard error as boardview's line: "boardview: ", the
// text and a line end, in one write.
void Say(std::string_view text);

// `n` and the noun for it: "1 area", "2 areas".
std::string Plural(int64_t n, const char* one, const char* many);
// Appends the UTF-8 glyphs of the code page 437 bytes `text`: printable
// ASCII as it is, every other byte as the glyph the screen shows for it
// (NUL as a blank), so no byte of a file can act on a terminal.
void AppendGlyphs(std::string_view text, std::string* out);
// The code page 437 bytes `text` of a board's file as the tables and the
// warnings show them, in UTF-8: each control byte as AppendCaret
// (text/text_helpers.h) writes it,
// each byte from 128 on as its glyph, the others as they are.
std::string BoardText(std::string_view text);
// True for a byte that continues a UTF-8 character: it takes no column.
constexpr bool IsUtf8Continuation(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}
// The columns that the UTF-8 text `text` takes: one a character.
int Utf8Columns(std::string_view text);

}  // namespace dosrt

#endif  // BOARDVIEW_OUTPUT_H_
