#include "files/backupfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "files/formatfilter.h"
#include "shell/settings.h"

namespace {

// Copies the file byte by byte into a backup that must not exist yet.
bool CopyToNewFile(const QByteArray& from, const QByteArray& to) {
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  const int out =
      ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = ::write(out, block + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0)
        ok = false;
      else
        done += put;
    }
    if (!ok) break;
  }
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) ::unlink(to.constData());
  return ok;
}

}  // namespace

QString BackupFileName(const QString& fileName) {
  const QString extension = FileExtension(fileName);
  const QString base = fileName.left(fileName.size() - extension.size());
  return base + QStringLiteral("._") + extension.mid(1, 2);
}

bool MakeBackupFile(const Settings& settings, const QString& fileName) {
  if (!settings.BackupFiles) return false;
  const QByteArray file = QFile::encodeName(fileName);
  const QByteArray backup = QFile::encodeName(BackupFileName(fileName));
  struct stat st {};
  if (::stat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A link never replaces an existing name; the save then writes a new file under the
  // old name and the backup keeps the old contents. Through a symbolic link the backup
  // names the file it points to.
  if (::linkat(AT_FDCWD, file.constData(), AT_FDCWD, backup.constData(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno == EEXIST) return false;
  return CopyToNewFile(file, backup);
}

void DropBackupFile(const QString& fileName) { QFile::remove(BackupFileName(fileName)); }
