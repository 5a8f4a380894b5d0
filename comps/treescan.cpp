/*
 * Walks a folder depth first and hands each find to the caller's callbacks. ScanTree normalises
 * the start folder and holds the busy flag, while ScanDirectory reads, sorts and reports one
 * folder and calls itself for the subfolders. Callbacks receive only the scanner, so fileFound_
 * and fileSize_ are set before each one and hold until the next.
 */
#include "comps/treescan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <vector>

namespace {

// Recurses only at a star, trying each place where the rest of the mask could resume. For "a*c" on
// "abc", resuming at 1 fails ('c' against 'b') and resuming at 2 matches.
bool MatchFrom(const QString& mask, qsizetype m, const QString& name, qsizetype n) {
  while (m < mask.size()) {
    const QChar c = mask[m];
    if (c == QLatin1Char('*')) {
      while (m < mask.size() && mask[m] == QLatin1Char('*')) ++m;
      if (m == mask.size()) return true;
      for (qsizetype k = n; k <= name.size(); ++k)
        if (MatchFrom(mask, m, name, k)) return true;
      return false;
    }
    // A '?' needs a character too, and this check keeps name[n] in range.
    if (n == name.size()) return false;
    if (c != QLatin1Char('?') && c.toCaseFolded() != name[n].toCaseFolded()) return false;
    ++m;
    ++n;
  }
  return n == name.size();
}

struct FileEntry {
  QString name;
  int64_t size;
};

// A thin owner of an open directory stream.
class DirStream {
 public:
  explicit DirStream(const QByteArray& path) : dir_(opendir(path.constData())) {}
  ~DirStream() {
    if (dir_) closedir(dir_);
  }
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  // A folder that cannot be opened reads as empty, so ScanDirectory still reports it as found and
  // done.
  dirent* Next() { return dir_ ? readdir(dir_) : nullptr; }

 private:
  DIR* dir_;
};

}  // namespace

bool MaskMatches(const QString& mask, const QString& name) {
  if (mask.isEmpty()) return false;
  // "*.*" fails here on "README" and matches below as "README.".
  if (MatchFrom(mask, 0, name, 0)) return true;
  // Wildcard masks treat a name without a dot as ending in one.
  return mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
         MatchFrom(mask, 0, name + QLatin1Char('.'), 0);
}

bool ScanOrderLess(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  // The exact comparison breaks ties because std::sort is not stable and could leave "a" and "A"
  // in either order.
  return folded != 0 ? folded < 0 : a < b;
}

TTreeScanner::TTreeScanner(QObject* owner) : QObject(owner) {}

bool TTreeScanner::ScanTree() {
  if (searchInProgress_) return false;
  // The destructor also runs when a handler throws, so the scanner can be used again and the next
  // scan starts with no folders marked as entered.
  struct InProgress {
    TTreeScanner& scanner;
    explicit InProgress(TTreeScanner& s) : scanner(s) { scanner.searchInProgress_ = true; }
    ~InProgress() {
      scanner.searchInProgress_ = false;
      scanner.entered_.clear();
    }
  } inProgress(*this);
  fileFound_.clear();
  fileSize_ = 0;
  QString dir = InitialDirectory.isEmpty() ? QDir::currentPath() : InitialDirectory;
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  if (dir != QLatin1String("/")) dir += QLatin1Char('/');
  InitialDirectory = dir;
  // Passes the local copy, since a handler may assign InitialDirectory while ScanDirectory still
  // holds its reference.
  ScanDirectory(dir);
  return true;
}

void TTreeScanner::ScanDirectory(const QString& dir) {
  if (EnableMessages) QCoreApplication::processEvents();
  const QByteArray encodedDir = QFile::encodeName(dir);
  struct stat info {};
  // Marked before descending, so that a link below pointing back here is recognised.
  if (::stat(encodedDir.constData(), &info) == 0) entered_.insert({info.st_dev, info.st_ino});
  fileSize_ = 0;
  fileFound_ = dir;
  if (OnDirectoryFound) OnDirectoryFound(*this);

  std::vector<QString> folders;
  std::vector<FileEntry> files;
  DirStream stream(encodedDir);
  while (const dirent* entry = stream.Next()) {
    // stat gets these raw bytes, so a name that does not survive decoding is still examined.
    const QByteArray raw(entry->d_name);
    if (raw == "." || raw == "..") continue;
    // Links are followed to what they name; FIFOs, devices and sockets are not files.
    if (::stat((encodedDir + raw).constData(), &info) != 0) continue;
    const QString name = QFile::decodeName(raw);
    if (S_ISDIR(info.st_mode)) {
      folders.push_back(name);
    } else if (S_ISREG(info.st_mode) && MaskMatches(FileMask, name)) {
      files.push_back({name, static_cast<int64_t>(info.st_size)});
    }
  }
  std::sort(folders.begin(), folders.end(), ScanOrderLess);
  std::sort(files.begin(), files.end(),
            [](const FileEntry& a, const FileEntry& b) { return ScanOrderLess(a.name, b.name); });

  for (const FileEntry& file : files) {
    fileFound_ = dir + file.name;
    fileSize_ = file.size;
    if (OnFileFound) OnFileFound(*this);
  }
  // Otherwise the last file's size would show with the subfolders reported below.
  fileSize_ = 0;
  for (const QString& folder : folders) {
    const QString path = dir + folder + QLatin1Char('/');
    if (Recursive) {
      // Entered already: an ancestor, or reached earlier through a link.
      if (::stat(QFile::encodeName(path).constData(), &info) == 0 &&
          entered_.count({info.st_dev, info.st_ino}))
        continue;
      ScanDirectory(path);
    } else {
      // The subfolder is not entered, so no OnDirectoryDone follows for it.
      fileFound_ = path;
      if (OnDirectoryFound) OnDirectoryFound(*this);
    }
  }
  if (OnDirectoryDone) OnDirectoryDone(*this);
}
