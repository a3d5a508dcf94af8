// The lines discfeed shows before its last: its totals, the areas the disc
// does not hold, the counts its options give, and the word on the drive or
// the lists.
#ifndef DISCFEED_END_LINES_H_
#define DISCFEED_END_LINES_H_

#include <cstdint>
#include <string>

#include "text/short_string.h"

namespace dosrt {

// What a run was asked, and what it found of the disc drive.
struct RunSettings {
  uint8_t disc_letter = 0;
  ShortString list_file_name;  // the disc's list in each directory
  bool unlisted = false;       // --unlisted
  bool prune = false;          // --prune
  bool diz = false;            // --diz
  // What the run's second line said of a disc drive that is not mapped or
  // not ready; empty for a ready drive.
  std::string drive_problem;
};

// What a run counted.
struct RunCounts {
  int disc_areas = 0;         // the areas on the disc drive
  int lists_found = 0;        // how many of their lists were there
  int areas_not_on_disc = 0;  // their directories the disc does not hold
  int64_t entries_added = 0;
  int64_t files_not_found = 0;      // listed files not found on the disc
  int64_t files_left_out = 0;       // --unlisted: names that are no 8.3 names
  int64_t entries_removed = 0;      // --prune: entries taken out
  int64_t descriptions_taken = 0;   // --diz: descriptions from archives
  int64_t archives_unreadable = 0;  // --diz: archives that could not be read
};

// The lines before the run's last, each when it applies, in this order,
// whatever options are given: the totals; the areas the disc does not
// hold; the counts the options give; then the word on the drive or the
// lists.
void ShowEndLines(const RunSettings& run, const RunCounts& counts);

}  // namespace dosrt

#endif  // DISCFEED_END_LINES_H_
