// The picture Copy hands to the clipboard: the selection rectangle or the whole image as
// a 32-bit bottom-up DIB with a 40-byte header, and the same pixels as a picture with
// alpha for other programs.
#pragma once

#include <QByteArray>
#include <QImage>

#include "rasterkit/geometry.h"

class UDBuffer;

// The pixel word that marks a pixel as not belonging to the picture: pasting skips it.
inline constexpr uint32_t kClipTransparent = 0x01000000;

// What Copy takes from doc (inclusive): the selection rectangle within the image when doc
// has a selection, else the whole image.
rasterkit::Rect CopyRect(const UDBuffer& doc);

// The DIB of CopyRect(doc), rows from the bottom up. A pixel is written as doc holds it,
// except with a selection: selected pixels lose the selection flag and unselected ones
// become kClipTransparent. Raises std::bad_alloc when there is no memory for it.
QByteArray MakeCopyDib(const UDBuffer& doc);

// The picture of a DIB MakeCopyDib wrote: kClipTransparent pixels fully transparent,
// every other one opaque with its colour. A null image when there is no memory for it.
QImage CopyDibPicture(const QByteArray& dib);
