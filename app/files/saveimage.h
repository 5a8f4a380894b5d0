// The one road by which images leave the program as files: SaveImageFile writes a
// document with a backup of the old file and reports failures; WriteImageFile is the
// same without messages or document upkeep, for callers that save scratch images.
#pragma once

#include <QString>

class Program;
class UDBuffer;
namespace rasterkit {
class Buffer;
class GFXFile;
struct GFXSaveParams;
}  // namespace rasterkit

enum SaveImageResult : int {
  kImageSaved = 0,
  kImageFormatError = 1,  // the format cannot write these parameters or this image
  kImageSaveStopped = 2,  // the progress display asked to stop
  kImageWriteError = 3,   // the file could not be created or written
};

// The window-facing steps of a save; this base class does nothing.
class SaveImageView {
 public:
  virtual ~SaveImageView() = default;
  // The recent-files list and the save dialog's recent folders take a saved file.
  virtual void AddRecent(const QString& /*fileName*/) {}
  virtual void ShowStatusText(const QString& /*text*/) {}
};
namespace op {
// The image windows' view of the saving road; not provided: the base class.
struct ImageSaveView {
  using Signature = SaveImageView*();
};
}  // namespace op

// The format a save uses and the file it writes: the parameters' format or the one that
// owns the name's extension; without either the library's first format, whose first
// extension is then appended. A named format's extension is appended to a name without
// one. format is null when the library has no formats.
struct SaveTarget {
  rasterkit::GFXFile* format = nullptr;
  QString fileName;
};
SaveTarget ResolveSaveTarget(const QString& fileName, const rasterkit::GFXSaveParams* params);

struct SaveOutcome {
  int result = kImageSaved;
  QString messageKey;  // what to tell the user; empty for success and a stop
  QString fileName;    // the file written (or that would have been)
};

// Writes image to fileName without touching any other file, unless backup is set: then
// MakeBackupFile runs first, and its backup is removed again when nothing was saved.
// Empty images and images larger than the format's header can describe are refused
// before any file is touched. The image's pixels are written without the transparency
// and scratch flags (bits 24 and 25) and are left as they are. The old file is replaced
// only by a completely written new one.
SaveOutcome WriteImageFile(Program& program, const QString& fileName, rasterkit::Buffer& image,
                           const rasterkit::GFXSaveParams* params, bool backup);

// Saves a document. Not quiet: a backup of the old file (setting BackupFiles), a message
// for each failure, the status text "OpCanceled" for a stop, and on success the
// document takes the written file's full name and is clean, saved, no blank start and
// image 0 of its file. Quiet: only the file is written.
int SaveImageFile(Program& program, const QString& fileName, UDBuffer& document,
                  const rasterkit::GFXSaveParams* params, bool quiet);
