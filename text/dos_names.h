// What a DOS name is, as pure rules on bytes: the 79-byte cut, separators,
// upper case with the code page 437 letters, the 8.3 key of a directory
// entry and of a looked-up name, wildcard matching, and the order among
// several entries that one name finds. No I/O.
#ifndef TEXT_DOS_NAMES_H_
#define TEXT_DOS_NAMES_H_

#include <string>
#include <string_view>

namespace dosrt {

// The longest file name the runtime passes on.
constexpr size_t kMaxFileName = 79;

// A name as the runtime takes it: its first 79 bytes, up to any NUL.
std::string_view CutFileName(std::string_view name);

// '\' and '/' both separate the parts of a path.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the name's directory part, up to and with its last
// separator; 0 when it has none ("FILE.TXT", "D:FILE.TXT").
size_t DirectoryPartLength(std::string_view name);

// 'A'..'Z' and 'a'..'z'.
inline bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The name in upper case: ASCII letters and the eight code page 437 small
// letters that have capitals.
std::string UpperName(std::string_view name);

// The name a new file is given for `name`, as DOS stores it: UpperName,
// with the blanks at the end of the name part and at the end of the
// extension dropped when what is left is an 8.3 name, since DOS pads both
// fields with blanks ("files1 .dir" is FILES1.DIR, the file the 8.3 rules
// find for that name); any other name as UpperName gives it.
std::string NewFileName(std::string_view name);

// True when `name` ends in `ending` without regard to case (as UpperName
// makes it).
bool EndsInAnyCase(std::string_view name, std::string_view ending);

// True when the name holds '?' or '*'.
bool HasWildcard(std::string_view name);

// True for a byte a terminal acts on instead of showing it: below 0x20,
// and DEL.
constexpr bool IsControlChar(unsigned char c) { return c < 0x20 || c == 0x7F; }

// True when `part`, one part of a path (a directory's or a file's own
// name), is one a DOS call can name: none of its bytes is a control
// character, a blank or one of " * + , / : ; < = > ? [ \ ] |. The empty
// part is one.
bool IsDosNamePart(std::string_view part);

// The 11-byte key (name part and extension, blank-padded) of a directory
// entry whose upper-case name is a valid 8.3 name; empty for any other
// name ("LONGFILENAME.TXT", "A..B", ".PROFILE").
std::string EntryKey83(std::string_view upper_name);

// The 11-byte key of a name being looked up: split at its first '.', the
// name part cut to 8 characters and the extension to 3, upper case; with
// `wildcards`, a '*' fills the rest of its field with '?'.
std::string LookupKey83(std::string_view name, bool wildcards);

// True when the key of an entry matches a looked-up key in which '?'
// stands for any byte.
bool KeyMatches(std::string_view pattern, std::string_view key);

// The order in which several entries that one name finds are tried: by
// upper-case name, then by the name's own bytes.
bool NameBefore(std::string_view a, std::string_view b);

}  // namespace dosrt

#endif  // TEXT_DOS_NAMES_H_
