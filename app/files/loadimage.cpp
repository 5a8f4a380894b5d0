/*
 * Brings an image file into a document in two stages: pixels are first read into a scratch
 * ReadOutcome, or are already waiting in the open dialog's preload, and the target takes them only
 * when there is an image to keep. LoadImageFile runs the sequence: choose the target, settle the
 * preload, read, report a failure, take the image, then update the window, swatches, palette bar,
 * name and change state. Window work goes through the LoadImageView obtained from the unit hub, so
 * the same path also runs without windows.
 */
#include "files/loadimage.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "colours/colourops.h"
#include "document/p_udbuf.h"
#include "effects/progresskeys.h"
#include "files/waitcursor.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"

using rasterkit::Buffer;
using rasterkit::EInvalidImage;
using rasterkit::EReadError;
using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::GFXtra32;
using rasterkit::Pair;

namespace {

LoadImageView& NoWindows() {
  static LoadImageView view;
  return view;
}
LoadImageView& View(const UnitHub& units) {
  // Null when the hub has no view to give; the shared base object then stands in, so callers can
  // chain calls without a null test.
  LoadImageView* const view = units.Call<op::ImageLoadView>();
  return view ? *view : NoWindows();
}

// What a read left behind: the result, the pixels read (possibly part of the image), the
// description and the palette the file brought.
struct ReadOutcome {
  // Survives when Load returns false without throwing, which is how a stopped read is told from a
  // failed one.
  LoadImageResult result = kImageLoadStopped;
  Buffer image;
  GFXFileDesc desc;
  // desc.palette is a raw pointer into this array, so the two stay together until TakeImage
  // separates them.
  std::unique_ptr<Palette768> palette;
};

// Why a file that gave no image was refused: no format knows it, or a format knows it and
// the image is too large or the file is damaged.
LoadImageResult RefusalOf(const QString& fileName) {
  GFXFileDesc desc;
  try {
    if (!GFXFile::Test(QFile::encodeName(fileName).toStdString(), &desc))
      return kImageFormatNotSupported;
  } catch (...) {
    return kImageNotOpened;
  }
  // The product is formed in 64 bits: 50000 by 50000 is 2,500,000,000, which a 32-bit int cannot
  // hold.
  const bool tooLarge = desc.width > rasterkit::kMaxImageSide ||
                        desc.height > rasterkit::kMaxImageSide ||
                        int64_t{desc.width} * desc.height > rasterkit::kMaxImagePixels;
  return tooLarge ? kImageOutOfMemory : kImageReadError;
}

// Maps each way Load can end to a result code. Whether read.image holds pixels afterwards matters
// as much as the code, since it decides if a partial image can be offered.
void ReadImage(Program& program, ReadOutcome& read, const QString& fileName, int imageNumber,
               GFXtra32& extra) {
  if (program.settings.AutoLoadPalette) {
    read.palette = std::make_unique<Palette768>();
    // Entries the file does not set stay black. With AutoLoadPalette off no buffer is made, and
    // TakeImage leaves the target's palette alone.
    read.palette->fill(0);
    read.desc.palette = read.palette->data();
  }
  program.units.Call<op::NameOperation>(QStringLiteral("ImgLoaded"));
  try {
    if (GFXFile::Load(read.image, QFile::encodeName(fileName).toStdString(), &extra, imageNumber,
                      &read.desc))
      read.result = kImageLoaded;
  } catch (const EInvalidImage& error) {
    qWarning("%s: %s", qUtf8Printable(fileName), error.Reason().c_str());
    // Without pixels the exception does not tell why the file was refused, so RefusalOf tests the
    // file again to choose the message.
    read.result = read.image.Empty() ? RefusalOf(fileName) : kImageLoadedPartly;
  } catch (const std::bad_alloc&) {
    read.image.Free();
    read.result = kImageOutOfMemory;
  } catch (const EReadError&) {
    read.result = kImageReadError;
  } catch (...) {
    read.result = read.image.Empty() ? kImageNotOpened : kImageReadError;
  }
}

// Reports a failed read; true when the user keeps the part of the image that was read.
bool ReportFailure(LoadImageResult result, bool pixelsRead) {
  switch (result) {
    case kImageLoadedPartly:
    case kImageReadError:
      // Data that ended before any pixel existed leaves nothing to show.
      if (pixelsRead)
        return ShowMessageByKey(QStringLiteral("ErrLoadImg"), QStringLiteral("Err"),
                                MessageKind::WarningYesNo) == IDYES;
      ShowMessageByKey(QStringLiteral("ErrOpenImg"), QStringLiteral("Err"), MessageKind::Warning);
      return false;
    case kImageFormatNotSupported:
      ShowMessageByKey(QStringLiteral("FormNotSup"), QStringLiteral("Err"), MessageKind::Warning);
      return false;
    case kImageNotOpened:
      ShowMessageByKey(QStringLiteral("ErrOpenImg"), QStringLiteral("Err"), MessageKind::Warning);
      return false;
    case kImageOutOfMemory:
      ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
      return false;
    // A stopped load lands here: the user asked for it, so no message appears and nothing is kept.
    default:
      return false;
  }
}

// A window made for a file that gave no image closes again; the only window becomes a
// blank untitled image instead.
void DiscardNewWindow(Program& program, UDBuffer& doc) {
  // The window being discarded is included in the count, so more than one means another remains
  // after it closes.
  if (View(program.units).WindowCount() > 1) {
    View(program.units).ReleaseCurrentWindow();
    return;
  }
  doc.Alloc(Pair<int>(384, 288));
  doc.Box(doc.Bounds(), SwapColorBytes(program.settings.BgndCol));
  doc.fileName.clear();
  doc.imageIndex = 0;
  // The counter is the number the next untitled image would get, so one less is the latest given
  // out: 3 gives 2, while 1 stays 1 instead of becoming 0.
  doc.untitledNo = std::max(View(program.units).UntitledCounter() - 1, 1);
  doc.blankStart = true;
  View(program.units).ShowCurrent();
  View(program.units).RefreshCaption();
  View(program.units).FitCurrent();
}

void TakeImage(UDBuffer& target, ReadOutcome& read, int imageNumber) {
  // Assigns only the Buffer part of the document; the name, history and change count are left for
  // LoadImageFile to settle.
  static_cast<Buffer&>(target) = read.image;
  read.image.Free();
  if (read.palette) target.palette = std::move(read.palette);
  target.saveParams = read.desc;
  // The palette array now belongs to target.palette, and a raw pointer kept here would dangle once
  // that palette is replaced.
  target.saveParams.palette = nullptr;
  target.imageIndex = imageNumber;
  // A selection of the previous image does not fit the new one.
  target.outline.reset();
  target.zoomOutline.reset();
  target.selLeft = target.selTop = kNoSelectionLow;
  target.selRight = target.selBottom = kNoSelectionHigh;
}

// Size and modification time of a file; size -1 when it cannot be examined.
std::pair<int64_t, int64_t> FileStamp(const QString& fileName) {
  // Nanoseconds are folded into one 64-bit number, so 2 s and 5 ns give 2000000005 and a rewrite
  // within the same second can still show as a change.
  struct stat info;
  if (::stat(QFile::encodeName(fileName).constData(), &info) != 0) return {-1, 0};
  return {static_cast<int64_t>(info.st_size),
          int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

// The open dialog's preload holds image imageNumber of this very file as it is now.
bool PreloadHolds(const WorkingDocuments& working, const QString& fileName, int imageNumber) {
  if (!working.PreloadValid || working.PreloadImage.imageIndex != imageNumber) return false;
  // The canonical path resolves links and relative parts, so two spellings of one file match. It
  // is empty for a missing file, and without the emptiness test two missing files would compare
  // equal.
  const QString canonical = QFileInfo(fileName).canonicalFilePath();
  return !canonical.isEmpty() &&
         canonical == QFileInfo(working.PreloadImage.fileName).canonicalFilePath() &&
         FileStamp(fileName) == std::pair(working.PreloadFileSize, working.PreloadFileTime);
}

}  // namespace

void ShowLoadedPalette(Program& program, UDBuffer& doc) {
  const int bits = doc.saveParams.bitsPerPixel;
  // At most 8 bits means at most 256 entries of three bytes, exactly what the 768-byte palette
  // holds.
  if (!program.settings.AutoLoadPalette || !doc.palette || bits < 3 || bits > 8) return;
  const int count = 1 << bits;
  Palette768& palette = *doc.palette;
  // The ramp overwrites the document's own palette as well as feeding the bar. With 4 bits there
  // are 16 entries, so entry 5 becomes 5 * 255 / 15 = 85 and entry 15 becomes 255.
  if (doc.saveParams.grey) {
    for (int i = 0; i < count; ++i)
      palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] =
          static_cast<uint8_t>(i * 255 / (count - 1));
  }
  program.units.Call<op::SetPaletteSize>(count, false);
  for (int i = 0; i < count; ++i) {
    // Red goes in the high byte: 255, 128, 0 becomes 0xFF8000.
    const uint32_t rgb =
        uint32_t{palette[3 * i]} << 16 | uint32_t{palette[3 * i + 1]} << 8 | palette[3 * i + 2];
    program.units.Call<op::SetPaletteEntry>(i, rgb);
  }
}

UDBuffer* LoadImageView::NewWindow(const QString&) { return nullptr; }
int LoadImageView::WindowCount() const { return 0; }
int LoadImageView::UntitledCounter() const { return 1; }

QString RecentFileEntry(const QString& fullName, int imageNumber) {
  return imageNumber == 0 ? fullName
                          : fullName + QStringLiteral(": ") + QString::number(imageNumber);
}

RecentFileTarget ParseRecentFileEntry(const QString& entry) {
  // The last separator counts, so "a: b.gif: 3" gives "a: b.gif" and image 3.
  const qsizetype colon = entry.lastIndexOf(QStringLiteral(": "));
  if (colon >= 0) {
    const QString digits = entry.mid(colon + 2);
    // Nine digits at most keep the value at or below 999,999,999, so toInt cannot overflow. A
    // longer or non-decimal ending is treated as part of the name.
    const bool number =
        !digits.isEmpty() && digits.size() <= 9 &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (number) return {entry.left(colon), digits.toInt()};
  }
  return {entry, 0};
}

RecentFileTarget ExistingRecentFileTarget(const QString& entry) {
  const RecentFileTarget parsed = ParseRecentFileEntry(entry);
  if (parsed.fileName != entry && !QFileInfo::exists(entry) && QFileInfo::exists(parsed.fileName))
    return parsed;
  return {entry, 0};
}

LoadImageResult LoadImageFile(Program& program, UDBuffer* target, const QString& fileName,
                              int imageNumber, bool quiet) {
  WaitCursor wait;
  const QString fullName = QFileInfo(fileName).absoluteFilePath();
  const bool newWindow = target == nullptr;
  if (newWindow) {
    target = View(program.units).NewWindow(fileName);
    if (!target) return kImageNotOpened;
  }
  // Must follow NewWindow, which changes the active document. When false, as for the preload, the
  // display steps below are skipped.
  const bool current = target == program.workspace.ActiveBuffer;
  GFXtra32 extra;
  // The settings use the opposite byte order to the 0x00RRGGBB of the swatches. Starting from the
  // present colours leaves the swatches unchanged unless the load supplies others.
  extra.firstColour = SwapColorBytes(program.settings.DrawCol);
  extra.secondColour = SwapColorBytes(program.settings.BgndCol);

  LoadImageResult result = kImageLoaded;
  bool partial = false;
  WorkingDocuments& working = Working(program);
  const bool intoPreload = target == &working.PreloadImage;
  if (!intoPreload && working.PreloadValid && !PreloadHolds(working, fileName, imageNumber)) {
    // Another file, or this one changed since its preview: the preload cannot stand in.
    working.DiscardPreload();
  }
  // Stamped before the read: if the file changes meanwhile, the stored stamp is the older one and
  // PreloadHolds later rejects the preload.
  if (intoPreload) std::tie(working.PreloadFileSize, working.PreloadFileTime) = FileStamp(fileName);
  // A preload that is still valid here has passed PreloadHolds, because the step above discarded
  // any other.
  if (!intoPreload && working.PreloadValid) {
    // The open dialog's preview has read this file already.
    const auto preloadResult = static_cast<LoadImageResult>(working.PreloadResult);
    if (!AdoptPreloadedImage(working, *target, &extra)) {
      if (newWindow) DiscardNewWindow(program, *target);
      return preloadResult;
    }
    partial = preloadResult != 0;
  } else {
    ReadOutcome read;
    ReadImage(program, read, fileName, imageNumber, extra);
    result = read.result;
    const bool pixelsRead = !read.image.Empty();
    if (result != kImageLoaded) {
      const bool readPart =
          pixelsRead && (result == kImageLoadedPartly || result == kImageReadError);
      partial = quiet ? readPart : ReportFailure(result, pixelsRead);
      if (!partial) {
        if (!quiet && newWindow) {
          DiscardNewWindow(program, *target);
        } else if (!quiet && target->Empty()) {
          // An existing document without pixels gets a default-sized image, so its window is not
          // left with an empty buffer.
          target->Alloc(Pair<int>(Buffer::default_x, Buffer::default_y));
        }
        return result;
      }
    }
    TakeImage(*target, read, imageNumber);
  }

  if (intoPreload) working.PreloadExtra = extra;
  if (current) {
    View(program.units).ShowCurrent();
    View(program.units).SetSwatches(extra.firstColour, extra.secondColour);
    if (!quiet) View(program.units).FitCurrent();
    ShowLoadedPalette(program, *target);
  }
  // Set only once an image was taken; PreloadNeighbour relies on this, reading an empty name as a
  // failed load. The caption refresh has to come after it.
  target->fileName = fullName;
  if (current) View(program.units).RefreshCaption();
  if (!quiet) View(program.units).AddRecent(RecentFileEntry(fullName, imageNumber));
  target->changeCount = partial ? 1 : 0;
  target->neverSaved = false;
  if (!quiet) target->history.reset();
  return result;
}
