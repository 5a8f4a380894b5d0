// Reading side of the metafile formats: the headers of placeable Windows metafiles and
// of enhanced metafiles, and the players that draw their records at 96 pixels per inch.
#pragma once

#include <cstdint>

#include "rasterkit/buffer.h"
#include "rasterkit/stream.h"

namespace rasterkit {

inline constexpr double kMetafileDpi = 96;

struct MetafileHeader {
  bool enhanced = false;
  int32_t width = 0, height = 0;  // output pixels
  bool palette = false;           // the file carries a palette
  int64_t records = 0;            // stream position of the first record
  int64_t end = 0;                // stream position after the last byte of the metafile
  // Windows metafile: the placeable header's box (logical units) and object table size.
  int32_t box[4] = {};
  uint16_t objects = 0;
  // Enhanced metafile: the frame in reference device pixels and that device's pixels
  // per millimetre.
  double frame[4] = {};
  double devicePerMm[2] = {};
};

// Reads the header at the stream's position. EInvalidImage when it is neither kind of
// metafile or its picture size lies outside the library's limits; EReadError when short.
MetafileHeader ReadWmfHeader(TStream* stream);
MetafileHeader ReadEmfHeader(TStream* stream);

// Plays the records after the header into image, which covers the picture's rectangle
// (0, 0)-(width-1, height-1) in part or in full. Records it cannot play are skipped;
// damaged records, and pictures that cost far more work than their size and records
// can justify, raise EInvalidImage. False when the progress hook stopped the play.
bool PlayWmf(TStream* stream, const MetafileHeader& header, Buffer& image);
bool PlayEmf(TStream* stream, const MetafileHeader& header, Buffer& image);

}  // namespace rasterkit
