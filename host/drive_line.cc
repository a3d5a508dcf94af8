/*
 * Turns the state of a drive into a sentence for the user, or an empty string when there is
 * nothing to report. A file name is first reduced to its drive letter and then takes the same path
 * as a bare letter.
 */
#include "host/drive_line.h"

#include "host/drives/drives.h"
#include "text/dos_names.h"
#include "text/short_string.h"

namespace dosrt {

std::string DriveProblemLine(char letter, DriveUse use) {
  if (!IsDriveLetter(letter)) return {};
  const std::string drive(1, static_cast<char>(UpCase(letter)));
  switch (StateOfDrive(letter)) {
    case DriveState::kUnmapped: {
      // A mount of the configuration file that failed is the cause.
      const std::string failed = DriveNotMappedReason(letter);
      // The reason is empty when no failed mount is recorded for the letter; only then is setting
      // the variable suggested.
      if (!failed.empty()) {
        return "Drive " + drive + ": is not mapped; " + failed + ".";
      }
      return "Drive " + drive + ": is not mapped; set DOSDRIVE_" + drive +
             (use == DriveUse::kDisc ? " to the disc's directory or image."
                                     : " to its directory or image.");
    }
    case DriveState::kNotReady:
      return "Drive " + drive + ": is not ready; " +
             DriveNotReadyReason(letter) + ".";
    case DriveState::kReady:
      break;
  }
  return {};
}

std::string DriveLineOfName(std::string_view name, host::NameFrom from) {
  const char letter = host::DriveOfName(name, from);
  if (letter == 0) return {};
  return DriveProblemLine(letter, DriveUse::kFiles);
}

}  // namespace dosrt
