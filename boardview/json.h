// The JSON forms of boardview's records, the same in the one-file form and
// the whole board's: every string of a record is its code page 437 text in
// Unicode, its control bytes as \u00XX escapes; numbers are numbers.
#ifndef BOARDVIEW_JSON_H_
#define BOARDVIEW_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "board/board_record.h"
#include "board/listing_record.h"
#include "text/short_string.h"

namespace dosrt {

// A JSON string: `text` as code page 437 when `cp437`, else its bytes as
// they are (a host name, taken as UTF-8).
std::string Json(std::string_view text, bool cp437 = true);
// The members of area `k`'s object, without its braces: "number", the
// board fields' keys, "disc_area" and "listing_file" (ListingFileName in
// `data_dir`).
std::string BoardMembers(int64_t k, const BoardRecord& board,
                         const ShortString& data_dir);
// Entry `k`'s object: "number" and the listing fields' keys.
std::string EntryJson(int64_t k, const ListingRecord& entry);

}  // namespace dosrt

#endif  // BOARDVIEW_JSON_H_
