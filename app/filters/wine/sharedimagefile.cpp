// The private shared image file.
#include "filters/wine/sharedimagefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "filters/bridgeprotocol.h"

std::unique_ptr<SharedImageFile> SharedImageFile::Create(const std::string& base, int32_t width,
                                                         int32_t height) {
  const uint64_t bytes = BridgeSharedFileBytes(width, height);
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  // The object exists before anything is created, and each resource is recorded in it as it is
  // made, so an early return lets the destructor remove what there is so far.
  std::unique_ptr<SharedImageFile> file(new SharedImageFile);
  std::string folder = base + "/qob-8bf-XXXXXX";
  // The call writes the chosen name over the X's in folder itself.
  if (!mkdtemp(folder.data())) return nullptr;  // mkdtemp makes it 0700
  file->folder_ = folder;
  file->path_ = folder + "/image";
  const int fd = open(file->path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // Reserving the space now turns a full disk into a clean failure here rather than a
  // fault on first touch of the mapping.
  void* map = MAP_FAILED;
  if (posix_fallocate(fd, 0, off_t(bytes)) == 0)
    map = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  file->fd_ = fd;
  if (map == MAP_FAILED) return nullptr;
  file->pixels_ = static_cast<uint32_t*>(map);
  file->bytes_ = size_t(bytes);
  file->width_ = width;
  file->height_ = height;
  return file;
}

SharedImageFile::~SharedImageFile() {
  if (pixels_) munmap(pixels_, bytes_);
  if (fd_ >= 0) close(fd_);
  // rmdir removes only an empty folder, so the file has to go first.
  if (!path_.empty()) unlink(path_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
}

bool SharedImageFile::Intact() const {
  // Asked through the descriptor, not the path, so it measures the mapped file itself even if the
  // name now leads elsewhere.
  struct stat st {};
  return fstat(fd_, &st) == 0 && uint64_t(st.st_size) >= bytes_;
}

std::string SharedImageBase() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    struct stat st {};
    // 077 covers the group and other bits: 0700 passes, 0750 does not. An unset, relative or
    // unsuitable value falls through to the temporary folder.
    if (runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == getuid() && (st.st_mode & 077) == 0 && access(runtime, W_OK) == 0)
      return runtime;
  }
  return std::filesystem::temp_directory_path().string();
}
