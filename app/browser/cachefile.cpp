#include "browser/cachefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

QString CacheFilePath(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty()) return {};
  const QByteArray hash =
      QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex();
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/qob/browser/") + QString::fromLatin1(hash) + QStringLiteral(".wq");
}

bool CacheFile::Open(const QString& path) {
  Close();
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path())) return false;
  const std::string name = QFile::encodeName(path).toStdString();
  // Another program may remove the file between our open and our lock: then the lock
  // holds a file nobody finds any more, and the name is opened again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat opened {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    if (::fstat(fd, &opened) == 0 && ::stat(name.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = name;
      return true;
    }
    ::close(fd);
  }
  return false;
}

void CacheFile::Remove() {
  if (fd_ >= 0) ::unlink(path_.c_str());
  Close();
}

void CacheFile::Close() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  fd_ = -1;
  path_.clear();
}

bool CacheFile::ReadAt(int64_t offset, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::pread(fd_, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, offset += n, size -= static_cast<size_t>(n);
  }
  return true;
}

bool CacheFile::WriteAt(int64_t offset, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, offset += n, size -= static_cast<size_t>(n);
  }
  return true;
}

bool CacheFile::Truncate(int64_t size) { return fd_ >= 0 && ::ftruncate(fd_, size) == 0; }
