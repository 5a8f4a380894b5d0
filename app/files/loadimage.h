// The one road by which image files enter the program: LoadImageFile loads into a new
// window, the current document or a caller's document, reports failures, and leaves a
// loaded document clean and described by its file.
#pragma once

#include <QString>
#include <cstdint>

class Program;
class UDBuffer;

enum LoadImageResult : int {
  kImageLoaded = 0,
  kImageLoadedPartly = 1,        // the file is damaged after part of the image was read
  kImageFormatNotSupported = 2,  // no format recognises the file
  kImageReadError = 3,           // damaged or ended early, or another failure after pixels existed
  kImageNotOpened = 4,           // among others, a file that cannot be opened
  kImageOutOfMemory = 5,         // the image is larger than memory or the library's limits allow
  kImageLoadStopped = 6,         // the progress display asked to stop
};

// The window-facing steps of a load. The image windows install their implementation;
// this base class stands for a program without windows (a new window cannot be made,
// the other steps do nothing).
class LoadImageView {
 public:
  virtual ~LoadImageView() = default;
  // A new current image window named `name`; its document, or null when none can be made.
  virtual UDBuffer* NewWindow(const QString& name);
  virtual int WindowCount() const;
  // Closes the current window once the event being handled is finished.
  virtual void ReleaseCurrentWindow() {}
  // The number the next untitled image would get.
  virtual int UntitledCounter() const;
  // Shows the current document in its window after its image was replaced.
  virtual void ShowCurrent() {}
  // Sizes the current window to its image.
  virtual void FitCurrent() {}
  virtual void RefreshCaption() {}
  // The drawing and background swatches take the colours of a load (0x00RRGGBB).
  virtual void SetSwatches(uint32_t /*drawing*/, uint32_t /*background*/) {}
  // The recent-files list and the open dialog's recent folders take an entry.
  virtual void AddRecent(const QString& /*entry*/) {}
};
namespace op {
// The image windows' view of the loading road; not provided: the base class.
struct ImageLoadView {
  using Signature = LoadImageView*();
};
}  // namespace op

// The recent-files entry of image imageNumber of a file: the full name as it is,
// followed by ": " and the number when it is not 0.
QString RecentFileEntry(const QString& fullName, int imageNumber);
struct RecentFileTarget {
  QString fileName;
  int imageNumber = 0;
};
// The file and image number of a recent-files entry: the text before the last ": " and
// the decimal number after it; an entry without that ending is a file name and image 0.
RecentFileTarget ParseRecentFileEntry(const QString& entry);
// The file an entry names on this disk: as parsed, unless that file does not exist or the
// whole entry is itself an existing file (a name that ends in ": n"), then the whole entry
// and image 0.
RecentFileTarget ExistingRecentFileTarget(const QString& entry);

// With AutoLoadPalette, the palette a 3- to 8-bit image brought (doc.palette) becomes the
// palette bar's; a grey image's becomes the grey ramp of its depth, black to white.
void ShowLoadedPalette(Program& program, UDBuffer& doc);

// The open dialog's preload (the program's PreloadImage, PreloadValid set) stands in for
// the file when it holds the same image of the same file (canonical path) and the file's
// size and modification time are still those it was read with; otherwise it is discarded.
// Loads image imageNumber of fileName into target (null: a new image window; it then is
// the current document) and returns a LoadImageResult. The file is read into a scratch
// image first, so a failed load leaves an existing document as it was.
// Not quiet: failures are reported; for a partly read image the user may keep it, which
// still returns 1 or 3. A new window that got no image is closed again, or, when it is
// the only window, becomes a blank untitled image. A loaded document gets the file's name
// and save parameters, is clean and loses its undo history; a kept partial image is
// marked changed, so that it never silently replaces the complete file.
// Quiet: no messages, no recent-files entry, the undo history stays; a partly read image
// is kept, any other failure leaves the target as it was.
LoadImageResult LoadImageFile(Program& program, UDBuffer* target, const QString& fileName,
                              int imageNumber, bool quiet);
