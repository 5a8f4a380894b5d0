// The desktop clipboard as the Edit commands use it: our copies go there as the exact DIB
// under a private type and as a PNG for other programs; pasting takes our DIB first, then
// any picture the clipboard offers.
#pragma once

#include <QByteArray>
#include <QString>

#include "rasterkit/buffer.h"

// The private type of our DIB on the clipboard.
inline const QString kDibMimeType = QStringLiteral("application/x-qob-dib");

// Offers dib (as MakeCopyDib writes it) on the clipboard; the PNG is made only when a
// program asks for it.
void PutDibOnClipboard(const QByteArray& dib);

// The clipboard offers our DIB or a picture.
bool ClipboardOffersImage();

// Reads what the clipboard offers into image. False when it offers nothing. Raises
// rasterkit::EStreamError or std::bad_alloc when what it offers cannot be read.
bool ReadClipboardImage(rasterkit::Buffer& image);
