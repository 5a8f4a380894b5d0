// Reading what the clipboard offers into pixels: a DIB of any kind the BMP decoder reads
// (our own copies keep their transparent pixels), or a picture another program put there.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

#include "rasterkit/buffer.h"

// Decodes a packed DIB into image (which it allocates). The DIB is outside input: every
// size is checked against the data first (rasterkit::ValidateDib). The library's
// progress hooks are off while it decodes and back afterwards, whatever happens. A
// 32-bit uncompressed word equal to the transparent key keeps it. Raises
// rasterkit::EStreamError (or std::bad_alloc) when the DIB cannot be read.
void DecodeClipboardDib(std::span<const uint8_t> dib, rasterkit::Buffer& image);

// The pixels of another program's picture: fully transparent pixels become the
// transparent key, every other one its colour. Raises rasterkit::EInvalidImage beyond
// the library's image limits.
void PictureToImage(const QImage& picture, rasterkit::Buffer& image);
