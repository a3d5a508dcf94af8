/*
 * Works out from a board record which listing file belongs to an area, and finds that file's
 * identity. LocateListing gathers the name, where it comes from, its drive and whether it is plain
 * into one ListingLocation, which FindListing then takes. EntryFileName stands apart and works on
 * a single entry.
 */
#include "board/listing_record.h"

#include "text/text_helpers.h"

namespace dosrt {

ShortString EntryFileName(const ListingRecord& entry) {
  ShortString name = RemoveSpaces(FileName(entry));
  if (name.At(name.length()) == '.') name.Truncate(name.length() - 1);
  return name;
}

ShortString ListingFileName(const BoardRecord& board,
                            const ShortString& data_dir) {
  ShortString list_name = ListName(board);
  if (IsDiscMark(list_name)) {
    // The mark is left out of the name: "@GAMES" with the data directory "C:\BBS\" gives
    // "C:\BBS\GAMES.dir".
    return AddBackslash(data_dir) + Copy(list_name, 2, 7) + ".dir";
  }
  return AddBackslash(AreaPath(board)) + list_name + ".dir";
}

bool ListNameIsPlain(const BoardRecord& board) {
  // Only what is opened counts: a name ends at a NUL.
  const ShortString list_name = ListName(board);
  const std::string_view name = list_name.view();
  // Without a NUL, find gives npos and substr keeps the whole name.
  return name.substr(0, name.find('\0')).find_first_of("\\/:.") ==
         std::string_view::npos;
}

ListingLocation LocateListing(const BoardRecord& board,
                              const ShortString& data_dir) {
  ListingLocation where;
  where.name = ListingFileName(board, data_dir);
  where.from = IsDiscMark(ListName(board)) ? host::NameFrom::kArgument
                                           : host::NameFrom::kFile;
  where.drive = host::DriveOfName(where.name.view(), where.from);
  where.plain = ListNameIsPlain(board);
  return where;
}

IoStatus FindListing(const ListingLocation& where, NodeKey* key) {
  if (!where.plain) return {kPathNotFound};
  return host::FindIdentity(where.name.view(), key, where.from);
}

}  // namespace dosrt
