/*
 * Words the state of a drive letter as a sentence for the user, empty when there is no problem.
 */
#include "host/drives/drive_line.h"

#include "host/drives/drives.h"
#include "text/dos_names.h"
#include "text/short_string.h"

namespace dosrt {

std::string DriveProblemLine(char letter) {
  if (!IsDriveLetter(letter)) return {};
  // Environment names are case-sensitive and the lookup uses the capital, so 'e' must give
  // DOSDRIVE_E.
  const std::string drive(1, static_cast<char>(UpCase(letter)));
  switch (StateOfDrive(letter)) {
    case DriveState::kUnmapped:
      return "Drive " + drive + ": is not mapped; set DOSDRIVE_" + drive +
             " to the disc's directory or image.";
    case DriveState::kNotReady:
      return "Drive " + drive + ": is not ready; " +
             DriveNotReadyReason(letter) + ".";
    case DriveState::kReady:
      break;
  }
  return {};
}

}  // namespace dosrt
