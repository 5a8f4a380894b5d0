// Undo files on disk: the private folder of this run inside the undo folder, file names
// taken exclusively, and the file layout (a 296-byte header, then the stored pixel rows).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "rasterkit/geometry.h"

namespace rasterkit {
class Buffer;
}
struct Settings;
class UDBuffer;

inline constexpr int64_t kUndoHeaderSize = 296;
inline constexpr int kUndoNameLimit = 20;  // characters of a name after its folder

// The private folders one program keeps its undo files in, inside the undo folder its
// settings name. The folders it made are removed when it goes, those that are empty.
class UndoFolders {
 public:
  explicit UndoFolders(const Settings& settings) : settings_(settings) {}
  ~UndoFolders();
  UndoFolders(const UndoFolders&) = delete;
  UndoFolders& operator=(const UndoFolders&) = delete;

  // The folder the undo files go in: made inside UndoDir on first use (and anew after
  // UndoDir changed), enterable by the user alone. Ends with '/'; empty when it cannot be
  // made.
  QString Current();
  // Removes the folders made before that no longer hold files, except the current one.
  void RemoveStale();
  // A new empty undo file in Current() named "WQ" and the tick count; empty on failure.
  QString MakeFileName();
  // KB free on the drive of the undo folder; -1 when that cannot be read.
  int64_t FreeKB() const;

 private:
  const Settings& settings_;
  QString undoDir_, current_;  // the current folder belongs to the UndoDir it was made in
  QStringList made_;
};

// Takes a new file in folder: base when no such file exists, else base altered by
// capital letters until the name is free. The file is created empty, readable by the user
// alone, and never through a link. Returns its path; empty when no file could be made.
QString CreateUniqueFile(const QString& folder, QString base);
// Writes rect (in source's coordinates, inside source) of source into fileName, which
// UndoFolders::MakeFileName created. A failed write removes the file and returns false.
bool WriteUndoFile(const UDBuffer& source, const QString& fileName, rasterkit::Rect rect);

enum class UndoReadResult { Restored, NotRead, NoMemory };
// Puts a file's pixels back into image: wholeImage reallocates image at the stored size
// (NoMemory leaves image without pixels); otherwise the stored rows go to image at `at`,
// clipped to image. NotRead (file missing, damaged or short) leaves image unchanged.
UndoReadResult ReadUndoFile(const QString& fileName, rasterkit::Buffer& image, bool wholeImage,
                            rasterkit::Pair<int> at);

// Writes into newName, which UndoFolders::MakeFileName created, the part keep of oldName's rows
// (keep in the stored rectangle's own coordinates, inside it). On failure newName is
// removed and oldName stays as it was.
bool CropUndoFile(const QString& oldName, const QString& newName, rasterkit::Rect keep);
