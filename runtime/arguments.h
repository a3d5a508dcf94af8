// The program's command tail: the host's argv joined with blanks, then split
// at runs of separator bytes (0x20 and below) with no quoting and no escape.
#ifndef RUNTIME_ARGUMENTS_H_
#define RUNTIME_ARGUMENTS_H_

#include <string_view>

#include "text/short_string.h"

namespace dosrt {

// Takes the command tail from argv (argv[0], the program, is not part of it).
void SetCommandTail(int argc, char** argv);
// Takes the command tail as one text, as DOS hands it to a program.
void SetCommandTail(std::string_view tail);
// The number of arguments in the tail.
int ParamCount();
// Argument `n` (from 1), cut to 255 bytes; empty when there are fewer than n.
ShortString ParamStr(int n);
// Takes the first `n` arguments off the tail (a tool's options): ParamStr
// then counts from the one after them; more than there are takes all.
void DropArguments(int n);
// True when the tail is exactly one argument, "--help" or "-h".
bool HelpAsked();
// True when the tail is exactly one argument, "--version".
bool VersionAsked();

}  // namespace dosrt

#endif  // RUNTIME_ARGUMENTS_H_
