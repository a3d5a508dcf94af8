// Makes a synthetic board and disc for the benchmark in a scratch directory:
//   OUT/disc/Dnnnn/          the disc's directories, their files (sparse,
//                            or written byte by byte with --real-data, as a
//                            disc image needs them) and each one's
//                            SFFILES.BBS list
//   OUT/c/BBS/DFILES/fboards.dat  the board: every disc area, then the
//                            hard-disk areas (their directories under
//                            OUT/c/HD/)
//   OUT/work/AREAS.CD        one line per disc directory
//   OUT/drop/fboards.dat     a board of --drop-records records for the area
//                            remover, a third of them on drive D
// With --case-variants N the first disc directory also holds N empty files
// whose names differ only in case ("abcdefghijklmnop.txt" and its variants).
// With --board-areas N the board holds N more disc areas after the disc's,
// in directories below D:\NONE\ that the disc does not hold (a board a
// sysop's mistake or an attacker made huge), and AREAS.CD is one new line.
// With --diz-archives every tenth listed file is a ZIP (PROGRAM.EXE, then
// a FILE_ID.DIZ of box art) whose list line has no description; without
// it, every file and line is as before.
// With --image-files N it also writes OUT/disc.iso, an ISO 9660 image
// whose directory FILES holds N empty files and an SFFILES.BBS that lists
// every hundredth of them, the board gets the area D:\FILES\, and
// OUT/image-directory-bytes says how many bytes FILES's records take on
// the disc.
// Usage: bench_gen OUT --dirs D --files F --hd H [--drop-records N]
//        [--max-size BYTES] [--real-data] [--case-variants N]
//        [--board-areas N] [--diz-archives] [--image-files N]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board_record.h"

namespace fs = std::filesystem;

namespace {

struct Settings {
  fs::path out;
  long dirs = 600;
  long files = 100000;
  long hd = 2000;
  long drop_records = 0;
  long max_size = 4 * 1024 * 1024;
  bool real_data = false;
  long case_variants = 0;
  long board_areas = 0;
  bool diz_archives = false;
  long image_files = 0;
};

uint64_t rng_state = 0x9E3779B97F4A7C15ULL;

uint64_t NextRandom() {
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 7;
  rng_state ^= rng_state << 17;
  return rng_state;
}

// A board record as the area adder makes a disc area, with the board's own
// field table and fixed bytes.
std::string Board(std::string_view name, std::string_view list,
                  std::string_view path) {
  dosrt::BoardRecord record{};
  dosrt::SetAreaName(record, name);
  dosrt::SetListName(record, list);
  dosrt::SetAreaPath(record, path);
  dosrt::SetSecondPath(record, "D:\\");
  record[dosrt::kAreaFlagsOffset] = dosrt::kDiscAreaFlag;
  for (const dosrt::FixedByte& fixed : dosrt::kNewAreaBytes) {
    record[fixed.offset] = fixed.value;
  }
  return std::string(record.begin(), record.end());
}

std::string Number(long n, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*ld", width, n);
  return text;
}

// The listing name the area adder gives its n-th disc area: the digits
// stay whole.
std::string DiscListName(long n) {
  const std::string number = std::to_string(n);
  return "@" + std::string("FILES").substr(0, 7 - number.size()) + number;
}

// A file of `size` bytes: sparse, or with its bytes written.
void MakeFile(const fs::path& path, long size, bool real_data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0;
  if (ok && real_data) {
    static const std::string kBytes(64 * 1024, 'b');
    for (long left = size; ok && left > 0;) {
      long n = std::min<long>(left, static_cast<long>(kBytes.size()));
      ok = write(fd, kBytes.data(), n) == n;
      left -= n;
    }
  } else if (ok) {
    ok = ftruncate(fd, size) == 0;
  }
  if (!ok) {
    std::perror(path.c_str());
    std::exit(1);
  }
  close(fd);
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
  }
  return ~crc;
}

void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    *out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// A ZIP of stored members, as PKZIP writes one: each member's local header
// and bytes, then the central directory and its end.
std::string StoredZip(
    const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out, directory;
  for (const auto& [name, data] : members) {
    const uint32_t at = static_cast<uint32_t>(out.size());
    std::string fields;
    PutLe(&fields, 0, 2);       // flags
    PutLe(&fields, 0, 2);       // stored
    PutLe(&fields, 0x6000, 2);  // 12:00
    PutLe(&fields, 0x1CCF, 2);  // 15 June 1994
    PutLe(&fields, Crc32(data), 4);
    PutLe(&fields, static_cast<uint32_t>(data.size()), 4);
    PutLe(&fields, static_cast<uint32_t>(data.size()), 4);
    PutLe(&fields, static_cast<uint32_t>(name.size()), 2);
    PutLe(&fields, 0, 2);  // no extra field
    PutLe(&out, 0x04034B50, 4);
    PutLe(&out, 20, 2);
    out += fields + name + data;
    PutLe(&directory, 0x02014B50, 4);
    PutLe(&directory, 20, 2);
    PutLe(&directory, 20, 2);
    directory += fields;
    PutLe(&directory, 0, 2);     // no comment
    PutLe(&directory, 0, 2);     // disk 0
    PutLe(&directory, 0, 2);     // internal attributes
    PutLe(&directory, 0x20, 4);  // archive bit
    PutLe(&directory, at, 4);
    directory += name;
  }
  const uint32_t directory_at = static_cast<uint32_t>(out.size());
  out += directory;
  PutLe(&out, 0x06054B50, 4);
  PutLe(&out, 0, 4);
  PutLe(&out, static_cast<uint32_t>(members.size()), 2);
  PutLe(&out, static_cast<uint32_t>(members.size()), 2);
  PutLe(&out, static_cast<uint32_t>(directory.size()), 4);
  PutLe(&out, directory_at, 4);
  PutLe(&out, 0, 2);
  return out;
}

// The ZIP of file `number`, with its program's bytes and its FILE_ID.DIZ.
void MakeDizArchive(const fs::path& path, long number, long program_size) {
  const std::string diz =
      "\x1B[1;36m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\x1B[0m\r\n"
      "\xBA Shareware program number " +
      std::to_string(number) +
      " \xBA\r\n"
      "\xBA   version 1.0, from its archive   \xBA\r\n"
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n\x1A";
  std::ofstream(path, std::ios::binary) << StoredZip(
      {{"PROGRAM.EXE", std::string(program_size, 'b')}, {"FILE_ID.DIZ", diz}});
}

// One file's size, at most `max_size`: many small ones, some large, a few
// empty.
long FileSize(long max_size) {
  uint64_t r = NextRandom();
  auto below = [&](long limit) {
    return static_cast<long>(r >> 8) % (std::min(limit, max_size) + 1);
  };
  switch (r % 10) {
    case 0:
      return 0;
    case 1:
    case 2:
    case 3:
    case 4:
      return below(4095);
    case 5:
    case 6:
    case 7:
      return below(256 * 1024 - 1);
    default:
      return below(max_size);
  }
}

// `count` empty files named as "abcdefghijklmnop.txt" with the letters
// whose bit is set in the file's number in upper case.
void MakeCaseVariants(const fs::path& dir, long count) {
  const std::string base = "abcdefghijklmnop";
  for (long v = 0; v < count; ++v) {
    std::string name = base;
    for (size_t i = 0; i < name.size(); ++i) {
      if ((v >> i) & 1) name[i] = static_cast<char>(std::toupper(name[i]));
    }
    MakeFile(dir / (name + ".txt"), 0, false);
  }
}

void MakeDisc(const Settings& s, std::string* board, std::string* areas) {
  long file_number = 0;
  for (long d = 0; d < s.dirs; ++d) {
    std::string dir_name = "D" + Number(d, 4);
    fs::path dir = s.out / "disc" / dir_name;
    fs::create_directories(dir);
    long count = s.files / s.dirs + (d < s.files % s.dirs ? 1 : 0);
    std::string list;
    list += " Benchmark disc, directory " + dir_name + "\r\n";
    list += " ------------------------------------------------\r\n";
    for (long f = 0; f < count; ++f, ++file_number) {
      std::string base = "F" + Number(file_number, 7);
      const bool diz = s.diz_archives && f % 10 == 9;
      const char* ext = diz || f % 3 == 0 ? ".ZIP"
                        : f % 3 == 1      ? ".EXE"
                                          : ".TXT";
      std::string name = base + ext;
      const long size = FileSize(s.max_size);
      if (diz) {
        MakeDizArchive(dir / name, file_number, std::min(size, 4096L));
      } else {
        MakeFile(dir / name, size, s.real_data);
      }
      // Some list lines spell the name in lower case, as real lists do.
      std::string listed = name;
      if (f % 7 == 0) {
        for (char& c : listed) c = static_cast<char>(std::tolower(c));
      }
      if (diz) {
        list += listed + "\r\n";
      } else {
        listed.resize(12, ' ');
        list += listed + " Shareware program number " +
                std::to_string(file_number) + ", version 1.0\r\n";
      }
      if (f % 50 == 0) list += "> uploaded by the disc's publisher\r\n";
      if (f % 40 == 0) list += "\r\n";
      if (f % 20 == 0) {
        list += "G" + Number(file_number, 7) + ".ZIP Not on this disc\r\n";
      }
      if (f % 25 == 0) list += "             continuation of a description\r\n";
    }
    if (d == 0) MakeCaseVariants(dir, s.case_variants);
    std::ofstream(dir / "SFFILES.BBS", std::ios::binary) << list;
    *areas += "D:\\" + dir_name + "\r\n";
    *board += Board(
        "\x03"
        "3CD \x03"
        "5" +
            dir_name,
        DiscListName(d + 1), "D:\\" + dir_name + "\\");
  }
}

void MakeBoardAreas(const Settings& s, std::string* board, std::string* areas) {
  fs::create_directories(s.out / "disc" / "NONE");
  board->reserve(board->size() + s.board_areas * dosrt::kBoardRecordSize);
  for (long a = 0; a < s.board_areas; ++a) {
    const std::string dir_name = Number(a, 7);
    *board += Board("Area " + dir_name, DiscListName(s.dirs + a + 1),
                    "D:\\NONE\\" + dir_name + "\\");
  }
  *areas = "D:\\NEW\r\n";
}

void MakeHardDiskAreas(const Settings& s, std::string* board) {
  for (long h = 0; h < s.hd; ++h) {
    std::string dir_name = "A" + Number(h, 4);
    fs::create_directories(s.out / "c" / "HD" / dir_name);
    *board += Board("Hard disk area " + std::to_string(h), "HD" + Number(h, 4),
                    "C:\\HD\\" + dir_name + "\\");
  }
}

void MakeDropBoard(const Settings& s) {
  std::string board;
  static const char* kDrives[] = {"C:\\UP\\", "D:\\GAMES\\", "e:\\TEXT\\"};
  for (long r = 0; r < s.drop_records; ++r) {
    board += Board("Area " + std::to_string(r), "L" + Number(r, 6),
                   std::string(kDrives[r % 3]) + Number(r, 6) + "\\");
  }
  fs::create_directories(s.out / "drop");
  std::ofstream(s.out / "drop" / "fboards.dat", std::ios::binary) << board;
}

// --- An ISO 9660 image of one large directory --------------------------------

constexpr size_t kSector = 2048;

std::string Both32(uint32_t value) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(value >> (8 * i));
    bytes[7 - i] = static_cast<char>(value >> (8 * i));
  }
  return bytes;
}

std::string IsoRecord(const std::string& identifier, uint32_t extent,
                      uint32_t size, bool directory) {
  std::string record(33, '\0');
  record += identifier;
  if (record.size() % 2 != 0) record += '\0';
  record[0] = static_cast<char>(record.size());
  record.replace(2, 8, Both32(extent));
  record.replace(10, 8, Both32(size));
  record[25] = directory ? 2 : 0;
  record[28] = 1;  // volume sequence number 1, both-endian
  record[31] = 1;
  record[32] = static_cast<char>(identifier.size());
  return record;
}

// Records into whole sectors: none crosses a sector's end.
std::string Sectors(const std::vector<std::string>& records) {
  std::string bytes, sector;
  for (const std::string& record : records) {
    if (sector.size() + record.size() > kSector) {
      sector.resize(kSector, '\0');
      bytes += sector;
      sector.clear();
    }
    sector += record;
  }
  sector.resize(kSector, '\0');
  return bytes + sector;
}

void MakeImage(const Settings& s, std::string* board) {
  // Sectors: 16 descriptors' place, the primary one, the terminator, the
  // list at 18, the root at 19, FILES from 20 on; the empty files point at
  // the list's sector.
  std::string list;
  for (long f = 0; f < s.image_files; f += 100) {
    list += "F" + Number(f, 7) + ".ZIP  File " + std::to_string(f) + "\r\n";
  }
  const uint32_t kList = 18, kRoot = 19, kFiles = 20;
  std::vector<std::string> records;
  records.reserve(static_cast<size_t>(s.image_files) + 3);
  records.push_back(IsoRecord(std::string(1, '\0'), kFiles, 0, true));
  records.push_back(IsoRecord(std::string(1, '\1'), kRoot, kSector, true));
  for (long f = 0; f < s.image_files; ++f) {
    records.push_back(
        IsoRecord("F" + Number(f, 7) + ".ZIP;1", kList, 0, false));
  }
  records.push_back(IsoRecord("SFFILES.BBS;1", kList,
                              static_cast<uint32_t>(list.size()), false));
  std::string files = Sectors(records);
  // The directory's own record says how large it is.
  files.replace(10, 8, Both32(static_cast<uint32_t>(files.size())));
  const size_t files_sectors = files.size() / kSector;
  const std::string root = Sectors(
      {IsoRecord(std::string(1, '\0'), kRoot, kSector, true),
       IsoRecord(std::string(1, '\1'), kRoot, kSector, true),
       IsoRecord("FILES", kFiles, static_cast<uint32_t>(files.size()), true)});
  const uint32_t sectors = kFiles + static_cast<uint32_t>(files_sectors);
  std::string primary(kSector, '\0');
  primary[0] = 1;
  primary.replace(1, 5, "CD001");
  primary[6] = 1;
  primary.replace(80, 8, Both32(sectors));
  primary[128] = 0;  // logical block size 2048, both-endian
  primary[129] = 8;
  primary[130] = 8;
  primary[131] = 0;
  primary.replace(156, 34,
                  IsoRecord(std::string(1, '\0'), kRoot, kSector, true));
  std::string terminator(kSector, '\0');
  terminator[0] = static_cast<char>(255);
  terminator.replace(1, 5, "CD001");
  terminator[6] = 1;
  list.resize(kSector, '\0');
  std::ofstream image(s.out / "disc.iso", std::ios::binary);
  image << std::string(16 * kSector, '\0') << primary << terminator << list
        << root << files;
  std::ofstream(s.out / "image-directory-bytes") << files.size() << "\n";
  *board += Board("Image files", "@FILES1", "D:\\FILES\\");
}

long Arg(int argc, char** argv, int* i) {
  if (*i + 1 >= argc) {
    std::fprintf(stderr, "bench_gen: %s needs a value\n", argv[*i]);
    std::exit(2);
  }
  return std::strtol(argv[++*i], nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: bench_gen OUT --dirs D --files F --hd H "
                 "[--drop-records N] [--max-size BYTES] [--real-data] "
                 "[--case-variants N] [--board-areas N] [--diz-archives] "
                 "[--image-files N]\n");
    return 2;
  }
  Settings s;
  s.out = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dirs")
      s.dirs = Arg(argc, argv, &i);
    else if (a == "--files")
      s.files = Arg(argc, argv, &i);
    else if (a == "--hd")
      s.hd = Arg(argc, argv, &i);
    else if (a == "--drop-records")
      s.drop_records = Arg(argc, argv, &i);
    else if (a == "--max-size")
      s.max_size = Arg(argc, argv, &i);
    else if (a == "--real-data")
      s.real_data = true;
    else if (a == "--case-variants")
      s.case_variants = Arg(argc, argv, &i);
    else if (a == "--board-areas")
      s.board_areas = Arg(argc, argv, &i);
    else if (a == "--diz-archives")
      s.diz_archives = true;
    else if (a == "--image-files")
      s.image_files = Arg(argc, argv, &i);
    else {
      std::fprintf(stderr, "bench_gen: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  fs::remove_all(s.out);
  fs::create_directories(s.out / "c" / "BBS" / "DFILES");
  fs::create_directories(s.out / "work");
  std::string board, areas;
  if (s.dirs > 0) MakeDisc(s, &board, &areas);
  if (s.board_areas > 0) MakeBoardAreas(s, &board, &areas);
  if (s.image_files > 0) MakeImage(s, &board);
  MakeHardDiskAreas(s, &board);
  std::ofstream(s.out / "c" / "BBS" / "DFILES" / "fboards.dat",
                std::ios::binary)
      << board;
  std::ofstream(s.out / "work" / "AREAS.CD", std::ios::binary) << areas;
  if (s.drop_records > 0) MakeDropBoard(s);
  return 0;
}
