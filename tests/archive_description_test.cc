// The descriptions inside archives: the text rules as a table, then archives
// of every format made here (by Debian's zip, 7z and arj where they are
// installed, by libarchive's writer, or byte by byte for LZH) read through
// a volume held in memory that counts and can fail its reads, through a
// host directory, and through an ISO image; damaged, encrypted and hostile
// archives, and each bound at its edge.
#include "archive/archive_description.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {

namespace {

// --- The text rules ---------------------------------------------------------

struct TextCase {
  const char* what;
  // Raw bytes as they would sit in a description file: CP437 text that may hold ANSI sequences,
  // line ends and a Ctrl-Z.
  std::string bytes;
  std::string text;
};

TEST(DescriptionTextTest, Rules) {
  // 91 characters in all. A cut at 78 would fall among the b's, so the result has to go back to
  // the blank after the 70 a's.
  const std::string long_words =
      std::string(70, 'a') + " " + std::string(20, 'b');
  // Some literals are split after a hex escape because the escape takes every hex digit that
  // follows: "\x80B" would be one escape, not the byte 0x80 and a B. The rows also fix how the
  // rules combine. In the last one the joined text reaches 74 characters with "onkeld", and "
  // released" would make 83, so it ends there. In "cut then trailing blank" the two blanks first
  // become one, leaving 79 characters, and the cut goes back to the 77 a's.
  const std::vector<TextCase> cases = {
      {"plain", "Hello world", "Hello world"},
      {"empty", "", ""},
      {"ctrl-z ends it", "Hello\x1A world", "Hello"},
      {"ansi colours dropped", "\x1B[1;33mYellow\x1B[0m text", "Yellow text"},
      {"ansi with blanks and ? in it", "A\x1B[?25 lB", "AB"},
      {"ansi cut off by a byte keeps it",
       "A\x1B[1;\x80"
       "B",
       "A\x80"
       "B"},
      {"ansi cut off by a line end", "A\x1B[12\nB", "A B"},
      {"ansi cut off by the end", "Text\x1B[1;2", "Text"},
      {"other esc dropped",
       "A\x1B"
       "B\x1B",
       "AB"},
      {"esc esc [", "A\x1B\x1B[5mB", "AB"},
      {"ctrl-z inside a sequence",
       "A\x1B[1\x1A"
       "B",
       "A"},
      {"lines joined", "  FOO  \r\n  bar\r\n", "FOO bar"},
      {"cr alone is a blank", "Line1\rLine2", "Line1 Line2"},
      {"borders", "|* Cool Tool v1.0 *|\n+-------+\n| Does things |",
       "Cool Tool v1.0 Does things"},
      {"border characters inside stay", "a|b+c=d", "a|b+c=d"},
      {"drawing bytes", "\xC9\xCD\xCD\xBB\n\xBA Box \xBA\n\xC8\xCD\xCD\xBC",
       "Box"},
      {"dots and squares",
       "A\xF9"
       "B\xFA"
       "C\xFE"
       "D",
       "A B C D"},
      {"tab and del", "A\tB\x7F", "A B"},
      {"other high bytes kept", "Caf\x82 \xE1", "Caf\x82 \xE1"},
      {"blank runs", "x   y \t z", "x y z"},
      {"runs of three squeezed", "Wow!!! Great... a---b", "Wow! Great. a-b"},
      {"runs of two kept", "ab--cd!!", "ab--cd!!"},
      {"letter and digit runs kept", "AAAA 1111", "AAAA 1111"},
      {"high byte run squeezed", "\x82\x82\x82x", "\x82x"},
      {"starts at a letter", "...>>> Start here", "Start here"},
      {"starts at a digit", "(c) 1994", "c) 1994"},
      {"starts at a CP437 letter",
       "--\x8E"
       "PFEL",
       "\x8E"
       "PFEL"},
      {"0xA6 is no letter",
       "\xA6"
       "x",
       "x"},
      {"nothing to start at", "*** --- ***\n\xB0\xB1\xB2", ""},
      {"only punctuation", "!?!", ""},
      {"cut at the last blank", long_words, std::string(70, 'a')},
      {"cut without a blank", std::string(100, 'x'), std::string(78, 'x')},
      {"a blank as the 79th", std::string(78, 'a') + " bbb",
       std::string(78, 'a')},
      {"78 exactly", std::string(78, 'q'), std::string(78, 'q')},
      {"cut then trailing blank", std::string(77, 'a') + "  " + "b",
       std::string(77, 'a')},
      {"box art of a real archive",
       "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\r\n"
       "\xB3 \x1B[1;37mBlueBEEP! v1.00 Source Code\x1B[0m \xB3\r\n"
       "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4\r\n"
       "\xB3 It's BlueBEEP's second anniversary, \xB3\r\n"
       "\xB3 and onkeld released the source! \xB3\r\n"
       "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\r\n\x1A",
       "BlueBEEP! v1.00 Source Code It's BlueBEEP's second anniversary, and "
       "onkeld"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DescriptionText(c.bytes), c.text) << c.what;
  }
}

TEST(DescriptionTextTest, NeverLongerThan78) {
  std::string words;
  // Ten words of two characters and thirty of three, each with a blank after it, make 150
  // characters. The last word that ends within the limit is w21, at 77 characters; w22 would end
  // at 81.
  for (int i = 0; i < 40; ++i) words += "w" + std::to_string(i) + " ";
  const std::string text = DescriptionText(words);
  EXPECT_LE(text.size(), kArchiveTextLength);
  EXPECT_NE(text.back(), ' ');
  // Comparing one character more than the text shows two things: the text is an unchanged start of
  // the input, and a blank follows it there, so no word was split.
  EXPECT_EQ(words.substr(0, text.size() + 1), text + " ");  // whole words
}

TEST(ArchiveNamesTest, Suffixes) {
  for (const char* name : {"A.ZIP", "a.zip", "X.LzH", "X.LHA", "X.ARJ", "X.RAR",
                           "X.7Z", "x.7z", "X.CAB"}) {
    EXPECT_TRUE(IsArchiveName(name)) << name;
  }
  // A name needs something before the dot, so ".ZIP" fails, and the last suffix decides, so
  // "A.ZIP.TXT" fails too.
  for (const char* name :
       {"ZIP", ".ZIP", "A.ZIP.TXT", "A.ZI", "A.TAR", "A.EXE", "A7Z", ""}) {
    EXPECT_FALSE(IsArchiveName(name)) << name;
  }
}

// One leading "./", "/" or "\" is passed over and the rest must equal the wanted name, without
// regard to case.
TEST(ArchiveNamesTest, RootMembers) {
  for (const char* path : {"FILE_ID.DIZ", "file_id.diz", "./File_Id.Diz",
                           "/FILE_ID.DIZ", "\\FILE_ID.DIZ"}) {
    EXPECT_TRUE(IsRootMember(path, "FILE_ID.DIZ")) << path;
  }
  // A second prefix is not passed over, so "././" and "//" fail just as a real directory does. A
  // slash at the end also makes it a different name.
  for (const char* path :
       {"DOCS/FILE_ID.DIZ", "././FILE_ID.DIZ", "//FILE_ID.DIZ", "FILE_ID.DIZ/",
        "FILE_ID.DI", "XFILE_ID.DIZ", ""}) {
    EXPECT_FALSE(IsRootMember(path, "FILE_ID.DIZ")) << path;
  }
}

// --- Archives in memory -----------------------------------------------------

// A volume of one file held in memory: it counts the bytes read and can
// fail every read that reaches past a given offset.
class MemoryVolume : public Volume {
 public:
  // Takes its own copy of the archive, so a test may change or drop its string afterwards.
  explicit MemoryVolume(std::string bytes) : bytes_(std::move(bytes)) {}
  // The lookups from here to Open fail on purpose. File() hands out a file that is already open,
  // so code that tries to find it again gets an error and the test shows it.
  IoStatus Root(Directory*) override { return {kPathNotFound}; }
  IoStatus Child(const Directory&, const VolumeEntry&, Directory*) override {
    return {kPathNotFound};
  }
  IoStatus List(const Directory&, std::vector<VolumeEntry>*) override {
    return {kPathNotFound};
  }
  IoStatus Stat(const Directory&, VolumeEntry*) override {
    return {kFileNotFound};
  }
  IoStatus Open(const Directory&, const VolumeEntry&, bool,
                VolumeFile*) override {
    return {kFileNotFound};
  }
  // The file passed in is ignored because the volume has just one. `*got` is cleared first, so a
  // failed read reports no bytes and adds nothing to the count.
  IoStatus ReadAt(const VolumeFile&, int64_t offset, void* buffer, size_t count,
                  size_t* got) override {
    *got = 0;
    // Judged by the end of the range asked for, not by the bytes that exist there: with fail_from
    // at 0, any read of at least one byte fails. A negative fail_from turns this off.
    if (fail_from >= 0 && offset + static_cast<int64_t>(count) > fail_from) {
      return {kDataError};
    }
    // Reading at or past the end succeeds with 0 bytes, and a read across the end is cut short: 64
    // bytes asked for at offset 90 of 100 give 10. The test also keeps the unsigned subtraction
    // below from wrapping round.
    if (offset < static_cast<int64_t>(bytes_.size())) {
      *got = std::min(count, bytes_.size() - static_cast<size_t>(offset));
      bytes_.copy(static_cast<char*>(buffer), *got, offset);
    }
    // Counts the bytes handed over, not those asked for; bytes read twice count twice.
    bytes_read += static_cast<int64_t>(*got);
    return {};
  }
  IoStatus Size(const VolumeFile&, int64_t* size) override {
    *size = static_cast<int64_t>(bytes_.size());
    return {};
  }
  IoStatus Close(VolumeFile* file) override {
    file->handle = -1;
    return {};
  }
  // The result points back to this volume without owning it, so the volume must outlive every use
  // of the file.
  host::File File() {
    host::File file;
    file.volume = this;
    // Any number but the -1 that Close leaves would do, since no method here looks at it.
    file.handle.handle = 1;
    file.handle.size = static_cast<int64_t>(bytes_.size());
    file.size = file.handle.size;
    // The name ends in .ZIP whatever the bytes are, so the LZH, RAR, CAB and 7z tests expect the
    // format to be found from the contents.
    file.name = "D:\\FILES\\TEST.ZIP";
    return file;
  }
  // Offset past which reads fail; negative means that none do. Set it before the volume is read.
  int64_t fail_from = -1;
  // Running total over the volume's life. The tests of the bounds compare it with a limit to show
  // that large parts were left unread.
  int64_t bytes_read = 0;

 private:
  std::string bytes_;
};

// For tests that need just the outcome. The volume is gone on return, so a test that sets
// fail_from or checks bytes_read keeps a MemoryVolume of its own.
ArchiveDescription Read(const std::string& bytes) {
  MemoryVolume volume(bytes);
  return ReadArchiveDescription(volume.File());
}

// "taken: TEXT", "none", "unreadable" or "read failed: N".
std::string Show(const ArchiveDescription& found) {
  // Without a default label the compiler can warn when an outcome is added and not handled here;
  // the "?" below is reached just for a value outside the four.
  switch (found.outcome) {
    case ArchiveOutcome::kTaken:
      return "taken: " + found.text;
    case ArchiveOutcome::kNone:
      return "none";
    case ArchiveOutcome::kUnreadable:
      return "unreadable";
    case ArchiveOutcome::kReadFailed:
      return "read failed: " + std::to_string(found.status.code());
  }
  return "?";
}

using Members = std::vector<std::pair<std::string, std::string>>;

// The archive libarchive's writer makes of `members` in the format it
// names ("zip", "7zip"), with the writer's `options` ("zip:compression=
// store").
std::string Written(const char* format, const Members& members,
                    const char* options = nullptr) {
  // The write callback appends to this string through a pointer, so it has to stay in place until
  // the writer is closed.
  std::string out;
  struct archive* a = archive_write_new();
  EXPECT_EQ(archive_write_set_format_by_name(a, format), ARCHIVE_OK);
  // Keeps libarchive from padding the last block, so the archive ends at its real last byte.
  // FailedReadOfTheDrive counts back from that end.
  archive_write_set_bytes_in_last_block(a, 1);
  if (options != nullptr) {
    EXPECT_EQ(archive_write_set_options(a, options), ARCHIVE_OK);
  }
  // It captures nothing, so it converts to the plain function pointer libarchive wants; the string
  // arrives through `data`. Returning the full length tells the writer that everything was taken.
  auto write = [](struct archive*, void* data, const void* buffer,
                  size_t length) -> la_ssize_t {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer),
                                            length);
    return static_cast<la_ssize_t>(length);
  };
  EXPECT_EQ(archive_write_open(a, &out, nullptr, write, nullptr), ARCHIVE_OK);
  for (const auto& [name, bytes] : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The size goes into the entry before its header is written, and the data written below must
    // match it.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    // A fixed time keeps the archive's bytes from depending on when the test runs.
    archive_entry_set_mtime(entry, 757382400, 0);
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
    if (!bytes.empty()) {
      EXPECT_EQ(archive_write_data(a, bytes.data(), bytes.size()),
                static_cast<la_ssize_t>(bytes.size()));
    }
    archive_entry_free(entry);
  }
  // Closing writes what comes after the members, such as a ZIP's central directory, so `out` is
  // complete only from here on.
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
  return out;
}

// --- LZH, byte by byte ------------------------------------------------------

uint16_t Crc16(std::string_view bytes) {
  // The CRC-16 that LZH uses: it starts at 0, works from the low bit up and is not inverted at the
  // end. The single byte 0x01 gives 0xC0C1.
  uint16_t crc = 0;
  // Read as unsigned: a signed char of 0x80 or more, common in the CP437 art, would be extended
  // with one bits and spoil the upper half of the CRC.
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

// Low byte first: 0x1234 in 2 bytes gives 34 12. Higher bits that do not fit are dropped silently,
// so the caller must see that the value fits.
void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    *out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// A stored (-lh0-) member under a level-0 header; `bad_crc` spoils the
// CRC of its bytes.
std::string LzhMember(const std::string& name, const std::string& data,
                      bool bad_crc = false) {
  // Built without its first two bytes, the length and the checksum, because both are worked out
  // from the rest.
  std::string header = "-lh0-";
  // The packed size, then the original size; they are equal because the member is stored.
  PutLe(&header, static_cast<uint32_t>(data.size()), 4);
  PutLe(&header, static_cast<uint32_t>(data.size()), 4);
  PutLe(&header, 0x1CCF6000, 4);  // 15 June 1994, 12:00
  header += '\x20';               // attribute
  header += '\0';                 // level 0
  header += static_cast<char>(name.size());
  header += name;
  // An XOR with a value other than zero always changes the CRC, so `bad_crc` cannot match by
  // chance.
  PutLe(&header, Crc16(data) ^ (bad_crc ? 0x5555 : 0), 2);
  // The sum of the header bytes modulo 256. It comes after the last field is in place, since a
  // later change would make the header itself invalid and not just the data.
  uint8_t sum = 0;
  for (unsigned char c : header) sum = static_cast<uint8_t>(sum + c);
  std::string member;
  // The length leaves out itself and the checksum: 22 bytes plus the name, so 33 for FILE_ID.DIZ.
  // It has to fit in one byte, which limits names to 233 characters.
  member += static_cast<char>(header.size());
  member += static_cast<char>(sum);
  return member + header + data;
}

std::string Lzh(const Members& members) {
  std::string out;
  for (const auto& [name, data] : members) out += LzhMember(name, data);
  // A header length of zero marks the end of the archive. LzhMember does not add it, so tests that
  // join members by hand leave it out or add it themselves.
  return out + '\0';
}

// --- RAR and CAB, byte by byte ---------------------------------------------

uint32_t Crc32(std::string_view bytes) {
  // The usual reflected CRC-32, begun with all ones and inverted at the end. RAR keeps all 32 bits
  // for a member's data but just the low 16 for a header.
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
  }
  return ~crc;
}

// A RAR (version 4) archive of stored members.
std::string Rar(const Members& members) {
  // The length is given because the marker ends in a zero byte, at which a plain C string would
  // stop. The closing block below needs it for the same reason.
  std::string out = std::string("Rar!\x1A\x07\x00", 7);
  // Kept apart from the output because the CRC written in front of a header covers everything
  // after the CRC itself.
  std::string main_header;
  main_header += '\x73';
  PutLe(&main_header, 0, 2);   // flags
  // Counts the 2 bytes of CRC as well: 2 + 1 + 2 + 2 + 2 + 4 = 13.
  PutLe(&main_header, 13, 2);  // its size
  PutLe(&main_header, 0, 2);
  PutLe(&main_header, 0, 4);
  PutLe(&out, Crc32(main_header) & 0xFFFF, 2);
  out += main_header;
  for (const auto& [name, data] : members) {
    std::string header;
    header += '\x74';
    PutLe(&header, 0x8000, 2);  // the member's bytes follow
    // 32 is the sum of the fixed fields, again with the 2 bytes of CRC, so FILE_ID.DIZ gives 43. A
    // field added to or taken from the header must change this number.
    PutLe(&header, static_cast<uint32_t>(32 + name.size()), 2);
    PutLe(&header, static_cast<uint32_t>(data.size()), 4);  // packed
    PutLe(&header, static_cast<uint32_t>(data.size()), 4);  // unpacked
    header += '\0';                                         // MS-DOS
    PutLe(&header, Crc32(data), 4);
    PutLe(&header, 0x1CCF6000, 4);
    header += '\x14';  // version 2.0 to unpack
    header += '\x30';  // stored
    PutLe(&header, static_cast<uint32_t>(name.size()), 2);
    PutLe(&header, 0x20, 4);
    header += name;
    PutLe(&out, Crc32(header) & 0xFFFF, 2);
    out += header + data;
  }
  return out + std::string("\xC4\x3D\x7B\x00\x40\x07\x00", 7);
}

// A cabinet of one folder of stored members, in one data block.
std::string Cab(const Members& members) {
  // Gathered first, because the cabinet header that precedes them holds offsets and a total that
  // depend on their sizes.
  std::string files, data;
  for (const auto& [name, bytes] : members) {
    PutLe(&files, static_cast<uint32_t>(bytes.size()), 4);
    // Where the member starts in the folder's joined data, so it must be taken before its bytes
    // are added: after a README.TXT of 7 bytes the next member starts at 7.
    PutLe(&files, static_cast<uint32_t>(data.size()), 4);  // in the folder
    PutLe(&files, 0, 2);                                   // folder 0
    PutLe(&files, 0x20CF, 2);                              // date
    PutLe(&files, 0x6000, 2);                              // time
    PutLe(&files, 0x20, 2);                                // attributes
    // The name has no length field; the zero byte ends it.
    files += name + '\0';
    data += bytes;
  }
  // The cabinet header takes 36 bytes and the single folder entry 8, so the file entries start at
  // 44.
  const uint32_t files_at = 36 + 8;
  const uint32_t data_at = files_at + static_cast<uint32_t>(files.size());
  std::string out = "MSCF";
  PutLe(&out, 0, 4);
  // The size of the whole cabinet; the 8 is the data block's own header, a checksum and two 16-bit
  // sizes.
  PutLe(&out, data_at + 8 + static_cast<uint32_t>(data.size()), 4);
  PutLe(&out, 0, 4);
  PutLe(&out, files_at, 4);
  PutLe(&out, 0, 4);
  out += '\x03';
  out += '\x01';
  PutLe(&out, 1, 2);  // folders
  PutLe(&out, static_cast<uint32_t>(members.size()), 2);
  PutLe(&out, 0, 2);  // flags
  PutLe(&out, 0x1234, 2);
  PutLe(&out, 0, 2);
  PutLe(&out, data_at, 4);  // the folder's first data block
  PutLe(&out, 1, 2);        // one block
  PutLe(&out, 0, 2);        // stored
  out += files;
  PutLe(&out, 0, 4);  // no checksum
  // Packed and unpacked size, equal because the data are stored. A cabinet block holds at most 32
  // KiB, so the members together must stay below that.
  PutLe(&out, static_cast<uint32_t>(data.size()), 2);
  PutLe(&out, static_cast<uint32_t>(data.size()), 2);
  return out + data;
}

// A FILE_ID.DIZ of CP437 art and ANSI codes, and the text it gives.
const std::string kArtDiz =
    "\x1B[1;36m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\x1B[0m\r\n"
    "\xBA \x1B[33mSUPER TOOL\x1B[0m v2.1 \xBA\r\n"
    "\xBA  The best   tool!!! \xBA\r\n"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n\x1A"
    "after the end";
// What is left of kArtDiz: frame and colour codes gone, blanks joined, "!!!" squeezed to "!", and
// nothing from after the Ctrl-Z.
const std::string kArtText = "SUPER TOOL v2.1 The best tool!";
const std::string kSdi = "Words from the SDI\r\n";
// Already carries the "taken: " that Show puts in front, whereas kArtText does not.
const std::string kSdiText = "taken: Words from the SDI";

// A DIZ with text wins wherever it stands, and DESC.SDI is the fallback. With no text from either,
// the outcome is "none" if the DIZ could be read but came out empty, even when the archive breaks
// off later, and "unreadable" if the DIZ was damaged or the archive broke off before one was
// found.
TEST(ArchiveReadTest, LzhMembers) {
  const std::string art = "taken: " + kArtText;
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"diz", Lzh({{"README.TXT", "read me"}, {"FILE_ID.DIZ", kArtDiz}}), art},
      {"lower case", Lzh({{"file_id.diz", kArtDiz}}), art},
      {"leading slash", Lzh({{"/FILE_ID.DIZ", kArtDiz}}), art},
      {"in a directory", Lzh({{"DOCS\\FILE_ID.DIZ", kArtDiz}}), "none"},
      {"sdi only", Lzh({{"DESC.SDI", kSdi}}), kSdiText},
      {"diz before sdi", Lzh({{"FILE_ID.DIZ", kArtDiz}, {"DESC.SDI", kSdi}}),
       art},
      {"sdi before diz", Lzh({{"DESC.SDI", kSdi}, {"FILE_ID.DIZ", kArtDiz}}),
       art},
      {"empty diz gives way",
       Lzh({{"FILE_ID.DIZ", "\xCD\xCD\r\n"}, {"DESC.SDI", kSdi}}), kSdiText},
      {"first diz only",
       Lzh({{"FILE_ID.DIZ", "***"}, {"./FILE_ID.DIZ", kArtDiz}}), "none"},
      {"neither", Lzh({{"README.TXT", "x"}}), "none"},
      {"empty archive", std::string(1, '\0'), "unreadable"},
      {"bad crc", LzhMember("FILE_ID.DIZ", kArtDiz, true) + '\0', "unreadable"},
      {"bad crc gives way",
       LzhMember("FILE_ID.DIZ", kArtDiz, true) + Lzh({{"DESC.SDI", kSdi}}),
       kSdiText},
      {"cut short", Lzh({{"FILE_ID.DIZ", kArtDiz}}).substr(0, 30),
       "unreadable"},
      {"cut short after an empty diz",
       LzhMember("FILE_ID.DIZ", "---") + LzhMember("X", "abc").substr(0, 9),
       "none"},
      {"cut short after the sdi",
       LzhMember("DESC.SDI", kSdi) + LzhMember("X", "abc").substr(0, 9),
       kSdiText},
      {"cut short after a bad crc",
       LzhMember("FILE_ID.DIZ", kArtDiz, true) +
           LzhMember("X", "abc").substr(0, 9),
       "unreadable"},
      {"not an archive", "PK\x03\x04 nothing more", "unreadable"},
      {"nothing at all", "", "unreadable"},
  };
  // The cuts fall inside headers: 30 bytes is less than the 35 that come before the data of a
  // member named FILE_ID.DIZ, and 9 less than the 25 for one named X.
  for (const auto& c : cases) {
    EXPECT_EQ(Show(Read(c.bytes)), c.shown) << c.what;
  }
}

// The 40 bytes of "rar cut short" hold the 7-byte marker, the 13-byte main header and part of the
// member's 43-byte header.
TEST(ArchiveReadTest, RarAndCab) {
  const std::string art = "taken: " + kArtText;
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"rar diz", Rar({{"README.TXT", "read me"}, {"FILE_ID.DIZ", kArtDiz}}),
       art},
      {"rar sdi", Rar({{"DESC.SDI", kSdi}}), kSdiText},
      {"rar neither", Rar({{"README.TXT", "read me"}}), "none"},
      {"rar cut short", Rar({{"FILE_ID.DIZ", kArtDiz}}).substr(0, 40),
       "unreadable"},
      {"cab diz", Cab({{"README.TXT", "read me"}, {"FILE_ID.DIZ", kArtDiz}}),
       art},
      {"cab sdi", Cab({{"DESC.SDI", kSdi}}), kSdiText},
      {"cab neither", Cab({{"README.TXT", "read me"}}), "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(Read(c.bytes)), c.shown) << c.what;
  }
}

TEST(ArchiveReadTest, WrittenZipAnd7z) {
  // In the first archive another member stands before the DIZ, so the reader has to get past it in
  // both formats.
  for (const char* format : {"zip", "7zip"}) {
    EXPECT_EQ(Show(Read(Written(format, {{"PROG.EXE", std::string(5000, 'x')},
                                         {"FILE_ID.DIZ", kArtDiz}}))),
              "taken: " + kArtText)
        << format;
    EXPECT_EQ(Show(Read(Written(format, {{"DESC.SDI", kSdi}}))), kSdiText)
        << format;
    EXPECT_EQ(Show(Read(Written(format, {{"A.TXT", "a"}}))), "none") << format;
  }
}

// Only the first 4 KiB of the member are read.
TEST(ArchiveReadTest, MemberReadToFourKiB) {
  // The text begins at byte 4096, just past the part that is read. What is read is all blanks, so
  // the outcome is "none" and not an error.
  const std::string late = std::string(4096, ' ') + "Too late";
  EXPECT_EQ(Show(Read(Lzh({{"FILE_ID.DIZ", late}}))), "none");
  // 4088 blanks and the 8 characters of "In time!" end exactly at 4096.
  const std::string edge = std::string(4088, ' ') + "In time!";
  EXPECT_EQ(Show(Read(Lzh({{"FILE_ID.DIZ", edge}}))), "taken: In time!");
  EXPECT_EQ(Show(Read(Written("zip", {{"FILE_ID.DIZ", late}}))), "none");
}

// A DIZ that would decompress to 64 MiB: its first 4 KiB are read.
TEST(ArchiveBoundsTest, MemberBomb) {
  MemoryVolume volume(
      Written("zip", {{"FILE_ID.DIZ", "Bomb! " + std::string(64 << 20, ' ')}}));
  EXPECT_EQ(Show(ReadArchiveDescription(volume.File())), "taken: Bomb!");
  // This counts compressed bytes taken from the volume; the taken text shows that the cut to 4 KiB
  // does not disturb the result.
  EXPECT_LT(volume.bytes_read, 256 * 1024);
}

// A ZIP's members before the DIZ are passed by its central directory,
// never read, however big.
TEST(ArchiveReadTest, ZipReadsOnlyWhatIsNeeded) {
  // Stored without compression on purpose: 20 MiB of one letter would otherwise shrink so far that
  // reading it might still pass the 256 KiB check.
  const std::string big(20 << 20, 'z');
  MemoryVolume volume(Written("zip",
                              {{"BIG.DAT", big}, {"FILE_ID.DIZ", kArtDiz}},
                              "zip:compression=store"));
  EXPECT_EQ(Show(ReadArchiveDescription(volume.File())), "taken: " + kArtText);
  EXPECT_LT(volume.bytes_read, 256 * 1024);
}

TEST(ArchiveReadTest, FailedReadOfTheDrive) {
  const std::string zip = Written("zip", {{"FILE_ID.DIZ", kArtDiz}});
  // The first offset fails the very first read. The second lies inside the 22-byte end record of
  // the ZIP, so what fails is finding the central directory.
  for (int64_t from : {int64_t{0}, static_cast<int64_t>(zip.size()) - 10}) {
    MemoryVolume volume(zip);
    volume.fail_from = from;
    EXPECT_EQ(Show(ReadArchiveDescription(volume.File())), "read failed: 154")
        << from;
  }
  // DESC.SDI has been read by the time the drive fails, yet the failure is reported. This differs
  // from an archive that is merely cut short, where the SDI text still counts.
  const std::string lzh = Lzh({{"DESC.SDI", kSdi},
                               {"PAD.BIN", std::string(40000, 'p')},
                               {"FILE_ID.DIZ", kArtDiz}});
  MemoryVolume volume(lzh);
  // Falls within the DIZ's member at the end; the 40,000 bytes of padding keep it far from the
  // early reads, which succeed.
  volume.fail_from = static_cast<int64_t>(lzh.size()) - 100;
  EXPECT_EQ(Show(ReadArchiveDescription(volume.File())), "read failed: 154");
}

// --- The bounds -------------------------------------------------------------

Members Padding(int count) {
  // Empty members add headers but no data, so these tests meet the bound on the number of headers
  // and not the one on decompressed bytes.
  Members members;
  for (int i = 0; i < count; ++i) {
    members.emplace_back("F" + std::to_string(i), "");
  }
  return members;
}

TEST(ArchiveBoundsTest, HeadersBeforeTheMember) {
  // Exactly kArchiveHeaders members may stand before the DIZ; with one more the search gives up.
  Members at_bound = Padding(kArchiveHeaders);
  at_bound.emplace_back("FILE_ID.DIZ", kArtDiz);
  EXPECT_EQ(Show(Read(Lzh(at_bound))), "taken: " + kArtText);
  Members past = Padding(kArchiveHeaders + 1);
  past.emplace_back("FILE_ID.DIZ", kArtDiz);
  EXPECT_EQ(Show(Read(Lzh(past))), "unreadable");
  // A DESC.SDI already read counts.
  past.insert(past.begin(), {"DESC.SDI", kSdi});
  EXPECT_EQ(Show(Read(Lzh(past))), kSdiText);
}

TEST(ArchiveBoundsTest, HeaderData) {
  // A central directory over 1 MiB: not read at all, even with the DIZ
  // first.
  Members long_names = {{"FILE_ID.DIZ", kArtDiz}};
  // Each central directory entry has 46 fixed bytes and a name of at least 201, so 5000 of them
  // come to about 1.25 million bytes, over the 1,048,576 of 1 MiB.
  for (int i = 0; i < 5000; ++i) {
    long_names.emplace_back(std::string(200, 'n') + std::to_string(i), "");
  }
  EXPECT_EQ(Show(Read(Written("zip", long_names))), "unreadable");
  // LZH headers over 1 MiB in all before the DIZ (228 bytes each).
  Members lzh_names;
  // Starting at 1000 keeps every number at four digits and every name at 200 bytes. A header is
  // then 224 bytes with its length and checksum, and 5000 make 1,120,000.
  for (int i = 0; i < 5000; ++i) {
    lzh_names.emplace_back(std::string(196, 'n') + std::to_string(1000 + i),
                           "");
  }
  lzh_names.emplace_back("FILE_ID.DIZ", kArtDiz);
  EXPECT_EQ(Show(Read(Lzh(lzh_names))), "unreadable");
  // This also drops the DIZ at the end, so it is added again. 3000 headers come to 672,000 bytes,
  // under the bound.
  lzh_names.resize(3000);
  lzh_names.emplace_back("FILE_ID.DIZ", kArtDiz);
  EXPECT_EQ(Show(Read(Lzh(lzh_names))), "taken: " + kArtText);
}

// A solid archive whose member comes only after more than 16 MiB of
// others: the search ends without decompressing them all.
TEST(ArchiveBoundsTest, DecompressedBeforeTheMember) {
  // One byte over the bound. Zeros pack so tightly that the archive itself stays small.
  const std::string past(kArchiveBytesBefore + 1, '\0');
  MemoryVolume bomb(
      Written("7zip", {{"ZEROS.BIN", past}, {"FILE_ID.DIZ", kArtDiz}}));
  EXPECT_EQ(Show(ReadArchiveDescription(bomb.File())), "unreadable");
  EXPECT_LT(bomb.bytes_read, 1 << 20);
  // The same layout 8 KiB under the bound, to show that the bound and not the layout stopped the
  // search above.
  const std::string within(kArchiveBytesBefore - 8192, '\0');
  EXPECT_EQ(Show(Read(Written(
                "7zip", {{"ZEROS.BIN", within}, {"FILE_ID.DIZ", kArtDiz}}))),
            "taken: " + kArtText);
  // DESC.SDI comes before the zeros, so its text is in hand when the bound ends the search and is
  // used.
  EXPECT_EQ(Show(Read(Written("7zip", {{"DESC.SDI", kSdi},
                                       {"ZEROS.BIN", past},
                                       {"FILE_ID.DIZ", kArtDiz}}))),
            kSdiText);
}

// --- Archives made by the archivers -----------------------------------------

class ArchiverTest : public testing::Test {
 protected:
  // The archivers run inside "in" and are given bare names, so the members are stored at the
  // archive's root, where the reader looks for them.
  void SetUp() override {
    box_.Put("in/FILE_ID.DIZ", kArtDiz);
    box_.Put("in/DESC.SDI", kSdi);
    box_.Put("in/PROGRAM.EXE", std::string(30000, 'e'));
  }
  // The environment belongs to the whole process, so a drive left set here would reach the tests
  // that run later.
  void TearDown() override {
    host::ForgetDirectories();
    unsetenv("DOSDRIVE_D");
  }
  // Runs `program` with `args` in the folder of the members; the archive's
  // bytes, or "" when the archiver is not installed (the test is then
  // skipped).
  std::string Make(const std::string& program,
                   const std::vector<std::string>& args,
                   const std::string& archive) {
    const std::string path = FindProgram(program);
    if (path.empty()) return "";
    ToolRun run = RunTool({path, args, box_.Path("in"), {}});
    EXPECT_EQ(run.status, 0) << program << run.console << run.report;
    // The archive is written beside the members. Each call in a test uses a new archive name,
    // since zip and 7z add to an archive that already exists.
    return box_.Get("in/" + archive);
  }
  // GoogleTest builds a new fixture for each test, so no test sees another's archives.
  Sandbox box_;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would end the helper and the test would go on with an empty archive.
#define SKIP_WITHOUT(bytes, program) \
  if ((bytes).empty()) GTEST_SKIP() << program << " is not installed"

TEST_F(ArchiverTest, Zip) {
  const std::string zip =
      Make("zip", {"-q", "-X", "A.ZIP", "PROGRAM.EXE", "FILE_ID.DIZ"}, "A.ZIP");
  SKIP_WITHOUT(zip, "zip");
  EXPECT_EQ(Show(Read(zip)), "taken: " + kArtText);
  const std::string sdi =
      Make("zip", {"-q", "-X", "S.ZIP", "PROGRAM.EXE", "DESC.SDI"}, "S.ZIP");
  EXPECT_EQ(Show(Read(sdi)), kSdiText);
  const std::string none = Make("zip", {"-q", "N.ZIP", "PROGRAM.EXE"}, "N.ZIP");
  EXPECT_EQ(Show(Read(none)), "none");
}

TEST_F(ArchiverTest, ZipDamaged) {
  // With -0 the members are stored, so the words of the DIZ stand in the archive as they are and
  // can be found and changed.
  const std::string zip = Make(
      "zip", {"-q", "-X", "-0", "D.ZIP", "FILE_ID.DIZ", "DESC.SDI"}, "D.ZIP");
  SKIP_WITHOUT(zip, "zip");
  // A bad CRC in the stored DIZ: DESC.SDI gives the description.
  std::string spoilt = zip;
  const size_t at = spoilt.find("SUPER TOOL");
  ASSERT_NE(at, std::string::npos);
  // One letter changes and no length does, so the ZIP's structure stays whole and just the CRC
  // disagrees.
  spoilt[at] = 'X';
  EXPECT_EQ(Show(Read(spoilt)), kSdiText);
  // Without DESC.SDI, nothing else can be read.
  const std::string alone =
      Make("zip", {"-q", "-X", "-0", "E.ZIP", "FILE_ID.DIZ"}, "E.ZIP");
  std::string spoilt_alone = alone;
  spoilt_alone[spoilt_alone.find("SUPER TOOL")] = 'X';
  EXPECT_EQ(Show(Read(spoilt_alone)), "unreadable");
  // Cut short, the central directory is gone.
  EXPECT_EQ(Show(Read(zip.substr(0, zip.size() / 2))), "unreadable");
  // Its central directory's offset spoilt.
  std::string bad_directory = zip;
  // Searched from the back because the end record is the last thing in the file.
  const size_t end = bad_directory.rfind("PK\x05\x06");
  ASSERT_NE(end, std::string::npos);
  // Bytes 16 to 19 of the end record hold the central directory's offset, low byte first. With
  // 0x7F as its highest byte the offset is over 2 billion, far past the end of this file.
  bad_directory[end + 16] = '\x7F';
  bad_directory[end + 19] = '\x7F';
  EXPECT_EQ(Show(Read(bad_directory)), "unreadable");
}

TEST_F(ArchiverTest, ZipEncrypted) {
  // The name can still be read in an encrypted ZIP. The DIZ is known to be there but gives no
  // text, so the outcome is "unreadable" and not "none".
  const std::string zip = Make(
      "zip", {"-q", "-X", "-P", "secret", "P.ZIP", "FILE_ID.DIZ"}, "P.ZIP");
  SKIP_WITHOUT(zip, "zip");
  EXPECT_EQ(Show(Read(zip)), "unreadable");
  Make("zip", {"-q", "-X", "-P", "secret", "Q.ZIP", "FILE_ID.DIZ"}, "Q.ZIP");
  // Adds DESC.SDI to the same archive without a password, so one archive holds an encrypted DIZ
  // and a plain SDI. The DIZ is passed over as a damaged one would be.
  ToolRun plain = RunTool({FindProgram("zip"),
                           {"-q", "-X", "Q.ZIP", "DESC.SDI"},
                           box_.Path("in"),
                           {}});
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(Show(Read(box_.Get("in/Q.ZIP"))), kSdiText);
}

TEST_F(ArchiverTest, SevenZip) {
  const std::string solid = Make(
      "7z",
      {"a", "-bd", "-bso0", "-ms=on", "A.7Z", "PROGRAM.EXE", "FILE_ID.DIZ"},
      "A.7Z");
  SKIP_WITHOUT(solid, "7z");
  EXPECT_EQ(Show(Read(solid)), "taken: " + kArtText);
  const std::string sdi =
      Make("7z", {"a", "-bd", "-bso0", "S.7Z", "DESC.SDI"}, "S.7Z");
  EXPECT_EQ(Show(Read(sdi)), kSdiText);
  // Encrypted data, and encrypted headers.
  const std::string data = Make(
      "7z", {"a", "-bd", "-bso0", "-psecret", "P.7Z", "FILE_ID.DIZ"}, "P.7Z");
  EXPECT_EQ(Show(Read(data)), "unreadable");
  const std::string headers = Make(
      "7z", {"a", "-bd", "-bso0", "-psecret", "-mhe=on", "H.7Z", "FILE_ID.DIZ"},
      "H.7Z");
  EXPECT_EQ(Show(Read(headers)), "unreadable");
  // 7z keeps its headers at the end of the file, so losing the last 40 bytes leaves the data
  // without the list of members.
  EXPECT_EQ(Show(Read(solid.substr(0, solid.size() - 40))), "unreadable");
}

// IsArchiveName accepts .ARJ, but libarchive has no reader for the format, so a sound ARJ file
// gives the same outcome as a damaged one.
TEST_F(ArchiverTest, ArjCannotBeRead) {
  const std::string arj =
      Make("arj", {"a", "-y", "A.ARJ", "FILE_ID.DIZ"}, "A.ARJ");
  SKIP_WITHOUT(arj, "arj");
  EXPECT_EQ(Show(Read(arj)), "unreadable");
}

// Through the host layer: by its DOS name on a host directory, and inside
// an ISO image, with the same outcome.
TEST_F(ArchiverTest, OnADirectoryAndOnAnImage) {
  const std::string zip =
      Make("zip", {"-q", "-X", "A.ZIP", "PROGRAM.EXE", "FILE_ID.DIZ"}, "A.ZIP");
  SKIP_WITHOUT(zip, "zip");
  box_.Put("tree/FILES/TOOL.ZIP", zip);
  box_.Put("tree/FILES/SDI.LZH", Lzh({{"DESC.SDI", kSdi}}));
  box_.Put("tree/FILES/BROKEN.ZIP", zip.substr(0, 100));
  // Used for both the directory and the image. The lower-case name must find the upper-case file,
  // and a missing file is reported as a failed read with DOS error 2, not as an unreadable
  // archive.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"D:\\FILES\\TOOL.ZIP", "taken: " + kArtText},
      {"D:\\files\\sdi.lzh", kSdiText},
      {"D:\\FILES\\BROKEN.ZIP", "unreadable"},
      {"D:\\FILES\\NONE.ZIP", "read failed: 2"},
  };
  setenv("DOSDRIVE_D", box_.Path("tree").c_str(), 1);
  // Called after each change of DOSDRIVE_D so that nothing remembered about the old D: answers for
  // the new one.
  host::ForgetDirectories();
  for (const auto& [name, shown] : expected) {
    EXPECT_EQ(Show(ReadArchiveDescription(name)), shown) << name;
  }
  // By now the checks on the directory have run, and a failure among them still counts although
  // the test ends as skipped.
  if (FindProgram("xorriso").empty())
    GTEST_SKIP() << "xorriso is not installed";
  // Made from the same tree, so the expected outcomes hold unchanged. The assertion stops the test
  // here, since without an image each lookup below would fail for the wrong reason.
  ASSERT_EQ(MakeIsoImage(box_.Path("tree"), box_.Path("disc.iso")).status, 0);
  setenv("DOSDRIVE_D", box_.Path("disc.iso").c_str(), 1);
  host::ForgetDirectories();
  for (const auto& [name, shown] : expected) {
    EXPECT_EQ(Show(ReadArchiveDescription(name)), shown) << "image " << name;
  }
}

}  // namespace

}  // namespace dosrt
