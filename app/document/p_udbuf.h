// The image document: a pixel buffer with everything the editor keeps about one open
// image (origin, changes, save options, palette, selection, undo history), the
// program's working documents, and thumbnail scaling.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "document/chaincode.h"
#include "rasterkit/buffer.h"
#include "rasterkit/gfxfiles.h"

class Program;
class UndoHistory;

// Destroys a document's undo history with the function of the unit that created it: the
// document owns the history without knowing what is inside.
struct UndoHistoryDeleter {
  void (*destroy)(UndoHistory*) = nullptr;
  void operator()(UndoHistory* history) const {
    if (destroy != nullptr) destroy(history);
  }
};

// 256 palette entries R, G, B.
using Palette768 = std::array<uint8_t, 768>;

// Flags in the top byte of a document's pixel words.
inline constexpr uint32_t kSelectedFlag = 0x04000000;
inline constexpr uint32_t kScratchFlag = 0x02000000;  // the outline tracer's own mark
inline constexpr uint32_t kTransparentFlag = 0x01000000;

// The empty selection rectangle.
inline constexpr int32_t kNoSelectionLow = 0x10000;  // left and top
inline constexpr int32_t kNoSelectionHigh = -1;      // right and bottom

class UDBuffer : public rasterkit::Buffer {
 public:
  UDBuffer();
  // Releases the palette, the undo history, the outlines, the file name and the pixels.
  ~UDBuffer();
  UDBuffer(const UDBuffer&) = delete;
  UDBuffer& operator=(const UDBuffer&) = delete;
  // Releases everything this document owns, then takes all of src (pixels included);
  // src is left in the constructor state.
  UDBuffer& operator=(UDBuffer&& src);

  bool neverSaved = false;                 // no file reproduces the image: Save acts as Save As
  int32_t changeCount = 0;                 // edits since the last load or save; non-zero = changed
  bool blankStart = false;                 // the automatic blank image a real image replaces
  QString fileName;                        // full path; empty = untitled
  int32_t imageIndex = 0;                  // image number inside a multi-image file
  int32_t untitledNo = 0;                  // number in the title of an untitled image
  rasterkit::GFXSaveParams saveParams;     // what reproduces the loaded file or the last Save As
  std::unique_ptr<Palette768> palette;     // palette that came with the file
  std::unique_ptr<ChainCode> outline;      // non-null exactly while a selection exists
  std::unique_ptr<ChainCode> zoomOutline;  // outline at the current zoom
  int32_t selLeft = kNoSelectionLow, selRight = kNoSelectionHigh;  // inclusive
  int32_t selTop = kNoSelectionLow, selBottom = kNoSelectionHigh;
  // The undo and redo steps; null until the editing unit records the first one.
  std::unique_ptr<UndoHistory, UndoHistoryDeleter> history;

 private:
  void Release();
};

// Copies the attributes an undo step restores: neverSaved, changeCount, fileName,
// imageIndex and the selection rectangle; nothing else.
void CopyImageAttributes(UDBuffer& target, const UDBuffer& source);

// The file name, or the translated "Untitled" and the document's number.
QString DocumentTitle(const UDBuffer& doc);

// The documents the program works in besides the open images; the program owns them.
struct WorkingDocuments {
  UDBuffer VisibleArea;              // the part of the current image that tools read and change
  UDBuffer PreloadImage;             // image the open dialog's preview has already loaded
  UDBuffer PreviewImage;             // the open dialog's scaled preview
  UDBuffer StampSave;                // pixels under a temporary preview stamp
  rasterkit::GFXtra32 PreloadExtra;  // load block that came with PreloadImage
  bool PreloadValid = false;         // PreloadImage holds the previewed file
  int32_t PreloadResult = 0;         // loader result of that preload; 0 = read completely
  // The file as it was when the preload read it (size, modification time in ns), so that
  // a file changed since is read again.
  int64_t PreloadFileSize = -1;
  int64_t PreloadFileTime = 0;

  // Frees the open dialog's preload and preview; nothing is preloaded afterwards.
  void DiscardPreload();
};

// The program's working documents, made empty on first use.
WorkingDocuments& Working(Program& program);

// Gives target the image the open dialog preloaded (asking first when it was read only in
// part) and its load block in *extra. Whatever the answer, the preload and the preview
// are discarded. Returns true when target took the image; otherwise target is unchanged.
bool AdoptPreloadedImage(WorkingDocuments& working, UDBuffer& target, rasterkit::GFXtra32* extra);

// Fills target with source scaled to fit a width x height box (crop: to fill the box,
// cutting the source's excess evenly on both sides); smooth averages 2 x 2 samples.
// 0 on success; 1 for an empty source or box, or when scaling raised an exception.
int ScaleToThumbnail(rasterkit::Buffer& target, rasterkit::Buffer& source, int width, int height,
                     bool smooth, bool crop);

// Loads image imageIndex of a file and scales it as ScaleToThumbnail does, a load that
// stopped early with the part it read. 0 on success; 1 when no pixels were read (the
// file is missing, foreign or damaged) or scaling failed.
int LoadThumbnail(rasterkit::Buffer& target, const QString& fileName, int width, int height,
                  bool smooth, bool crop, int imageIndex);
