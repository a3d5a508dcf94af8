/*
 * Puts error numbers into words for the screen. ErrorMeaning is the one table of meanings, and the
 * longer lines are built around its text, so a new wording there changes them all.
 */
#include "text/io_status.h"

#include <cstdio>

namespace dosrt {

std::string ErrorNumberText(int code) {
  char text[8];
  // The mask keeps the value within 0 to 255, so three digits and the NUL fit in `text`; 256 would
  // show as "000".
  std::snprintf(text, sizeof text, "%03d", code & 0xFF);
  return text;
}

std::string ErrorMeaning(int code) {
  switch (code) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    case kFileNotOpen:
      return "file not open";
    case kFileNotOpenForInput:
      return "file not open for input";
    case kWriteProtected:
      return "disk is write-protected";
    case kDriveNotReady:
      return "drive not ready";
    case kDataError:
      return "data error";
    case kGeneralFailure:
      return "general failure";
    case kInterrupted:
      return "stopped by a signal";
    default:
      break;
  }
  // A number outside the table still gives usable text: 7 becomes "error 007".
  return "error " + ErrorNumberText(code);
}

std::string MeaningWithNumber(int code) {
  return ErrorMeaning(code) + " (error " + ErrorNumberText(code) + ")";
}

std::string CannotReadLine(std::string_view name, int code) {
  return "Cannot read " + std::string(name) + ": " + MeaningWithNumber(code) +
         ".";
}

std::string InPlaceLine(std::string_view name, int code) {
  return std::string(name) +
         " is in place, but writing its directory out failed: " +
         ErrorMeaning(code) + ".";
}

}  // namespace dosrt
