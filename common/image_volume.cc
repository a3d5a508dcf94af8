#include "common/image_volume.h"

#include <sys/stat.h>

#include <vector>

#include "common/disc_image.h"

namespace dosrt {
namespace {

class ImageVolume : public Volume {
 public:
  ImageVolume(std::unique_ptr<DiscImage> image, const struct stat& st)
      : image_(std::move(image)),
        device_(static_cast<uint64_t>(st.st_dev)),
        inode_(static_cast<uint64_t>(st.st_ino)) {}

  IoStatus Root(Directory* root) override {
    *root = Directory{{device_, inode_, 1}, "", 0, 0};
    return {};
  }
  IoStatus Child(const Directory& parent, const VolumeEntry& entry,
                 Directory* child) override {
    std::string path = Join(parent.path, entry.name);
    const DiscEntry* found = image_->Find(parent.path, entry.name);
    if (found == nullptr || !found->is_directory) return {kPathNotFound};
    *child = Directory{{device_, inode_, found->extent + 1ULL}, path,
                       found->extent, found->size};
    return {};
  }
  IoStatus List(const Directory& dir,
                std::vector<VolumeEntry>* entries) override {
    const auto* listing = image_->Directory(dir.path);
    if (listing == nullptr) return {kPathNotFound};
    entries->clear();
    for (const DiscEntry& e : *listing) {
      entries->emplace_back(e.name,
                            e.is_directory ? VolumeEntry::Kind::kDirectory
                                           : VolumeEntry::Kind::kFile,
                            e.size, e.extent);
      entries->back().key = {device_, inode_, e.extent + 1ULL};
    }
    return {};
  }
  IoStatus Stat(const Directory& dir, VolumeEntry* entry) override {
    const DiscEntry* e = image_->Find(dir.path, entry->name);
    if (e == nullptr) return {kFileNotFound};
    entry->kind = e->is_directory ? VolumeEntry::Kind::kDirectory
                                  : VolumeEntry::Kind::kFile;
    entry->size = e->size;
    entry->locator = e->extent;
    entry->key = {device_, inode_, e->extent + 1ULL};
    return {};
  }
  IoStatus Open(const Directory& dir, const VolumeEntry& entry,
                bool for_writing, VolumeFile* file) override {
    const DiscEntry* e = image_->Find(dir.path, entry.name);
    if (e == nullptr) return {kFileNotFound};
    if (e->is_directory) return {kAccessDenied};
    if (for_writing) return {kWriteProtected};
    size_t slot = 0;
    while (slot < open_.size() && open_[slot].used) ++slot;
    if (slot == open_.size()) open_.emplace_back();
    open_[slot] = {true, e->extent, e->size};
    file->handle = static_cast<int64_t>(slot);
    file->size = e->size;
    return {};
  }
  IoStatus ReadAt(const VolumeFile& file, int64_t offset, void* buffer,
                  size_t count, size_t* got) override {
    const OpenFile& f = open_[static_cast<size_t>(file.handle)];
    return image_->Read(f.extent, f.size, offset, buffer, count, got);
  }
  IoStatus Size(const VolumeFile& file, int64_t* size) override {
    *size = open_[static_cast<size_t>(file.handle)].size;
    return {};
  }
  IoStatus Close(VolumeFile* file) override {
    if (!file->is_open()) return {};
    open_[static_cast<size_t>(file->handle)].used = false;
    file->handle = -1;
    return {};
  }

 private:
  struct OpenFile {
    bool used = false;
    uint32_t extent = 0;
    int64_t size = 0;
  };
  static std::string Join(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
  }
  std::unique_ptr<DiscImage> image_;
  uint64_t device_, inode_;
  std::vector<OpenFile> open_;
};

}  // namespace

IoStatus OpenImageVolume(const std::string& host_path,
                         std::unique_ptr<Volume>* volume) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return {kDriveNotReady};
  }
  std::unique_ptr<DiscImage> image;
  IoStatus status = DiscImage::Open(host_path, &image);
  if (!status.ok()) return status;
  *volume = std::make_unique<ImageVolume>(std::move(image), st);
  return {};
}

}  // namespace dosrt
