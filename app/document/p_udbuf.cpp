// The image document, the working documents, adopting a preloaded image and thumbnails.
#include "document/p_udbuf.h"

#include <QFile>
#include <cmath>
#include <exception>
#include <utility>

#include "shell/lang.h"
#include "shell/program.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::GFXtra32;
using rasterkit::Pair;
using rasterkit::Rect;

// A new document saves at 24 bits per pixel in colour until a load or Save As says more.
static GFXSaveParams FreshSaveParams() {
  GFXSaveParams params;
  params.bitsPerPixel = 24;
  return params;
}

UDBuffer::UDBuffer() : saveParams(FreshSaveParams()) {}

UDBuffer::~UDBuffer() { Release(); }

// The move assignment calls this as well as the destructor. Counters, save options and the
// selection rectangle are not reset here, so a caller that goes on using the document must set
// them itself.
void UDBuffer::Release() {
  palette.reset();
  history.reset();
  outline.reset();
  zoomOutline.reset();
  fileName.clear();
  Free();
}

UDBuffer& UDBuffer::operator=(UDBuffer&& src) {
  // A self-move has to leave before Release, which would destroy the very contents about to be
  // taken.
  if (&src == this) return *this;
  Release();
  Buffer::operator=(static_cast<Buffer&>(src));
  src.Free();  // src was left a view on the pixels it gave away
  // Each exchange takes the value and writes the constructor's default back, so src can be used
  // again as a fresh document.
  neverSaved = std::exchange(src.neverSaved, false);
  changeCount = std::exchange(src.changeCount, 0);
  blankStart = std::exchange(src.blankStart, false);
  fileName = std::exchange(src.fileName, QString());
  imageIndex = std::exchange(src.imageIndex, 0);
  untitledNo = std::exchange(src.untitledNo, 0);
  saveParams = std::exchange(src.saveParams, FreshSaveParams());
  palette = std::move(src.palette);
  outline = std::move(src.outline);
  zoomOutline = std::move(src.zoomOutline);
  selLeft = std::exchange(src.selLeft, kNoSelectionLow);
  selRight = std::exchange(src.selRight, kNoSelectionHigh);
  selTop = std::exchange(src.selTop, kNoSelectionLow);
  selBottom = std::exchange(src.selBottom, kNoSelectionHigh);
  // The deleter moves along with the pointer, so the steps are still destroyed by the function
  // that came with them.
  history = std::move(src.history);
  return *this;
}

void CopyImageAttributes(UDBuffer& target, const UDBuffer& source) {
  target.neverSaved = source.neverSaved;
  target.changeCount = source.changeCount;
  target.fileName = source.fileName;
  target.imageIndex = source.imageIndex;
  target.selLeft = source.selLeft;
  target.selRight = source.selRight;
  target.selTop = source.selTop;
  target.selBottom = source.selBottom;
}

QString DocumentTitle(const UDBuffer& doc) {
  if (!doc.fileName.isEmpty()) return doc.fileName;
  return Translate(QStringLiteral("Untitled")) + QLatin1Char(' ') + QString::number(doc.untitledNo);
}

WorkingDocuments& Working(Program& program) {
  if (!program.working)
    program.working = {new WorkingDocuments, [](WorkingDocuments* working) { delete working; }};
  return *program.working;
}

bool AdoptPreloadedImage(WorkingDocuments& working, UDBuffer& target, GFXtra32* extra) {
  // A result of 0 adopts without asking, because the message is evaluated only for other results,
  // and then only Yes adopts.
  const bool adopt = working.PreloadResult == 0 ||
                     ShowMessageByKey(QStringLiteral("ErrLoadImg"), QStringLiteral("Err"),
                                      MessageKind::WarningYesNo) == IDYES;
  if (adopt) {
    target = std::move(working.PreloadImage);
    *extra = working.PreloadExtra;
  }
  // Must come after the move above, since it empties PreloadImage.
  working.DiscardPreload();
  return adopt;
}

void WorkingDocuments::DiscardPreload() {
  // Assigning a fresh document also drops the history, outlines and attributes. PreloadResult and
  // the file size and time keep their old values, so they mean something only while PreloadValid
  // is true.
  PreloadImage = UDBuffer();
  PreviewImage.Free();
  PreloadValid = false;
}

// Fitting uses the smaller of the two ratios, cropping the larger. For 400 x 200 into 100 x 100
// the ratios are 0.25 and 0.5: fitting gives 100 x 50, while cropping takes a 200 x 200 part
// starting at column 100 and scales it to the full box.
int ScaleToThumbnail(Buffer& target, Buffer& source, int width, int height, bool smooth,
                     bool crop) {
  const int sw = source.Width(), sh = source.Height();
  if (source.Empty() || sw < 1 || sh < 1 || width < 1 || height < 1) return 1;
  const int mode = smooth ? 1 : 0;
  const float fx = static_cast<float>(width) / static_cast<float>(sw);
  const float fy = static_cast<float>(height) / static_cast<float>(sh);
  auto rounded = [](float v) { return static_cast<int64_t>(std::trunc(v + 0.5f)); };
  // Rounding can reach 0 on very long images: 3000 x 2 fitted into 100 x 100 gives a height of
  // 0.07, which is raised to 1. The upper limit keeps rounding from exceeding the box or the
  // source.
  auto clamped = [](int64_t v, int64_t high) {
    return static_cast<int>(v < 1 ? 1 : v > high ? high : v);
  };
  try {
    if (!crop) {
      const float s = fx < fy ? fx : fy;
      const int tw = clamped(rounded(static_cast<float>(sw) * s), width);
      const int th = clamped(rounded(static_cast<float>(sh) * s), height);
      target.Alloc(Pair<int>(tw, th));
      target.Scale(source, Pair<int>(0, 0), Pair<int>(tw, th), 0xFFFFFFFF, mode);
    } else {
      const float s = fx > fy ? fx : fy;
      const int cw = clamped(rounded(static_cast<float>(width) / s), sw);
      const int ch = clamped(rounded(static_cast<float>(height) / s), sh);
      const int ox = (sw - cw) / 2, oy = (sh - ch) / 2;
      // The rectangle is in the source's own coordinates, which need not start at 0, and its right
      // and bottom are inclusive, hence the - 1.
      Buffer part(source,
                  Rect(source.left + ox, source.top + oy, source.left + ox + cw - 1,
                       source.top + oy + ch - 1),
                  false);
      target.Alloc(Pair<int>(width, height));
      target.Scale(part, Pair<int>(0, 0), Pair<int>(width, height), 0xFFFFFFFF, mode);
    }
  } catch (const std::exception&) {
    // Alloc may already have replaced target's contents by now, so callers must go by the result.
    return 1;
  }
  return 0;
}

int LoadThumbnail(Buffer& target, const QString& fileName, int width, int height, bool smooth,
                  bool crop, int imageIndex) {
  try {
    // The loader's result is not looked at: if no pixels arrive, ScaleToThumbnail finds the image
    // empty and returns 1.
    UDBuffer image;
    // A load that stopped early still leaves the part it read, and that part is shown.
    GFXFile::Load(image, QFile::encodeName(fileName).toStdString(), nullptr, imageIndex, nullptr);
    return ScaleToThumbnail(target, image, width, height, smooth, crop);
  } catch (const std::exception&) {
    return 1;
  }
}
