// discfeed --prune: the entries of an area's listing whose file is not in
// the area's directory taken out, the listing written anew with the rest.
#ifndef DISCFEED_PRUNE_H_
#define DISCFEED_PRUNE_H_

#include <cstdint>

#include "board/listing_record.h"
#include "runtime/record_file.h"
#include "text/short_string.h"

namespace dosrt {

// Takes out of the listing `listing`, open in `listing_file`, the entries
// whose file is not in the area's directory `dir` (a wildcard name names
// none), by writing the listing anew with the rest, its header's other
// bytes kept (the new file takes its place whole, its owner and
// permissions the listing's), and says each; returns how many it took out.
// An entry whose look-up fails otherwise is kept and said, and so is a
// listing that cannot be pruned ("Cannot prune <listing>: <why>."), which
// stays as it was; the run then ends with status 1. The listing is closed
// once it is written anew.
int64_t PruneListing(RecordFile* listing_file, const ListingLocation& listing,
                     const ShortString& dir);

}  // namespace dosrt

#endif  // DISCFEED_PRUNE_H_
