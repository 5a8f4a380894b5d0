// TTreeScanner: walks one folder (optionally its whole subtree) and reports the folder,
// its files that match a mask in sorted order, then each subfolder, through events.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

// True when name matches a file mask of '*' and '?' wildcards, compared without regard
// to case. A mask ending in ".*" also matches names without a dot ("*.*" matches every
// name); an empty mask matches nothing.
bool MaskMatches(const QString& mask, const QString& name);

// Order of the reported names: without regard to case first, so that "A.zdl" comes
// before "b.zdl"; names that differ only in case are both kept, in code-point order.
bool ScanOrderLess(const QString& a, const QString& b);

class TTreeScanner : public QObject {
 public:
  using Event = std::function<void(TTreeScanner& sender)>;

  explicit TTreeScanner(QObject* owner = nullptr);

  Event OnFileFound;         // each matching regular file
  Event OnDirectoryFound;    // each folder reached (or, not recursive, each subfolder seen)
  Event OnDirectoryDone;     // a folder and everything below it is finished
  QString InitialDirectory;  // empty: the current folder; normalised by ScanTree
  QString FileMask;
  bool Recursive = true;
  bool EnableMessages = false;  // process pending application events before each folder

  // Full path of what is being reported; a folder's ends with exactly one "/".
  const QString& FileFound() const { return fileFound_; }
  int64_t FileSize() const { return fileSize_; }  // 0 while a folder is reported
  bool SearchInProgress() const { return searchInProgress_; }

  // Scans InitialDirectory. Refused (false) while a scan of this scanner is running, for
  // an event handler may start one. An exception from a handler ends the scan and
  // reaches the caller.
  bool ScanTree();

 private:
  void ScanDirectory(const QString& dir);

  QString fileFound_;
  int64_t fileSize_ = 0;
  bool searchInProgress_ = false;
  // Device and inode of every folder entered in this scan: a folder reached again through
  // a symbolic link is not entered a second time, so links cannot make the scan loop.
  std::set<std::pair<uint64_t, uint64_t>> entered_;
};
