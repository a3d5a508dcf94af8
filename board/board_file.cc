/*
 * Opens a board's record file in the access asked for and reports failure itself, an absent file
 * with its own message and other failures through the general check.
 */
#include "board/board_file.h"

#include "board/board_record.h"
#include "host/host.h"
#include "runtime/console.h"
#include "runtime/run.h"

namespace dosrt {

void OpenBoardFile(RecordFile* file, const ShortString& data_dir,
                   BoardAccess access, std::source_location where) {
  // Joined with no separator, so `data_dir` must bring its own trailing one; an empty one leaves
  // the bare file name.
  const ShortString name = data_dir + kBoardFileName;
  IoStatus opened = access == BoardAccess::kRead
                        ? file->TryOpenForReading(name, kBoardRecordSize,
                                                  host::NameFrom::kArgument)
                        : file->TryOpenExisting(name, kBoardRecordSize,
                                                host::NameFrom::kArgument);
  // Tested before the general check, which would otherwise get the absent file first and this
  // message would be lost.
  if (opened.absent()) {
    EndWithNotFound((data_dir + kBoardFileTitle + " not found....").view(),
                    name.view(), host::NameFrom::kArgument, !data_dir.empty(),
                    where);
  }
  StopOnFailure(opened, name.view(), host::NameFrom::kArgument, where);
}

}  // namespace dosrt
