// Record files on small fixture files: positions, the end test, a trailing
// piece, and writes that cannot all go out.
#include "runtime/record_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "board/board_record.h"
#include "host/host.h"
#include "runtime/screen.h"
#include "tests/tool_runner.h"
#include "text/record_fields.h"

namespace dosrt {

namespace {

constexpr int kR = 4;

std::array<uint8_t, kR> Rec(char c) {
  return {uint8_t(c), uint8_t(c), uint8_t(c), uint8_t(c)};
}

// A scratch directory of its own. A run keeps the directories it has read
// by their identity, and a new scratch directory may reuse the identity of
// one an earlier test in this process removed: what was read is forgotten.
class FreshBox : public Sandbox {
 public:
  FreshBox() { host::ForgetDirectories(); }
};

// The scratch files are named by their host paths.
constexpr host::NameFrom kHostPath = host::NameFrom::kArgument;

ShortString Name(const Sandbox& box, const std::string& file) {
  return ShortString(box.Path(file).string());
}

TEST(RecordFileTest, CreateWriteReadSeekCount) {
  FreshBox box;
  RecordFile file;
  ASSERT_TRUE(file.TryCreate(Name(box, "r.dat"), kR, kHostPath).ok());
  EXPECT_TRUE(file.Eof());
  for (char c : std::string("abc")) file.Write(Rec(c));
  EXPECT_EQ(file.RecordCount(), 3);
  file.Seek(1);
  std::array<uint8_t, kR> got{};
  file.Read(got);
  EXPECT_EQ(got, Rec('b'));
  file.Seek(0);
  file.Write(Rec('z'));  // a rewrite in place
  file.Seek(5);          // past the end: the gap reads as zero bytes
  file.Write(Rec('f'));
  file.Close();
  // A new file is named in upper case; the name as spelt still finds it.
  EXPECT_FALSE(box.Exists("r.dat"));
  EXPECT_EQ(box.Get("R.DAT"),
            std::string("zzzzbbbbcccc") + std::string(8, '\0') + "ffff");

  ASSERT_TRUE(file.TryOpenExisting(Name(box, "r.dat"), kR, kHostPath).ok());
  int records = 0;
  while (!file.Eof()) {
    file.Read(got);
    ++records;
  }
  EXPECT_EQ(records, 6);
  // Opening a record file that is open closes it first.
  ASSERT_TRUE(file.TryOpenExisting(Name(box, "r.dat"), 2 * kR, kHostPath).ok());
  EXPECT_EQ(file.RecordCount(), 3);
  file.Close();
}

TEST(RecordFileTest, ManyRecordsThroughTheBuffers) {
  FreshBox box;
  RecordFile file;
  file.Create(Name(box, "big.dat"), 132, kHostPath);
  std::array<uint8_t, 132> rec{};
  for (int i = 0; i < 5000; ++i) {
    rec[0] = uint8_t(i);
    rec[131] = uint8_t(i >> 8);
    file.Write(rec);
  }
  file.Close();
  file.OpenExisting(Name(box, "big.dat"), 132, kHostPath);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_FALSE(file.Eof());
    file.Read(rec);
    ASSERT_EQ(rec[0], uint8_t(i));
    ASSERT_EQ(rec[131], uint8_t(i >> 8));
  }
  EXPECT_TRUE(file.Eof());
  file.Close();
}

// The reads of a viewer, which says its own failures: records across the
// buffers, the end before a trailing piece, a file shorter than its size,
// a second pass that reads the file again, and a file it opened itself.
TEST(RecordFileTest, TriedReadsTellWhereTheyStop) {
  FreshBox box;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += std::string(132, char('a' + i % 26));
  box.Put("many.dat", bytes + "xy");
  RecordFile file;
  ASSERT_TRUE(
      file.TryOpenForReading(Name(box, "many.dat"), 132, kHostPath).ok());
  const uint8_t* record = nullptr;
  RecordFile::ReadStop stop;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(file.TryReadNext(&record, &stop)) << i;
    ASSERT_EQ(record[0], uint8_t('a' + i % 26)) << i;
    ASSERT_EQ(record[131], uint8_t('a' + i % 26)) << i;
  }
  EXPECT_FALSE(file.TryReadNext(&record, &stop));
  EXPECT_EQ(stop.kind, RecordFile::ReadStop::Kind::kEnd);
  EXPECT_EQ(file.size() - file.position(), 2);

  // Read again from the start, the file as it is now: cut short of the
  // size it had when it was opened.
  fs::resize_file(box.Path("many.dat"), 132 * 600 + 5);
  file.Restart();
  int records = 0;
  while (file.TryReadNext(&record, &stop)) ++records;
  EXPECT_EQ(records, 496);  // the records of the first 64 KiB
  EXPECT_EQ(stop.kind, RecordFile::ReadStop::Kind::kShort);
  EXPECT_EQ(stop.at, 132 * 600 + 5);
  file.Close();

  host::File plain;
  int system_error = 0;
  ASSERT_EQ(host::OpenPlainFile(box.Path("MANY.DAT").string(), true, &plain,
                                &system_error),
            host::PlainRead::kRead);
  ASSERT_TRUE(file.TryTakeForReading(std::move(plain), 132).ok());
  ASSERT_TRUE(file.TryReadNext(&record, &stop));
  EXPECT_EQ(record[0], uint8_t('a'));
  EXPECT_TRUE(file.TryClose().ok());
  EXPECT_FALSE(file.TryReadNext(&record, &stop));
  EXPECT_EQ(stop.kind, RecordFile::ReadStop::Kind::kFailed);
  EXPECT_EQ(stop.status.code(), kFileNotOpen);
}

// Records larger than a buffer are read whole, one a read.
TEST(RecordFileTest, TriedReadsOfRecordsLargerThanABuffer) {
  FreshBox box;
  constexpr int kLarge = 70000;
  box.Put("large.dat", std::string(kLarge, 'a') + std::string(kLarge, 'b'));
  RecordFile file;
  ASSERT_TRUE(
      file.TryOpenForReading(Name(box, "large.dat"), kLarge, kHostPath).ok());
  const uint8_t* record = nullptr;
  RecordFile::ReadStop stop;
  ASSERT_TRUE(file.TryReadNext(&record, &stop));
  EXPECT_EQ(record[0], 'a');
  EXPECT_EQ(record[kLarge - 1], 'a');
  ASSERT_TRUE(file.TryReadNext(&record, &stop));
  EXPECT_EQ(record[0], 'b');
  EXPECT_EQ(record[kLarge - 1], 'b');
  EXPECT_FALSE(file.TryReadNext(&record, &stop));
  EXPECT_EQ(stop.kind, RecordFile::ReadStop::Kind::kEnd);
}

TEST(RecordFileTest, OpenFailuresAreStatuses) {
  FreshBox box;
  box.Put("ro.dat", "abcd");
  fs::permissions(box.Path("ro.dat"), fs::perms::owner_read |
                                          fs::perms::group_read |
                                          fs::perms::others_read);
  RecordFile file;
  EXPECT_EQ(file.TryOpenExisting(Name(box, "none.dat"), kR, kHostPath).code(),
            2);
  EXPECT_EQ(
      file.TryOpenExisting(Name(box, "no/none.dat"), kR, kHostPath).code(), 3);
  EXPECT_EQ(file.TryCreate(Name(box, "no/new.dat"), kR, kHostPath).code(), 3);
  EXPECT_EQ(file.TryOpenExisting(Name(box, "ro.dat"), kR, kHostPath).code(), 5);
  EXPECT_EQ(file.TryCreate(Name(box, "ro.dat"), kR, kHostPath).code(), 5);
  EXPECT_EQ(box.Get("ro.dat"), "abcd");
  EXPECT_EQ(
      file.TryOpenExisting(ShortString(box.root().string()), kR, kHostPath)
          .code(),
      5);
  EXPECT_FALSE(file.is_open());
}

TEST(RecordFileDeathTest, ATrailingPieceIsNotTheEndAndReadsAs100) {
  FreshBox box;
  box.Put("piece.dat", "aaaabb");
  RecordFile file;
  file.OpenExisting(Name(box, "piece.dat"), kR, kHostPath);
  std::array<uint8_t, kR> got{};
  file.Read(got);
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(file.RecordCount(), 1);
  EXPECT_EXIT(file.Read(got), testing::ExitedWithCode(100), "");
}

TEST(RecordFileDeathTest, UsingAFileThatIsNotOpenIs103) {
  RecordFile file;
  std::array<uint8_t, kR> rec{};
  EXPECT_EXIT(file.Read(rec), testing::ExitedWithCode(103), "");
  EXPECT_EXIT(file.Write(rec), testing::ExitedWithCode(103), "");
  EXPECT_EXIT(file.Eof(), testing::ExitedWithCode(103), "");
  EXPECT_EXIT(file.Close(), testing::ExitedWithCode(103), "");
}

// A file size limit makes the host refuse a write part-way, as a full disk
// does: the file is cut back to its last whole record and the run ends 101.
void WriteUntilTheLimit(const ShortString& name, int64_t limit,
                        bool rewrite_first_record) {
  std::signal(SIGXFSZ, SIG_IGN);
  RecordFile file;
  file.OpenExisting(name, 10, kHostPath);
  rlimit small{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  setrlimit(RLIMIT_FSIZE, &small);
  std::array<uint8_t, 10> rec;
  rec.fill('n');
  if (rewrite_first_record) {
    file.Write(rec);
    file.Close();
    std::_Exit(0);
  }
  while (!file.Eof()) file.Read(rec);
  rec.fill('n');
  for (int i = 0; i < 100; ++i) file.Write(rec);
  file.Close();
  std::_Exit(0);
}

TEST(RecordFileDeathTest, AShortWriteLeavesNoTornRecord) {
  FreshBox box;
  box.Put("full.dat", std::string(20, 'o'));
  ShortString name = Name(box, "full.dat");
  EXPECT_EXIT(WriteUntilTheLimit(name, 75, false), testing::ExitedWithCode(101),
              "");
  // The records before the write stay; of the new ones, only whole ones.
  EXPECT_EQ(box.Get("full.dat"), std::string(20, 'o') + std::string(50, 'n'));
}

TEST(RecordFileDeathTest, AFailedRewriteInPlaceIsNotCut) {
  FreshBox box;
  box.Put("hdr.dat", std::string(30, 'o'));
  // A limit below the file's size: even the header's rewrite is refused.
  EXPECT_EXIT(WriteUntilTheLimit(Name(box, "hdr.dat"), 5, true),
              testing::ExitedWithCode(101), "");
  EXPECT_EQ(box.Get("hdr.dat").size(), 30u);
}

// A file opened for reading opens read-only (a file without write
// permission too) and refuses to be written; a record shorter than the
// file's records is refused, writing nothing.
TEST(RecordFileDeathTest, WritesThatCannotBeAreRefused) {
  FreshBox box;
  box.Put("ro.dat", "abcd");
  fs::permissions(box.Path("ro.dat"), fs::perms::owner_read);
  RecordFile file;
  ASSERT_TRUE(file.TryOpenForReading(Name(box, "ro.dat"), kR, kHostPath).ok());
  std::array<uint8_t, kR> got{};
  file.Read(got);
  EXPECT_EQ(std::string(got.begin(), got.end()), "abcd");
  file.Seek(0);
  EXPECT_EXIT(file.Write(Rec('x')), testing::ExitedWithCode(5), "");
  file.Close();

  box.Put("rw.dat", "abcd");
  ASSERT_TRUE(file.TryOpenExisting(Name(box, "rw.dat"), kR, kHostPath).ok());
  const std::array<uint8_t, kR - 1> too_short{};
  EXPECT_EXIT(
      {
        file.Write(too_short);
        file.Close();
        std::_Exit(0);
      },
      testing::ExitedWithCode(101), "");
  file.Close();
  EXPECT_EQ(box.Get("rw.dat"), "abcd");
}

// Text announced with records shows once they are in the file, and only
// as far as they are.
TEST(RecordFileDeathTest, AnnouncedTextFollowsItsRecords) {
  FreshBox box;
  RecordFile file;
  ASSERT_TRUE(file.TryCreate(Name(box, "a.dat"), kR, kHostPath).ok());
  testing::internal::CaptureStderr();
  file.Announce("none held\r\n");  // nothing held: at once
  file.Write(Rec('a'));
  file.Announce("after a\r\n");
  file.Write(Rec('b'));
  file.Announce("after b\r\n");
  ASSERT_TRUE(file.FlushWrites().ok());
  ASSERT_TRUE(FlushScreen().ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "none held\r\nafter a\r\nafter b\r\n");
  file.Close();
  EXPECT_EQ(box.Get("A.DAT"), "aaaabbbb");  // a new file in upper case
}

}  // namespace

namespace {

TEST(RecordFieldsTest, AFieldNeverReadsPastItsCapacity) {
  BoardRecord record{};
  record.fill('x');
  record[kListNameField.offset] = 200;  // a length byte over the capacity of 8
  EXPECT_EQ(ListName(record), ShortString("xxxxxxxx"));
  SetAreaPath(record, ShortString(std::string(40, 'p')));
  EXPECT_EQ(record[kAreaPathField.offset], 30);
  EXPECT_EQ(record[kSecondPathField.offset],
            'x');  // the next field is untouched
  SetWord(record, 95, 0x1234);
  EXPECT_EQ(record[95], 0x34);
  EXPECT_EQ(record[96], 0x12);
  SetInteger(record, 95, -2);
  EXPECT_EQ(GetInteger(record, 95), -2);
  EXPECT_EQ(GetWord(record, 95), 0xFFFE);
}

TEST(BoardRecordTest, DiscMarksAndDrives) {
  EXPECT_TRUE(IsDiscMark("@FILES1"));
  EXPECT_TRUE(IsDiscMark("`FILES1"));
  EXPECT_FALSE(IsDiscMark("UPLOADS"));
  EXPECT_FALSE(IsDiscMark(""));
  EXPECT_TRUE(AreaOnDrive("d:\\UTIL\\", 'D'));
  EXPECT_TRUE(AreaOnDrive("D:\\GAMES\\", 'd'));
  EXPECT_FALSE(AreaOnDrive("C:\\BBS\\", 'D'));
  EXPECT_FALSE(AreaOnDrive("", 'D'));
  EXPECT_FALSE(AreaOnDrive("", 0));
}

// Every spelling of one directory has one normal form.
TEST(BoardRecordTest, AreaPathKeyIsTheNormalForm) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"D:\\GAMES\\ARCADE", "D:\\GAMES\\ARCADE\\"},
      {"D:/GAMES/ARCADE", "D:\\GAMES\\ARCADE\\"},
      {"D:\\GAMES\\.\\ARCADE", "D:\\GAMES\\ARCADE\\"},
      {"D:\\GAMES\\ARCADE\\..\\ARCADE", "D:\\GAMES\\ARCADE\\"},
      {"d:\\games\\\\arcade\\\\", "D:\\GAMES\\ARCADE\\"},
      {"D:\\..\\..\\GAMES", "D:\\GAMES\\"},
      {"D:\\GAMES\\..", "D:\\"},
      {"D:", "D:\\"},
      {"D:\\", "D:\\"},
      {"D:GAMES", "D:GAMES\\"},
      {"", "\\"},
      {"\\BBS\\UP", "\\BBS\\UP\\"},
      {"D:\\\x84RGER", "D:\\\x8eRGER\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AreaPathKey(c.path), ShortString(c.key)) << c.path;
  }
}

}  // namespace

}  // namespace dosrt
