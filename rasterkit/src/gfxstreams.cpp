// Image files as streams: a buffered reader that accepts only regular files, and a
// writer that builds the new file beside the target and replaces it only on success.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {

constexpr int64_t kFileBufferSize = 64 * 1024;

std::string SystemError() { return std::strerror(errno); }

int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Begin     ? 0
                       : origin == SeekOrigin::Current ? position
                                                       : size;
  if (offset < -base) throw EReadError("Seek before the start of the file");
  return base + offset;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

GFXFile::TInputStream::TInputStream(const std::string& fileName) : fileName_(fileName) {
  // Non-blocking so that a FIFO cannot hang the open; only regular files are read.
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemError());
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw EFOpenError("Cannot open file \"" + fileName + "\". Not a regular file");
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  size_ = st.st_size;
  buf_.reset(new uint8_t[kFileBufferSize]);
}

GFXFile::TInputStream::~TInputStream() { ::close(fd_); }

int64_t GFXFile::TInputStream::Read(void* dest, int64_t n) {
  auto* d = static_cast<uint8_t*>(dest);
  int64_t done = 0;
  while (n > 0) {
    if (position_ >= bufStart_ && position_ < bufStart_ + bufFilled_) {
      const int64_t take = std::min(n, bufStart_ + bufFilled_ - position_);
      std::memcpy(d, buf_.get() + (position_ - bufStart_), static_cast<size_t>(take));
      d += take;
      n -= take;
      done += take;
      position_ += take;
      continue;
    }
    if (n >= kFileBufferSize) {  // large reads bypass the buffer
      const ssize_t got =
          ::pread(fd_, d, static_cast<size_t>(std::min<int64_t>(n, INT_MAX)), position_);
      if (got < 0) throw EReadError("Read error in \"" + fileName_ + "\". " + SystemError());
      if (got == 0) break;
      d += got;
      n -= got;
      done += got;
      position_ += got;
      continue;
    }
    const ssize_t got = ::pread(fd_, buf_.get(), kFileBufferSize, position_);
    if (got < 0) throw EReadError("Read error in \"" + fileName_ + "\". " + SystemError());
    bufStart_ = position_;
    bufFilled_ = got;
    if (got == 0) break;
  }
  return done;
}

int64_t GFXFile::TInputStream::Write(const void*, int64_t) { return 0; }

int64_t GFXFile::TInputStream::Seek(int64_t offset, SeekOrigin origin) {
  position_ = SeekTarget(position_, size_, offset, origin);
  return position_;
}

GFXFile::TOutputStream::TOutputStream(const std::string& fileName)
    : fileName_(fileName), target_(fileName) {
  const std::string createError = "Cannot create file \"" + fileName + "\". ";
  struct stat st {};
  mode_t mode = 0;
  if (::lstat(fileName.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {  // replace the file the link points to, keep the link
      if (char* real = ::realpath(fileName.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
      }
      if (::stat(target_.c_str(), &st) != 0) st.st_mode = S_IFREG | 0666;
    }
    if (!S_ISREG(st.st_mode)) throw EFCreateError(createError + "Not a regular file");
    if (::access(target_.c_str(), W_OK) != 0) throw EFCreateError(createError + SystemError());
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const size_t slash = target_.rfind('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string temp = FolderOf(target_) + "/." + base + ".XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) throw EFCreateError(createError + SystemError());
  tempName_ = temp;
  ::fchmod(fd_, mode);
  buf_.reset(new uint8_t[kFileBufferSize]);
}

GFXFile::TOutputStream::~TOutputStream() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
}

int64_t GFXFile::TOutputStream::Read(void*, int64_t) { return 0; }

void GFXFile::TOutputStream::Flush() {
  int64_t done = 0;
  while (done < bufUsed_) {
    const ssize_t put =
        ::pwrite(fd_, buf_.get() + done, static_cast<size_t>(bufUsed_ - done), bufStart_ + done);
    if (put <= 0) throw EWriteError("Write error in \"" + fileName_ + "\". " + SystemError());
    done += put;
  }
  bufUsed_ = 0;
}

int64_t GFXFile::TOutputStream::Write(const void* src, int64_t n) {
  if (n <= 0) return 0;
  const bool continues = position_ == bufStart_ + bufUsed_;
  if (!continues || bufUsed_ + n > kFileBufferSize) {
    Flush();
    bufStart_ = position_;
  }
  if (n >= kFileBufferSize) {  // large writes bypass the buffer
    int64_t done = 0;
    const auto* s = static_cast<const uint8_t*>(src);
    while (done < n) {
      const ssize_t put =
          ::pwrite(fd_, s + done, static_cast<size_t>(std::min<int64_t>(n - done, INT_MAX)),
                   position_ + done);
      if (put <= 0) throw EWriteError("Write error in \"" + fileName_ + "\". " + SystemError());
      done += put;
    }
    bufStart_ = position_ + n;
  } else {
    std::memcpy(buf_.get() + bufUsed_, src, static_cast<size_t>(n));
    bufUsed_ += n;
  }
  position_ += n;
  size_ = std::max(size_, position_);
  return n;
}

int64_t GFXFile::TOutputStream::Seek(int64_t offset, SeekOrigin origin) {
  position_ = SeekTarget(position_, size_, offset, origin);
  return position_;
}

int64_t GFXFile::TOutputStream::Size() { return size_; }

void GFXFile::TOutputStream::Commit() {
  Flush();
  const std::string error = "Write error in \"" + fileName_ + "\". ";
  if (::fsync(fd_) != 0) throw EWriteError(error + SystemError());
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw EWriteError(error + SystemError());
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) throw EWriteError(error + SystemError());
  tempName_.clear();
}

}  // namespace rasterkit
