// A list's continued description lines: the layout of many lists of the
// era, where a file's description goes on over the lines after its own,
// each led by blanks (and often by a '|' or a '+'). These helpers decide
// which lines continue an entry and join their words to its description.
#ifndef DISCFEED_CONTINUED_LINE_H_
#define DISCFEED_CONTINUED_LINE_H_

#include "text/short_string.h"

namespace discfeed {

using dosrt::ShortString;

// The most characters an entry's description holds.
constexpr int kDescriptionLength = 78;

// True for a line that may continue the description of the entry before
// it: one that starts with a blank (0x20) and holds something other than
// blanks; a '>' in it does not matter.
bool IsContinuedLine(const ShortString& line);

// Adds the words (runs of non-blanks) of the continued line `line`, from
// its first non-blank with one leading '|' or '+' and the blanks after it
// dropped, to `*description`: when the line has a word the description
// loses its trailing blanks, then each word goes on with one blank before
// it (none when the description is empty) while the description stays
// within 78 characters. False once a word does not fit (that word and the
// rest are not added): the joining for that entry ends there.
bool JoinContinuedLine(const ShortString& line, ShortString* description);

}  // namespace discfeed

#endif  // DISCFEED_CONTINUED_LINE_H_
