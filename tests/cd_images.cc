#include "tests/cd_images.h"

#include <cstdio>
#include <map>
#include <ostream>

namespace dosrt {
namespace {

constexpr size_t kSector = 2048;

std::string Bcd(int value) {
  return std::string(1, static_cast<char>((value / 10) << 4 | value % 10));
}

}  // namespace

// The ISO's sectors as raw 2352-byte ones: sync, header (address and mode),
// for mode 2 the form 1 subheader, the 2048 bytes, and EDC/ECC left zero
// (the image driver does not check them).
std::string RawSectors(const std::string& iso, int mode) {
  std::string raw;
  for (size_t i = 0; i * kSector < iso.size(); ++i) {
    const int address = static_cast<int>(i) + 150;
    std::string frame =
        std::string(1, '\0') + std::string(10, '\xFF') + std::string(1, '\0');
    frame += Bcd(address / (75 * 60)) + Bcd(address / 75 % 60) +
             Bcd(address % 75) + std::string(1, static_cast<char>(mode));
    if (mode == 2) frame += std::string("\0\0\x08\0\0\0\x08\0", 8);
    frame += iso.substr(i * kSector, kSector);
    frame.resize(2352, '\0');
    raw += frame;
  }
  return raw;
}

std::string Big(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) {
    out += static_cast<char>(value >> (8 * i) & 0xFF);
  }
  return out;
}

std::string Mode2Sectors(const std::string& iso) {
  std::string sectors;
  for (size_t i = 0; i * kSector < iso.size(); ++i) {
    std::string sector = std::string("\0\0\x08\0\0\0\x08\0", 8) +
                         iso.substr(i * kSector, kSector);
    sector.resize(2336, '\0');
    sectors += sector;
  }
  return sectors;
}

// A track-at-once Nero image: the tracks' sectors, then the footer's
// chunks, then "NER5" and the footer's offset. Mode 0 holds the 2048-byte
// sectors as they are; mode 3 holds 2336 bytes a sector (the form 1
// subheader, the data, EDC/ECC); an audio track before them is mode 7.
std::string NeroImage(const std::string& iso, int mode, size_t audio_sectors) {
  const std::string audio(audio_sectors * 2352, '\0');
  const std::string data = mode == 0 ? iso : Mode2Sectors(iso);
  std::string image = audio + data;
  const uint64_t footer = image.size();
  std::string table;
  if (!audio.empty()) {
    table +=
        Big(0, 8) + Big(audio.size(), 8) + Big(7, 4) + Big(0, 4) + Big(0, 8);
  }
  table += Big(audio.size(), 8) + Big(data.size(), 8) +
           Big(static_cast<uint64_t>(mode), 4) + Big(audio_sectors, 4) +
           Big(0, 8);
  image += "ETN2" + Big(table.size(), 4) + table;
  image += "SINF" + Big(4, 4) + Big(1, 4);
  image += "MTYP" + Big(4, 4) + Big(1, 4);
  image += "END!" + Big(0, 4);
  image += "NER5" + Big(footer, 8);
  return image;
}

// A directory record of the primary volume.
std::string IsoRecord(const std::string& identifier, uint32_t extent,
                      uint32_t size, bool directory) {
  std::string record(33, '\0');
  for (int i = 0; i < 4; ++i) {
    record[2 + i] = static_cast<char>(extent >> (8 * i));
    record[6 + 3 - i] = static_cast<char>(extent >> (8 * i));
    record[10 + i] = static_cast<char>(size >> (8 * i));
    record[14 + 3 - i] = static_cast<char>(size >> (8 * i));
  }
  record[25] = directory ? 2 : 0;
  record[32] = static_cast<char>(identifier.size());
  record += identifier;
  if (record.size() % 2 != 0) record += '\0';
  record[0] = static_cast<char>(record.size());
  return record;
}

namespace {

void PutLittle(std::string* bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
  }
}

}  // namespace

// A volume descriptor of `type` whose root directory's records are `size`
// bytes at `extent`.
std::string IsoDescriptor(int type, uint32_t sectors, uint32_t extent,
                          uint32_t size, uint16_t block) {
  std::string sector(kSector, '\0');
  sector[0] = static_cast<char>(type);
  sector.replace(1, 5, "CD001");
  sector[6] = 1;
  PutLittle(&sector, 80, sectors, 4);
  PutLittle(&sector, 128, block, 2);
  sector.replace(156, 34, IsoRecord(std::string(1, '\0'), extent, size, true));
  return sector;
}

// An image of `sectors` sectors: `descriptors` from sector 16, and each
// sector of `at` (sector -> bytes) put in place.
std::string IsoImage(size_t sectors,
                     const std::vector<std::string>& descriptors,
                     const std::map<size_t, std::string>& at) {
  std::string image(sectors * kSector, '\0');
  for (size_t i = 0; i < descriptors.size(); ++i) {
    image.replace((16 + i) * kSector, kSector, descriptors[i]);
  }
  for (const auto& [sector, bytes] : at) {
    image.replace(sector * kSector, bytes.size(), bytes);
  }
  return image;
}

// The records "." and ".." that start every directory.
std::string IsoDots(uint32_t extent) {
  return IsoRecord(std::string(1, '\0'), extent, kSector, true) +
         IsoRecord(std::string(1, '\1'), extent, kSector, true);
}

std::string CueSheet(const std::string& bin, const std::string& mode) {
  return "FILE \"" + bin + "\" BINARY\r\n  TRACK 01 " + mode +
         "\r\n    INDEX 01 00:00:00\r\n";
}

namespace {

const std::vector<ImageKind> kKinds = {
    {"Iso", [](const Sandbox& box, const std::string& iso, fs::path* open,
               fs::path* data) { *open = *data = box.Put("disc.iso", iso); }},
    {"CueMode1Plain",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       // The sheet's own FILE names the bin, whatever the sheet is called.
       *data = box.Put("track one.bin", iso);
       *open = box.Put("disc.cue", CueSheet("track one.bin", "MODE1/2048"));
     }},
    {"CueMode1Raw",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *data = box.Put("disc.bin", RawSectors(iso, 1));
       *open = box.Put("disc.cue", CueSheet("disc.bin", "MODE1/2352"));
     }},
    {"CueMode2Raw",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *data = box.Put("DISC.BIN", RawSectors(iso, 2));
       *open = box.Put("DISC.CUE", CueSheet("DISC.BIN", "MODE2/2352"));
     }},
    {"CueAudioFirst",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       // Four seconds of audio, then the data track: its start is the
       // disc's sector 0.
       *data = box.Put("mixed.bin",
                       std::string(300 * 2352, '\0') + RawSectors(iso, 1));
       *open = box.Put("mixed.cue",
                       "FILE \"mixed.bin\" BINARY\n"
                       "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 MODE1/2352\n    INDEX 01 00:04:00\n");
     }},
    {"CueDataThenAudio",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       // A mixed-mode disc: the data track, then audio after its pregap.
       const size_t sectors = iso.size() / kSector;
       auto time = [](size_t sector) {
         char text[32];
         std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", sector / 75 / 60,
                       sector / 75 % 60, sector % 75);
         return std::string(text);
       };
       *data = box.Put("mixed.bin",
                       RawSectors(iso, 1) + std::string(450 * 2352, '\0'));
       *open = box.Put("mixed.cue",
                       "FILE \"mixed.bin\" BINARY\n"
                       "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    INDEX 00 " +
                           time(sectors) + "\n    INDEX 01 " +
                           time(sectors + 150) + "\n");
     }},
    {"RawBinAlone",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       // No sheet: the sectors are known by the descriptor in sector 16.
       *open = *data = box.Put("alone.bin", RawSectors(iso, 1));
     }},
    {"CueBinInAnotherCaseAndName",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       // CD-TEXT, which the disc needs not, is passed over.
       *data = box.Put("Hard.Bin", RawSectors(iso, 1));
       *open = box.Put("names.cue",
                       "REM written on another machine\r\n"
                       "CDTEXTFILE \"names.cdt\"\r\n" +
                           CueSheet("HARD.BIN", "MODE1/2352"));
     }},
    {"CueBinBelowTheSheet",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *data = box.Put("tracks/Disc One.bin", RawSectors(iso, 2));
       *open =
           box.Put("disc.cue", CueSheet("TRACKS\\DISC ONE.BIN", "MODE2/2352"));
     }},
    {"CueBinByAnotherMachinesPath",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *data = box.Put("DISC.BIN", iso);
       *open = box.Put("disc.cue",
                       CueSheet("C:\\CDS\\SHARE\\disc.bin", "MODE1/2048"));
     }},
    {"CueEndedByCtrlZ",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       // Written by a DOS editor: a Ctrl-Z ends the text, and what an
       // editor left after it counts for nothing.
       *data = box.Put("dos.bin", RawSectors(iso, 1));
       *open = box.Put("DOS.CUE", CueSheet("DOS.BIN", "MODE1/2352") + "\x1A" +
                                      std::string(300, '\0'));
     }},
    {"CueMode2Of2336",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *data = box.Put("disc.bin", Mode2Sectors(iso));
       *open = box.Put("disc.cue", CueSheet("disc.bin", "MODE2/2336"));
     }},
    {"BinBesideItsSheet",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       // The bin named, its sheet beside it in another case.
       *open = *data = box.Put("game.bin", RawSectors(iso, 1));
       box.Put("GAME.CUE", CueSheet("game.bin", "MODE1/2352"));
     }},
    {"NeroMode1",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *open = *data = box.Put("disc.nrg", NeroImage(iso, 0));
     }},
    {"NeroMode2",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *open = *data = box.Put("disc.nrg", NeroImage(iso, 3));
     }},
    {"NeroAudioFirst",
     [](const Sandbox& box, const std::string& iso, fs::path* open,
        fs::path* data) {
       *open = *data = box.Put("mixed.nrg", NeroImage(iso, 3, 300));
     }},
};

}  // namespace

const std::vector<ImageKind>& CdImageKinds() { return kKinds; }

void PrintTo(const ImageKind& kind, std::ostream* out) { *out << kind.name; }

}  // namespace dosrt
