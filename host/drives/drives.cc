#include "host/drives/drives.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "host/drives/emulator_config.h"
#include "host/images/image_volume.h"
#include "host/seam/fault_seam.h"
#include "host/volumes/host_paths.h"
#include "host/volumes/host_volume.h"
#include "text/dos_names.h"
#include "text/short_string.h"

namespace dosrt {
namespace {

// The volume of one file or directory of the host, made once a run
// whatever path leads to it, so that every spelling of one image in a
// configuration file shares one open descriptor.
struct Storage {
  std::unique_ptr<Volume> volume;  // null when it is not ready
  ImageProblem problem;            // why an image file is not ready
};

// What a host path that a drive stands on was found to be, once a run.
struct Mapped {
  bool there = false;          // something is at the path
  Storage* storage = nullptr;  // what is there, when something is
  Volume* volume() const {
    return storage != nullptr ? storage->volume.get() : nullptr;
  }
};

// The run's volumes are never destroyed: files still open at the end
// close through them, whatever order the program's objects go in. Each is
// made once by the identity of the file or directory it stands on, so that
// two letters mapped to one image, or two spellings of its path, share its
// volume.
auto& mapped = *new std::map<std::string, Mapped>;
auto& storages = *new std::map<std::pair<uint64_t, uint64_t>, Storage>;

Mapped& MappedAt(const std::string& path) {
  auto hit = mapped.find(path);
  if (hit != mapped.end()) return hit->second;
  Mapped& found = mapped[path];
  struct stat st;
  found.there = stat(path.c_str(), &st) == 0;
  if (!found.there) return found;
  auto [at, made] = storages.try_emplace(
      {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  found.storage = &at->second;
  if (!made) return found;
  if (S_ISDIR(st.st_mode)) {
    found.storage->volume = std::make_unique<HostVolume>(path);
  } else {
    // An image that cannot be opened leaves no volume, and says why.
    IgnoreStatus(
        OpenImageVolume(path, &found.storage->volume, &found.storage->problem));
  }
  return found;
}

// The host as the emulator finds it when a line of its configuration
// runs.
class EmulatorHost : public MountHost {
 public:
  bool IsDirectory(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  bool IsFile(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
  // The emulator mounts an image known by its sheet or its descriptors,
  // and finds only later that it is cut short or its root is damaged.
  bool IsCdImage(const std::string& path) override {
    const Mapped& image = MappedAt(path);
    if (image.storage == nullptr) return false;
    const ImageProblem::Kind problem = image.storage->problem.kind;
    return image.volume() != nullptr ||
           problem == ImageProblem::Kind::kCutShort ||
           problem == ImageProblem::Kind::kDamaged;
  }
};

// The drives of the configuration file DOSDRIVE_CONF names, read once.
struct Configuration {
  bool read = false;
  std::string path;  // DOSDRIVE_CONF as set
  std::map<char, MountedDrive> drives;
  // The letters left unmounted whose last mount failed.
  std::map<char, FailedMount> failed;
  std::string problem;
  std::string meaning;  // why the file cannot be read, when it cannot
};
Configuration configuration;

// A configuration file larger than this is no emulator's.
constexpr size_t kMaxConfiguration = 16 * 1024 * 1024;

// The configuration file's bytes; false, with the line that says why in
// `configuration.problem`, when they cannot be read.
bool ReadConfigurationFile(std::string* text) {
  const std::string& path = configuration.path;
  IoStatus status;
  for (Operation op : {Operation::kOpen, Operation::kRead}) {
    const Fault fault = EnterOperation(op, path);
    if (fault != Fault::kNone && status.ok()) status = {FaultError(fault)};
  }
  if (status.ok()) status = ReadHostFile(path, kMaxConfiguration, text);
  std::string meaning;
  if (!status.ok()) {
    meaning = ErrorMeaning(status.code());
  } else if (text->size() > kMaxConfiguration) {
    meaning = "larger than 16 MiB";
  } else {
    return true;
  }
  configuration.problem = "Cannot read DOSDRIVE_CONF " + path + ": " + meaning +
                          "; only the DOSDRIVE_ variables count.";
  configuration.meaning = meaning;
  return false;
}

const Configuration& ReadConfiguration() {
  if (configuration.read) return configuration;
  configuration.read = true;
  const char* path = std::getenv("DOSDRIVE_CONF");
  if (path == nullptr || *path == '\0') return configuration;
  configuration.path = path;
  std::string text;
  if (!ReadConfigurationFile(&text)) return configuration;
  const std::string& file = configuration.path;
  const size_t slash = file.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : file.substr(0, slash + 1);
  const char* home = std::getenv("HOME");
  EmulatorHost host;
  configuration.drives = ParseEmulatorDrives(
      text, dir, home == nullptr ? "" : home, host, &configuration.failed);
  return configuration;
}

// One drive as the run found it at its first use.
struct Drive {
  bool looked = false;
  std::string mapping;
  // The configuration file's line that mounts it; none for a variable's.
  std::optional<MountedDrive> mounted;
  DriveState state = DriveState::kUnmapped;
  Volume* volume = nullptr;
};
Drive drives[26];

Drive& DriveOf(char letter) {
  const auto upper = static_cast<char>(UpCase(static_cast<uint8_t>(letter)));
  Drive& drive = drives[upper - 'A'];
  if (drive.looked) return drive;
  drive.looked = true;
  const std::string variable = std::string("DOSDRIVE_") + upper;
  const char* value = std::getenv(variable.c_str());
  if (value != nullptr && *value != '\0') {
    drive.mapping = value;
  } else {
    const Configuration& mounted = ReadConfiguration();
    auto it = mounted.drives.find(upper);
    if (it == mounted.drives.end()) return drive;
    drive.mapping = it->second.path;
    drive.mounted = it->second;
  }
  drive.volume = MappedAt(drive.mapping).volume();
  drive.state =
      drive.volume != nullptr ? DriveState::kReady : DriveState::kNotReady;
  return drive;
}

// What is wrong with an image file, as the not-ready line says it.
std::string ImageReason(const ImageProblem& problem) {
  switch (problem.kind) {
    case ImageProblem::Kind::kNone:
      return {};
    case ImageProblem::Kind::kNoImage:
      return ", which is no CD image";
    case ImageProblem::Kind::kMissingFile:
      return ", whose FILE \"" + problem.file + "\" is not there";
    case ImageProblem::Kind::kCutShort:
      return ", which is cut short";
    case ImageProblem::Kind::kDamaged:
      return ", whose root directory is damaged";
  }
  return {};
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
  if (!IsDriveLetter(letter)) return {};
  const Drive& drive = DriveOf(letter);
  if (drive.state != DriveState::kNotReady) return {};
  std::string reason;
  if (drive.mounted) {
    reason = configuration.path + " line " +
             std::to_string(drive.mounted->line) + " mounts " +
             drive.mounted->written;
  } else {
    reason = std::string("DOSDRIVE_") +
             static_cast<char>(UpCase(static_cast<uint8_t>(letter))) +
             " names " + drive.mapping;
  }
  const Mapped& found = MappedAt(drive.mapping);
  if (found.storage != nullptr) reason += ImageReason(found.storage->problem);
  return reason;
}

std::string DriveNotMappedReason(char letter) {
  if (!IsDriveLetter(letter)) return {};
  const Drive& drive = DriveOf(letter);
  if (drive.state != DriveState::kUnmapped) return {};
  const auto upper = static_cast<char>(UpCase(static_cast<uint8_t>(letter)));
  auto it = configuration.failed.find(upper);
  if (it == configuration.failed.end()) return {};
  const FailedMount& failed = it->second;
  std::string reason = configuration.path + " line " +
                       std::to_string(failed.line) + " mounts " +
                       failed.written;
  switch (failed.why) {
    case FailedMount::Why::kNotThere:
      return reason + ", which is not there";
    case FailedMount::Why::kNoDirectory:
      return reason + ", which is no directory";
    case FailedMount::Why::kNoCdImage:
      return reason + ", which is no CD image";
    case FailedMount::Why::kRefused:
      break;
  }
  return reason + ", which DOSBox does not mount";
}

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

std::string DriveConfigurationProblem() { return ReadConfiguration().problem; }

bool DriveConfigurationUnread(std::string* file, std::string* meaning) {
  const Configuration& read = ReadConfiguration();
  if (read.meaning.empty()) return false;
  *file = read.path;
  *meaning = read.meaning;
  return true;
}

Volume& HostRootVolume() {
  static auto* root = new HostVolume("/");
  return *root;
}

Volume& CurrentDirectoryVolume() {
  static auto* current = new HostVolume(".");
  return *current;
}

void ForgetVolumeDirectories() {
  for (auto& [identity, storage] : storages) {
    if (storage.volume != nullptr) storage.volume->ForgetDirectories();
  }
  HostRootVolume().ForgetDirectories();
  CurrentDirectoryVolume().ForgetDirectories();
}

void ForgetDrives() {
  for (Drive& drive : drives) drive = Drive{};
  mapped.clear();
  storages.clear();
  configuration = Configuration{};
}

}  // namespace dosrt
