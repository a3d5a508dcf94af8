/*
 * Works out what a drive letter stands for at its first use and keeps the answer. DriveOf takes
 * the letter's DOSDRIVE_ variable or, failing that, the configuration file's mapping, and VolumeAt
 * turns that host path into a volume that letters can share. The public functions check the letter
 * before they reach DriveOf. Later changes to the environment or the configuration file go unseen
 * until ForgetDrives.
 */
#include "common/drives.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "common/dos_names.h"
#include "common/emulator_config.h"
#include "common/host_volume.h"
#include "common/image_volume.h"
#include "common/short_string.h"

namespace dosrt {
namespace {

// One drive as the run found it at its first use.
struct Drive {
  // Tells a letter found to be unmapped from one not yet looked up.
  bool looked = false;
  std::string mapping;
  DriveState state = DriveState::kUnmapped;
  Volume* volume = nullptr;
};

// The run's volumes are never destroyed: files still open at the end
// close through them, whatever order the program's objects go in.
Drive drives[26];
// Each volume once by the host path it stands on, so that two letters
// mapped to one image share its volume.
auto& volumes = *new std::map<std::string, std::unique_ptr<Volume>>;

// The drives of the configuration file DOSDRIVE_CONF names, read once.
struct Configuration {
  bool read = false;
  std::map<char, std::string> drives;
  std::string problem;
};
Configuration configuration;

// A configuration file larger than this is no emulator's.
constexpr size_t kMaxConfiguration = 1024 * 1024;

const Configuration& ReadConfiguration() {
  if (configuration.read) return configuration;
  // Set before anything can fail, so a file that cannot be read is tried once and its problem text
  // kept.
  configuration.read = true;
  const char* path = std::getenv("DOSDRIVE_CONF");
  if (path == nullptr || *path == '\0') return configuration;
  std::string text;
  IoStatus status = ReadHostFile(path, kMaxConfiguration, &text);
  if (!status.ok()) {
    configuration.problem = std::string("Cannot read DOSDRIVE_CONF ") + path +
                            ": " + ErrorMeaning(status.code) +
                            "; only the DOSDRIVE_ variables count.";
    return configuration;
  }
  const std::string file = path;
  const size_t slash = file.rfind('/');
  // Keeps the slash: "/a/dos.conf" gives "/a/", while a bare "dos.conf" gives "" and leaves
  // relative paths relative.
  const std::string dir =
      slash == std::string::npos ? "" : file.substr(0, slash + 1);
  const char* home = std::getenv("HOME");
  configuration.drives =
      ParseEmulatorDrives(text, dir, home == nullptr ? "" : home);
  return configuration;
}

// The path is compared as spelt, so two spellings of one image get separate volumes.
Volume* VolumeAt(const std::string& path) {
  auto hit = volumes.find(path);
  if (hit != volumes.end()) return hit->second.get();
  std::unique_ptr<Volume> volume;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    volume = std::make_unique<HostVolume>(path);
  } else if (!OpenImageVolume(path, &volume).ok()) {
    volume = nullptr;
  }
  // A null is stored too, so a path that gave no volume is not tried again for another letter.
  return (volumes[path] = std::move(volume)).get();
}

// The letter must already have passed IsDriveLetter, since it indexes `drives` unchecked: 'c' and
// 'C' both give 2.
Drive& DriveOf(char letter) {
  const auto upper = static_cast<char>(UpCase(static_cast<uint8_t>(letter)));
  Drive& drive = drives[upper - 'A'];
  if (drive.looked) return drive;
  drive.looked = true;
  const std::string variable = std::string("DOSDRIVE_") + upper;
  const char* value = std::getenv(variable.c_str());
  // An empty variable counts as unset and lets the configuration file decide.
  if (value != nullptr && *value != '\0') {
    drive.mapping = value;
  } else {
    const Configuration& mounted = ReadConfiguration();
    auto it = mounted.drives.find(upper);
    // The state is still kUnmapped here, as a new Drive starts.
    if (it == mounted.drives.end()) return drive;
    drive.mapping = it->second;
  }
  // The mapping stays set even when no volume comes of it, so DriveNotReadyReason can name the
  // path.
  drive.volume = VolumeAt(drive.mapping);
  drive.state =
      drive.volume != nullptr ? DriveState::kReady : DriveState::kNotReady;
  return drive;
}

}  // namespace

DriveState StateOfDrive(char letter) {
  if (!IsDriveLetter(letter)) return DriveState::kUnmapped;
  return DriveOf(letter).state;
}

std::string DriveMapping(char letter) {
  if (!IsDriveLetter(letter)) return {};
  return DriveOf(letter).mapping;
}

std::string DriveNotReadyReason(char letter) {
  if (StateOfDrive(letter) != DriveState::kNotReady) return {};
  const auto upper = static_cast<char>(UpCase(static_cast<uint8_t>(letter)));
  return std::string("DOSDRIVE_") + upper + " names " + DriveMapping(letter);
}

// `*volume` is set only on success, and the volume stays owned by `volumes`.
IoStatus DriveVolume(char letter, Volume** volume) {
  if (!IsDriveLetter(letter)) return {kPathNotFound};
  const Drive& drive = DriveOf(letter);
  switch (drive.state) {
    case DriveState::kUnmapped:
      return {kPathNotFound};
    case DriveState::kNotReady:
      return {kDriveNotReady};
    case DriveState::kReady:
      break;
  }
  *volume = drive.volume;
  return {};
}

// Reads the configuration file now if no drive letter has needed it yet.
std::string DriveConfigurationProblem() { return ReadConfiguration().problem; }

// Kept apart from `volumes`, so ForgetDrives leaves it alone, and never destroyed.
Volume& HostRootVolume() {
  static auto* root = new HostVolume("/");
  return *root;
}

Volume& CurrentDirectoryVolume() {
  static auto* current = new HostVolume(".");
  return *current;
}

// Destroys the mapped volumes, so no pointer from DriveVolume may be used afterwards. The next use
// of a letter looks everything up again.
void ForgetDrives() {
  for (Drive& drive : drives) drive = Drive{};
  volumes.clear();
  configuration = Configuration{};
}

}  // namespace dosrt
