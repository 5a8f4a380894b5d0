// The clipboard's data for other programs and reading it back.
#include "clipboard/clipboardio.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <span>

#include "clipboard/copydib.h"
#include "clipboard/pastedib.h"
#include "rasterkit/gfxfiles.h"

namespace {

const QString kPngMimeType = QStringLiteral("image/png");

// Our copy on the clipboard. Encoding a large image takes time, so the PNG is written
// only when a program asks for it.
class CopiedImage : public QMimeData {
 public:
  explicit CopiedImage(const QByteArray& dib) { setData(kDibMimeType, dib); }

  QStringList formats() const override { return {kDibMimeType, kPngMimeType}; }
  bool hasFormat(const QString& type) const override {
    return type == kDibMimeType || type == kPngMimeType;
  }

 protected:
  QVariant retrieveData(const QString& type, QMetaType wanted) const override {
    if (type != kPngMimeType) return QMimeData::retrieveData(type, wanted);
    const QImage picture = CopyDibPicture(QMimeData::data(kDibMimeType));
    QByteArray png;
    QBuffer out(&png);
    if (picture.isNull() || !out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG"))
      return {};
    return png;
  }
};

}  // namespace

void PutDibOnClipboard(const QByteArray& dib) {
  QGuiApplication::clipboard()->setMimeData(new CopiedImage(dib));
}

bool ClipboardOffersImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && (data->hasFormat(kDibMimeType) || data->hasImage());
}

bool ReadClipboardImage(rasterkit::Buffer& image) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return false;
  if (data->hasFormat(kDibMimeType)) {
    const QByteArray dib = data->data(kDibMimeType);
    DecodeClipboardDib(std::span(reinterpret_cast<const uint8_t*>(dib.constData()),
                                 static_cast<size_t>(dib.size())),
                       image);
    return true;
  }
  if (!data->hasImage()) return false;
  const QImage picture = qvariant_cast<QImage>(data->imageData());
  // A picture the clipboard names but Qt cannot decode is damaged data.
  if (picture.isNull()) throw rasterkit::EInvalidImage();
  PictureToImage(picture, image);
  return true;
}
