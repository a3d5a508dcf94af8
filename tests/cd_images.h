// CD images of every kind the drives read, made at test time from the
// sectors of an ISO 9660 image that xorriso made: the ISO itself, a raw bin
// without its sheet, BIN/CUE pairs of 2048-byte, MODE1 and MODE2 raw and
// 2336-byte sectors (with audio before or after the data track, the bin
// named in another case, by another name, below the sheet's directory or
// by a path of another machine, or the bin itself named beside its
// sheet), and track-at-once Nero images of 2048- and 2336-byte sectors
// (with audio before the data track).
#ifndef TESTS_CD_IMAGES_H_
#define TESTS_CD_IMAGES_H_

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {

// The ISO's sectors as raw 2352-byte ones of `mode` 1 or 2 (form 1), EDC
// and ECC left zero.
std::string RawSectors(const std::string& iso, int mode);
// `value` as `bytes` big-endian bytes.
std::string Big(uint64_t value, int bytes);
// The ISO's sectors as 2336-byte ones of mode 2 (form 1 subheader, data,
// EDC/ECC left zero).
std::string Mode2Sectors(const std::string& iso);
// A track-at-once Nero image of one data track of the ISO's sectors: mode 0
// of 2048-byte sectors, mode 3 of 2336-byte ones; after an audio track of
// `audio_sectors` silent sectors when that is not 0.
std::string NeroImage(const std::string& iso, int mode,
                      size_t audio_sectors = 0);
// The cue sheet of one data track in `bin`, of `mode` ("MODE1/2352").
std::string CueSheet(const std::string& bin, const std::string& mode);

// Crafted images, byte by byte. A directory record of the primary volume
// (the identifier as recorded: "A.DAT;1", "SUB").
std::string IsoRecord(const std::string& identifier, uint32_t extent,
                      uint32_t size, bool directory);
// A volume descriptor of `type` whose root directory's records are `size`
// bytes at `extent`.
std::string IsoDescriptor(int type, uint32_t sectors, uint32_t extent,
                          uint32_t size, uint16_t block = 2048);
// An image of `sectors` sectors: `descriptors` from sector 16, and each
// sector of `at` (sector -> bytes) put in place.
std::string IsoImage(size_t sectors,
                     const std::vector<std::string>& descriptors,
                     const std::map<size_t, std::string>& at);
// The records "." and ".." that start every directory.
std::string IsoDots(uint32_t extent);

struct ImageKind {
  const char* name;
  // Writes the image of `iso` into `box`; gives the path to open and the
  // file whose bytes hold the sectors.
  void (*write)(const Sandbox& box, const std::string& iso, fs::path* open,
                fs::path* data);
};
// Every kind, the plain ISO first.
const std::vector<ImageKind>& CdImageKinds();
// Names a kind in a test's parameters.
void PrintTo(const ImageKind& kind, std::ostream* out);

}  // namespace dosrt

#endif  // TESTS_CD_IMAGES_H_
