// The description a file carries inside its archive: the text of the
// archive's FILE_ID.DIZ, else of its DESC.SDI, made into one line for a
// listing entry. Archives are read with libarchive through the host layer's
// open file (read and seek over the volume, so an archive on a disc image is
// read as one in a host directory), and only as far as needed: a ZIP's
// central directory and the member, never the whole archive. Formats: ZIP,
// LZH/LHA, 7Z, RAR, CAB; any other (ARJ, for one) cannot be read.
#ifndef ARCHIVE_ARCHIVE_DESCRIPTION_H_
#define ARCHIVE_ARCHIVE_DESCRIPTION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"
#include "text/io_status.h"

namespace dosrt {

// The bounds of one archive's search, whatever its format. Past any of the
// first three the search ends: a member already read counts, else the
// archive could not be read.
// Header data in all (a ZIP's central directory and local headers, the
// headers of other formats, with the bytes of skipped members that come in
// with them).
inline constexpr int64_t kArchiveHeaderBytes = 1 << 20;
// Headers read before the member is found (the member's own is one more).
inline constexpr int64_t kArchiveHeaders = 10000;
// Bytes decompressed before the member is reached: in 7Z, RAR and CAB
// archives, whose members may share one compressed stream, every member
// before it is decompressed; a ZIP's or an LZH's members are passed unread.
inline constexpr int64_t kArchiveBytesBefore = 16 << 20;
// Of the member itself, the bytes read.
inline constexpr int64_t kArchiveMemberBytes = 4096;
// The longest description taken.
inline constexpr size_t kArchiveTextLength = 78;

// What the search of one archive gave.
enum class ArchiveOutcome {
  kTaken,       // `text` is the description (1 to 78 bytes)
  kNone,        // no FILE_ID.DIZ or DESC.SDI, or its text came out empty
  kUnreadable,  // not an archive libarchive reads, damaged, a bound passed,
                // or the only member there encrypted or with a bad CRC
  kReadFailed,  // the drive failed a read: `status` is its error (154, ...)
};

struct ArchiveDescription {
  ArchiveOutcome outcome = ArchiveOutcome::kNone;
  std::string text;  // CP437 bytes as the member has them, kTaken only
  IoStatus status;   // kReadFailed only
};

// True when `name` ends in .ZIP, .LZH, .LHA, .ARJ, .RAR, .7Z or .CAB, in
// any case: a file whose description may be in its archive.
bool IsArchiveName(std::string_view name);

// True when `path`, an archive member's name, is `member` at the archive's
// root: the same without regard to ASCII case, with one leading "./", "/"
// or "\" allowed and no other directory part.
bool IsRootMember(std::string_view path, std::string_view member);

// Searches the open archive `file` (read through host::ReadAt from its
// start; its size is file.size): the first member in the archive's order
// named FILE_ID.DIZ at the root gives the description; when there is none,
// or it is encrypted, has a bad CRC or gives an empty text, the first
// DESC.SDI does. The file stays open.
ArchiveDescription ReadArchiveDescription(const host::File& file);
// The same for the archive that the DOS name `dos_name` opens (read-only),
// closed again; a failure to open it is kReadFailed with its error.
ArchiveDescription ReadArchiveDescription(std::string_view dos_name);

// The description that the bytes of a FILE_ID.DIZ or DESC.SDI give, by the
// text rules: a Ctrl-Z ends the text; ANSI sequences (ESC '[', bytes
// 0x20-0x3F, one final byte 0x40-0x7E) are dropped, one cut off by another
// byte up to that byte, and any other ESC too; then line by line (a line
// ends at LF) control bytes, 0x7F and the CP437 drawing bytes (0xB0-0xDF,
// 0xF9, 0xFA, 0xFE) become blanks, blanks and the border characters
// "|+-=*#~_" go from both ends, and empty lines are dropped; the lines are
// joined with one blank, runs of blanks become one, a run of three or more
// of one character other than an ASCII letter or digit becomes one; the
// text starts at its first ASCII letter or digit or CP437 letter
// (0x80-0xA5), empty when it has none; past 78 characters it is cut at the
// last blank within the first 79 (at 78 without one), trailing blanks
// dropped. Every other byte stays as it is.
std::string DescriptionText(std::string_view bytes);

}  // namespace dosrt

#endif  // ARCHIVE_ARCHIVE_DESCRIPTION_H_
