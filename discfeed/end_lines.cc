#include "discfeed/end_lines.h"

#include "runtime/console.h"
#include "runtime/run.h"
#include "text/text_helpers.h"

namespace dosrt {
namespace {

// The run's totals: what it added to the areas on the disc drive, and how
// many listed files it did not find there.
void ShowTotals(const RunSettings& run, const RunCounts& counts) {
  const ShortString drive = CharToString(run.disc_letter) + ":";
  if (counts.disc_areas == 0) {
    WriteLine("No area of the board is on drive " + drive + ".");
    NoteNotDone();
    return;
  }
  WriteLine(
      "Added " + Counted(counts.entries_added, "entry", "entries") +
      " to the " + Counted(counts.disc_areas, "area", "areas") + " on drive " +
      drive + "; " +
      Counted(counts.files_not_found, "listed file was", "listed files were") +
      " not found.");
}

// "No SFFILES.BBS was found in any of the 3 areas on drive D:." when not one
// area on the disc drive had its list.
void ShowNoListFound(const RunSettings& run, const RunCounts& counts) {
  if (counts.lists_found > 0) return;
  WriteLine("No " + UpperString(run.list_file_name) + " was found in " +
            (counts.disc_areas == 1
                 ? ShortString("the 1 area")
                 : "any of the " + NumberToText(counts.disc_areas) + " areas") +
            " on drive " + CharToString(run.disc_letter) + ":.");
  NoteNotDone();
}

// "586 areas on drive D: are not on the disc." when some are.
void ShowAreasNotOnDisc(const RunSettings& run, const RunCounts& counts) {
  if (counts.areas_not_on_disc == 0) return;
  WriteLine(Counted(counts.areas_not_on_disc, "area", "areas") + " on drive " +
            CharToString(run.disc_letter) + ": " +
            (counts.areas_not_on_disc == 1 ? "is" : "are") +
            " not on the disc.");
}

// The last word on the lists: a disc drive that is not there is what
// kept them from being read, and its line says so again; else whether
// any list was found (with --unlisted no list is needed).
void ShowDriveOrNoList(const RunSettings& run, const RunCounts& counts) {
  if (!run.drive_problem.empty()) {
    WriteLine(ShortString(run.drive_problem));
    return;
  }
  if (!run.unlisted) ShowNoListFound(run, counts);
}

// With --prune: "Removed 3 entries whose file is not on the disc.".
void ShowEntriesRemoved(const RunSettings& run, const RunCounts& counts) {
  if (!run.prune) return;
  WriteLine("Removed " + Counted(counts.entries_removed, "entry", "entries") +
            " whose file is not on the disc.");
}

// With --diz: "Took 12 descriptions from archives; 1 archive could not be
// read.".
void ShowArchivesRead(const RunSettings& run, const RunCounts& counts) {
  if (!run.diz) return;
  WriteLine("Took " +
            Counted(counts.descriptions_taken, "description", "descriptions") +
            " from archives; " +
            Counted(counts.archives_unreadable, "archive", "archives") +
            " could not be read.");
}

// "3 files left out: not 8.3 names." when --unlisted left some out.
void ShowFilesLeftOut(const RunCounts& counts) {
  if (counts.files_left_out == 0) return;
  WriteLine(Counted(counts.files_left_out, "file", "files") +
            " left out: not 8.3 names.");
}

}  // namespace

void ShowEndLines(const RunSettings& run, const RunCounts& counts) {
  ShowTotals(run, counts);
  if (counts.disc_areas == 0) return;
  ShowAreasNotOnDisc(run, counts);
  ShowEntriesRemoved(run, counts);
  ShowArchivesRead(run, counts);
  ShowFilesLeftOut(counts);
  ShowDriveOrNoList(run, counts);
}

}  // namespace dosrt
