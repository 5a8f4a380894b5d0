// Image files as streams: a buffered reader that accepts only regular files, and a
// writer that builds the new file beside the target and replaces it only on success.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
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

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CreateError(const std::string& fileName) {
  return "Cannot create file \"" + fileName + "\". ";
}

// The file a save replaces: the path itself, or where its symbolic links lead. As under
// the kernel's protected-symlinks rule, a link in a sticky folder that everybody may
// write to (such as /tmp) is followed only when it belongs to the user or to the
// folder's owner: anybody can plant a link there, and the rename would replace the file
// it names.
std::string FileBehindLinks(const std::string& path, const std::string& error) {
  constexpr int kMaxLinks = 40;  // the kernel's limit
  std::string current = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
    const std::string folder = FolderOf(current);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) throw EFCreateError(error + SystemError());
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) {
      errno = EACCES;
      throw EFCreateError(error + SystemError());
    }
    char to[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), to, sizeof to);
    if (n < 0 || n == static_cast<ssize_t>(sizeof to)) throw EFCreateError(error + SystemError());
    const std::string next(to, static_cast<size_t>(n));
    current = !next.empty() && next.front() == '/' ? next : folder + "/" + next;
  }
  errno = ELOOP;
  throw EFCreateError(error + SystemError());
}

// Whether name is one of the temporaries a save of `base` makes: "." base "." and six
// letters or digits.
bool IsTemporaryOf(const std::string& name, const std::string& base) {
  const size_t head = base.size() + 2;
  if (name.size() != head + 6 || name[0] != '.' || name.compare(1, base.size(), base) != 0 ||
      name[head - 1] != '.')
    return false;
  return std::all_of(name.begin() + static_cast<ptrdiff_t>(head), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes what saves of `base` killed before they finished left in the folder: our
// temporaries of the user's own that no live save holds locked.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, base)) continue;
    const int fd =
        ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Gives the unnamed file fd a temporary name "." base "." six letters in the folder and
// returns that path.
std::string LinkUnnamed(int fd, const std::string& folder, const std::string& base,
                        const std::string& error) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
      throw EWriteError(error + SystemError());
    std::string name = folder + "/." + base + ".";
    for (uint8_t r : random) name += kLetters[r % (sizeof kLetters - 1)];
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
      return name;
    if (errno != EEXIST) throw EWriteError(error + SystemError());
  }
  throw EWriteError(error + SystemError());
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
    : fileName_(fileName), target_(FileBehindLinks(fileName, CreateError(fileName))) {
  const std::string createError = CreateError(fileName);
  struct stat st {};
  mode_t mode = 0;
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw EFCreateError(createError + "Not a regular file");
    if (::access(target_.c_str(), W_OK) != 0) throw EFCreateError(createError + SystemError());
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::string folder = FolderOf(target_);
  const std::string prefix = folder + "/." + BaseName(target_) + ".";
  RemoveStaleTemporaries(folder, BaseName(target_));
  // A file without a name vanishes with the process that writes it; it is given a
  // name only on success. Where the file system cannot do that, a named temporary is
  // locked while in use, so that a later save can tell a killed save's leftover from it.
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ < 0) {
    std::string temp = prefix + "XXXXXX";
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) throw EFCreateError(createError + SystemError());
    tempName_ = temp;
  }
  ::flock(fd_, LOCK_EX | LOCK_NB);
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
  if (tempName_.empty()) tempName_ = LinkUnnamed(fd_, FolderOf(target_), BaseName(target_), error);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw EWriteError(error + SystemError());
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) throw EWriteError(error + SystemError());
  tempName_.clear();
}

}  // namespace rasterkit
