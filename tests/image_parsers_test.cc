// The parsers of an image file's own words, over bytes in memory: cue
// sheets (what they say, and where their first data track lies in its
// file) and Nero footers (their track tables, and the bounds every chunk
// and track must keep).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/images/cue_sheet.h"
#include "host/images/nero_footer.h"

namespace dosrt {

namespace {

// --- Cue sheets
// ---------------------------------------------------------------

// What a sheet says, one line a FILE ("FILE name") or a track ("TRACK
// mode file pregap start"), "refused" when it is no sheet.
std::string Shown(std::string_view text) {
  CueSheet sheet;
  // A refusal is shown as one word and the half-filled sheet is never looked at, so no case
  // depends on what a failed parse leaves behind in it.
  if (!ParseCueSheet(text, &sheet)) return "refused";
  std::string shown;
  for (const std::string& file : sheet.files) shown += "FILE " + file + "\n";
  for (const CueSheet::Track& track : sheet.tracks) {
    // An index the sheet does not give shows as "-", which keeps it apart from one given as
    // 00:00:00, shown as 0.
    auto time = [](const std::optional<int64_t>& t) {
      return t ? std::to_string(*t) : std::string("-");
    };
    // The file is shown as its index in sheet.files, counted from 0: a track under the second FILE
    // shows 1. The pregap is the time of INDEX 00 and the start that of INDEX 01, both in sectors.
    shown += "TRACK " + track.mode + " " + std::to_string(track.file) + " " +
             time(track.pregap) + " " + time(track.start) + "\n";
  }
  return shown;
}

// Covers the parser alone. The accepted rows pin the text forms it takes; the refused ones pin the
// order FILE, TRACK, INDEX, the ranges of times, and the limits on tracks, line length and sheet
// length. A track without an INDEX is not among the refusals: that is left to the search for the
// data track.
TEST(CueSheetTest, WhatASheetSays) {
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  };
  // A sheet built at run time, since its only fault is its length: each track in it is well
  // formed, so the refusal can come from nothing but their number.
  const std::string tracks100 = [] {
    std::string text = "FILE \"x.bin\" BINARY\n";
    // A CD holds at most 99 tracks, so the last one made here, number 100, is the one too many.
    for (int i = 1; i <= 100; ++i) {
      text += "TRACK " + std::to_string(i) + " AUDIO\nINDEX 01 00:00:00\n";
    }
    return text;
  }();
  // A time mm:ss:ff counts 75 frames to the second: 00:02:00 is 150, and 99:59:74 is 5999 * 75 +
  // 74 = 449999. A second INDEX 01 does not replace the first, and a PREGAP line leaves the pregap
  // at "-", as only INDEX 00 sets it. The tail of kMaxCueSheet bytes after a Ctrl-Z shows that the
  // size limit does not count what follows the mark. The row with a NUL gives its length, 18 + 14
  // + 1 + 1 = 34, because a plain literal would end at that byte.
  const Case cases[] = {
      {"one data track",
       "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
       "    INDEX 01 00:00:00\r\n",
       "FILE disc.bin\nTRACK MODE1/2352 0 - 0\n"},
      {"a name with blanks and backslashes",
       "FILE \"C:\\CDS\\My Disc.BIN\" BINARY\nTRACK 01 MODE1/2048\n"
       "INDEX 01 00:00:00\n",
       "FILE C:\\CDS\\My Disc.BIN\nTRACK MODE1/2048 0 - 0\n"},
      {"a name unquoted",
       "FILE disc.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 1 00:00:00\n",
       "FILE disc.bin\nTRACK MODE1/2048 0 - 0\n"},
      {"times in sectors, the first of each index",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n"
       "INDEX 01 00:02:00\nINDEX 01 00:03:00\nINDEX 02 01:00:00\n"
       "FILE b.bin BINARY\nTRACK 02 MODE2/2352\nINDEX 01 99:59:74\n",
       "FILE a.bin\nFILE b.bin\nTRACK AUDIO 0 0 150\n"
       "TRACK MODE2/2352 1 - 449999\n"},
      {"a byte-order mark and the words that say nothing of sectors",
       "\xEF\xBB\xBFREM made by hand\nCATALOG 0000000000000\n"
       "CDTEXTFILE \"x.cdt\"\nTITLE \"Shareware\"\nPERFORMER \"Sysop\"\n"
       "FILE x.bin BINARY\nTRACK 01 MODE1/2352\nFLAGS DCP\nISRC X\n"
       "PREGAP 00:02:00\nINDEX 01 00:00:00\nPOSTGAP 00:02:00\n",
       "FILE x.bin\nTRACK MODE1/2352 0 - 0\n"},
      {"blank lines and a last line without its end",
       "\n  \r\nFILE x.bin BINARY\n\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00",
       "FILE x.bin\nTRACK MODE1/2048 0 - 0\n"},
      {"a Ctrl-Z that ends the text, what follows it left alone",
       std::string("FILE x.bin BINARY\r\nTRACK 01 MODE1/2048\r\n"
                   "INDEX 01 00:00:00\r\n\x1A\0HELLO\n") +
           std::string(kMaxCueSheet, 'z'),
       "FILE x.bin\nTRACK MODE1/2048 0 - 0\n"},
      {"a Ctrl-Z in the last line, which it ends",
       "FILE x.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\x1A junk",
       "FILE x.bin\nTRACK MODE1/2048 0 - 0\n"},
      {"a Ctrl-Z before the tracks", "FILE x.bin BINARY\n\x1ATRACK 01 AUDIO\n",
       "refused"},
      {"no track", "FILE x.bin BINARY\n", "refused"},
      {"an empty text", "", "refused"},
      {"a track before any file", "TRACK 01 MODE1/2352\n", "refused"},
      {"an index before any track", "FILE x.bin BINARY\nINDEX 01 00:00:00\n",
       "refused"},
      {"a mode that is none",
       "FILE x.bin BINARY\nTRACK 01 MODE3/2352\nINDEX 01 00:00:00\n",
       "refused"},
      {"a time that is none",
       "FILE x.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n",
       "refused"},
      {"frames past a second",
       "FILE x.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:75\n",
       "refused"},
      {"a FILE without a name", "FILE\nTRACK 01 AUDIO\n", "refused"},
      {"a quote not closed", "FILE \"x.bin BINARY\nTRACK 01 AUDIO\n",
       "refused"},
      {"a word that is none of a sheet's",
       "FILE x.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nHELLO there\n",
       "refused"},
      {"a NUL byte", std::string("FILE x.bin BINARY\nTRACK 01 AUDIO\0\n", 34),
       "refused"},
      {"more tracks than a disc holds", tracks100, "refused"},
      {"a line too long",
       "REM " + std::string(kMaxCueLine, 'x') +
           "\nFILE x.bin BINARY\nTRACK 01 AUDIO\n",
       "refused"},
      {"a sheet too long",
       "FILE x.bin BINARY\nTRACK 01 AUDIO\n" + std::string(kMaxCueSheet, '\n'),
       "refused"},
  };
  // The rows are independent, and EXPECT rather than ASSERT lets the rest run after one fails; the
  // label tells which it was.
  for (const Case& c : cases) EXPECT_EQ(Shown(c.text), c.want) << c.what;
}

// "file offset frame data_at sectors" of the sheet's data track, or
// "none".
std::string DataTrack(std::string_view text) {
  CueSheet sheet;
  // Kept apart from "none" below, so that a row expecting "none" also proves that the parser took
  // the sheet and only the search turned it down.
  if (!ParseCueSheet(text, &sheet)) return "refused";
  CueDataTrack track;
  if (!FindCueDataTrack(sheet, &track)) return "none";
  // The offset is in bytes from the start of the track's file, while the length is in sectors. The
  // length shows as "-" when no later track of the same file marks its end, even if another FILE
  // follows.
  return std::to_string(track.file) + " " + track.mode + " " +
         std::to_string(track.offset) + " " + std::to_string(track.frame) +
         " " + std::to_string(track.data_at) + " " +
         (track.sectors ? std::to_string(*track.sectors) : "-");
}

// Covers the step after parsing: turning a sheet's times into a byte position, a sector size and
// the place of the 2048 data bytes within each sector. Modes and times that the parser accepts can
// still give no usable track here.
TEST(CueSheetTest, WhereTheDataTrackLies) {
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  };
  // INDEX 01 at 00:02:00 is sector 150, so with raw sectors the data starts at byte 150 * 2352 =
  // 352800; at 00:04:00 it is 300 * 2352 = 705600. Data sits at 16 after 12 bytes of sync and 4 of
  // header, at 24 with the 8-byte subheader added, and at 8 when only the subheader is stored. A
  // following track ends this one at its INDEX 00 if it has one: 00:10:00 gives 750 sectors, not
  // the 900 of its INDEX 01.
  const Case cases[] = {
      {"plain sectors of mode 1",
       "FILE a BINARY\nTRACK 1 MODE1/2048\n"
       "INDEX 01 00:00:00\n",
       "0 MODE1/2048 0 2048 0 -"},
      {"plain sectors of mode 2",
       "FILE a BINARY\nTRACK 1 MODE2/2048\n"
       "INDEX 01 00:00:00\n",
       "0 MODE2/2048 0 2048 0 -"},
      {"raw sectors of mode 1, the data after sync and header",
       "FILE a BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:00:00\n",
       "0 MODE1/2352 0 2352 16 -"},
      {"raw sectors of mode 2, after the subheader too",
       "FILE a BINARY\nTRACK 1 MODE2/2352\nINDEX 01 00:00:00\n",
       "0 MODE2/2352 0 2352 24 -"},
      {"mode 2 without sync and header",
       "FILE a BINARY\nTRACK 1 MODE2/2336\nINDEX 01 00:00:00\n",
       "0 MODE2/2336 0 2336 8 -"},
      {"its pregap in the file before it",
       "FILE a BINARY\nTRACK 1 MODE1/2352\nINDEX 00 00:00:00\n"
       "INDEX 01 00:02:00\n",
       "0 MODE1/2352 352800 2352 16 -"},
      {"after audio in the same file",
       "FILE a BINARY\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 2 MODE1/2352\nINDEX 01 00:04:00\n",
       "0 MODE1/2352 705600 2352 16 -"},
      {"after two audio tracks, each of its own length",
       "FILE a BINARY\nTRACK 1 AUDIO\nINDEX 01 00:00:10\n"
       "TRACK 2 AUDIO\nINDEX 01 00:00:30\nTRACK 3 MODE2/2336\n"
       "INDEX 00 00:01:00\nINDEX 01 00:01:05\n",
       "0 MODE2/2336 188160 2336 8 -"},
      {"before audio in the same file, up to its pregap",
       "FILE a BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:00:00\n"
       "TRACK 2 AUDIO\nINDEX 00 00:10:00\nINDEX 01 00:12:00\n",
       "0 MODE1/2352 0 2352 16 750"},
      {"before audio without a pregap",
       "FILE a BINARY\nTRACK 1 MODE1/2048\nINDEX 01 00:00:00\n"
       "TRACK 2 AUDIO\nINDEX 01 00:00:20\n",
       "0 MODE1/2048 0 2048 0 20"},
      {"in a file of its own after audio",
       "FILE a BINARY\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
       "FILE b BINARY\nTRACK 2 MODE1/2352\nINDEX 01 00:00:00\n"
       "FILE c BINARY\nTRACK 3 AUDIO\nINDEX 01 00:00:00\n",
       "1 MODE1/2352 0 2352 16 -"},
      {"audio only", "FILE a BINARY\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n",
       "none"},
      {"sectors of form 2",
       "FILE a BINARY\nTRACK 1 MODE2/2324\nINDEX 01 00:00:00\n", "none"},
      {"no INDEX 01 on it", "FILE a BINARY\nTRACK 1 MODE1/2352\n", "none"},
      {"none on a track before it",
       "FILE a BINARY\nTRACK 1 AUDIO\nTRACK 2 MODE1/2352\n"
       "INDEX 01 00:04:00\n",
       "none"},
      {"times that go back",
       "FILE a BINARY\nTRACK 1 AUDIO\nINDEX 01 00:04:00\n"
       "TRACK 2 MODE1/2352\nINDEX 01 00:02:00\n",
       "none"},
      {"a next track that starts before it",
       "FILE a BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:04:00\n"
       "TRACK 2 AUDIO\nINDEX 00 00:02:00\nINDEX 01 00:06:00\n",
       "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(DataTrack(c.text), c.want) << c.what;
}

// --- Nero footers
// -------------------------------------------------------------

std::string Big(uint64_t value, int bytes) {
  std::string out;
  // Goes from the highest byte down, as Nero's numbers are big-endian: Big(4096, 4) gives 00 00 10
  // 00. Bits above the asked width are dropped without a word, so the width must fit the value.
  for (int i = bytes - 1; i >= 0; --i) {
    out += static_cast<char>(value >> (8 * i) & 0xFF);
  }
  return out;
}

// An entry of a wide track table ("ETN2") and of an old one ("ETNF").
std::string Wide(uint64_t start, uint64_t bytes, uint32_t mode) {
  // 8 + 8 + 4 + 4 + 8 = 32 bytes. The last two fields stay zero, as no case here looks at them;
  // the size matters, since a table must be a whole number of entries.
  return Big(start, 8) + Big(bytes, 8) + Big(mode, 4) + Big(0, 4) + Big(0, 8);
}
std::string Narrow(uint32_t start, uint32_t bytes, uint32_t mode) {
  // The same order of fields at 4 bytes each, 20 in all, so a start or length must fit in 32 bits.
  return Big(start, 4) + Big(bytes, 4) + Big(mode, 4) + Big(0, 4) + Big(0, 4);
}
// The size counts the body alone, not the 8 bytes of id and size before it, so an empty chunk such
// as "END!" still takes 8 bytes. The id must be four characters.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + Big(body.size(), 4) + body;
}

// An image of `data` bytes of tracks, then `chunks` and the footer's
// offset, "NER5" (64 bits) or "NERO" (32 bits).
std::string Image(size_t data, const std::string& chunks, bool wide = true) {
  // The chunks start right after the tracks, so `data` is also the offset the footer gives. `wide`
  // changes only the footer's id and the width of that offset; the caller has to pass the matching
  // kind of track table itself.
  return std::string(data, '\0') + chunks +
         (wide ? "NER5" + Big(data, 8) : "NERO" + Big(data, 4));
}

// "offset sectors frame data_at data" a track, or "refused".
std::string Tracks(const std::string& image) {
  // The parser is handed just the last kNeroTail bytes, not the whole image. The min keeps the
  // subtraction from wrapping round when the image is shorter than that.
  std::string tail =
      image.substr(image.size() - std::min<size_t>(image.size(), kNeroTail));
  // The span only points into `tail`, which therefore has to stay alive and unchanged until
  // parsing is done.
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(tail.data()),
                                 tail.size());
  std::vector<NeroTrack> tracks;
  // Asked first so that a file without the footer's mark reads differently from one that has the
  // mark but breaks a rule.
  if (!HasNeroFooter(bytes)) return "no footer";
  // The full size goes along with the tail because the footer's offsets count from the start of
  // the image, and the tail by itself does not say where it begins.
  if (!ParseNeroFooter(bytes, static_cast<int64_t>(image.size()), &tracks)) {
    return "refused";
  }
  std::string shown;
  for (const NeroTrack& t : tracks) {
    shown += std::to_string(t.offset) + " " + std::to_string(t.sectors) + " " +
             std::to_string(t.frame) + " " + std::to_string(t.data_at) +
             (t.data ? " data" : " audio") + "\n";
  }
  return shown;
}

TEST(NeroFooterTest, TracksAndBounds) {
  const std::string end = Chunk("END!", "");
  // Two chunks that describe the disc and hold no tracks. Their 4-byte bodies are the accepted
  // form; a "SINF" with an empty body is refused below.
  const std::string info = Chunk("SINF", Big(1, 4)) + Chunk("MTYP", Big(1, 4));
  struct Case {
    const char* what;
    std::string image;
    std::string want;
  };
  // Sector counts come from dividing a track's bytes by its mode's sector size: 40960 / 2048 = 20
  // for mode 0, 46720 / 2336 = 20 for mode 3. A length of 4000 is no multiple of 2048 and is
  // refused. Unknown chunks such as "RELO" are skipped, but "DAOX" and "CDTX" refuse the image.
  // Tracks must end by the footer's start: with 2048 bytes of data, an entry of 4096 runs past it.
  // The 5-byte table is shorter than a single 32-byte entry.
  const Case cases[] = {
      {"one data track of mode 1",
       Image(40960, Chunk("ETN2", Wide(0, 40960, 0)) + info + end),
       "0 20 2048 0 data\n"},
      {"mode 2 of 2336 bytes after audio",
       Image(2352 * 10 + 2336 * 20,
             Chunk("ETN2",
                   Wide(0, 2352 * 10, 7) + Wide(2352 * 10, 2336 * 20, 3)) +
                 end),
       "0 10 2352 0 audio\n23520 20 2336 8 data\n"},
      {"mode 2 form 1 of 2048 bytes, an old footer",
       Image(4096, Chunk("ETNF", Narrow(0, 4096, 2)) + end, false),
       "0 2 2048 0 data\n"},
      {"chunks it does not know are passed over",
       Image(2048, Chunk("RELO", Big(0, 4)) + Chunk("ETN2", Wide(0, 2048, 0)) +
                       Chunk("TOCT", Big(0, 2)) + end),
       "0 1 2048 0 data\n"},
      {"no footer at all", std::string(4096, 'x'), "no footer"},
      {"a footer after the file's end",
       std::string(2048, '\0') + Chunk("ETN2", Wide(0, 2048, 0)) + end +
           "NER5" + Big(1u << 20, 8),
       "refused"},
      {"a footer too far from the end",
       Image(8192, Chunk("ETN2", Wide(0, 8192, 0)) +
                       Chunk("RELO", std::string(kMaxNeroFooter, '\0')) + end),
       "refused"},
      {"no END!", Image(2048, Chunk("ETN2", Wide(0, 2048, 0))), "refused"},
      {"a chunk longer than the footer",
       Image(2048,
             Chunk("ETN2", Wide(0, 2048, 0)) + "SINF" + Big(9999, 4) + end),
       "refused"},
      {"no track table", Image(2048, info + end), "refused"},
      {"two track tables",
       Image(2048, Chunk("ETN2", Wide(0, 2048, 0)) +
                       Chunk("ETN2", Wide(0, 2048, 0)) + end),
       "refused"},
      {"an empty track table", Image(2048, Chunk("ETN2", "") + end), "refused"},
      {"a table of broken entries", Image(2048, Chunk("ETN2", "12345") + end),
       "refused"},
      {"a track past the footer",
       Image(2048, Chunk("ETN2", Wide(0, 4096, 0)) + end), "refused"},
      {"a track starting past the footer",
       Image(2048, Chunk("ETN2", Wide(1u << 30, 2048, 0)) + end), "refused"},
      {"a track of broken sectors",
       Image(4000, Chunk("ETN2", Wide(0, 4000, 0)) + end), "refused"},
      {"a mode it does not know",
       Image(2048, Chunk("ETN2", Wide(0, 2048, 5)) + end), "refused"},
      {"disc-at-once", Image(2048, Chunk("DAOX", Big(0, 4)) + end), "refused"},
      {"CD-TEXT",
       Image(2048,
             Chunk("ETN2", Wide(0, 2048, 0)) + Chunk("CDTX", Big(0, 4)) + end),
       "refused"},
      {"a disc information chunk of another size",
       Image(2048, Chunk("ETN2", Wide(0, 2048, 0)) + Chunk("SINF", "") + end),
       "refused"},
  };
  // The wanted text tells "refused" from "no footer", so a row whose footer went unrecognised
  // cannot pass as a refusal.
  for (const Case& c : cases) EXPECT_EQ(Tracks(c.image), c.want) << c.what;
}

}  // namespace

}  // namespace dosrt
