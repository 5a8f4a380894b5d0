// The file through which the program and the Windows filter bridge share an image: the
// image followed by room for the filter's copy, in a folder of its own that only the
// user can enter, mapped into the program's memory. Both go when the object ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SharedImageFile {
 public:
  // The file for an image of this size inside base (which must exist): a new folder
  // (0700) holding the file (0600) with its space reserved; nothing when that fails.
  static std::unique_ptr<SharedImageFile> Create(const std::string& base, int32_t width,
                                                 int32_t height);
  ~SharedImageFile();
  SharedImageFile(const SharedImageFile&) = delete;
  SharedImageFile& operator=(const SharedImageFile&) = delete;

  const std::string& Path() const { return path_; }
  uint32_t* Image() const { return pixels_; }
  uint32_t* Copy() const { return pixels_ + size_t(width_) * size_t(height_); }
  // The file still holds every byte of the mapping. Another process may have cut it
  // short, and touching a mapped page past its end would kill the program: ask this
  // before reading what the other side wrote, once it can no longer change the file.
  bool Intact() const;

 private:
  SharedImageFile() = default;

  std::string folder_, path_;
  uint32_t* pixels_ = nullptr;
  size_t bytes_ = 0;
  int fd_ = -1;
  int32_t width_ = 0, height_ = 0;
};

// Where shared image files go: the user's runtime folder when it is a folder of the user's
// own that only the user can enter, otherwise the temporary folder.
std::string SharedImageBase();
