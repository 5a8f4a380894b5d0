// The image display's pixel path: renders the part of a zoomed Buffer that falls into a
// screen rectangle as opaque 32-bit RGB rows, ready to be drawn 1:1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comps/displaygamma.h"
#include "rasterkit/buffer.h"

// n screen pixels show d image pixels; both at least 1.
struct ZoomRatio {
  int64_t n = 1, d = 1;
};

// Image column (or row) under a screen column (or row), counted from the image's first
// pixel: floor(screen * d / n). Mouse positions and painting share this mapping.
constexpr int64_t ScreenToImage(int64_t screen, ZoomRatio zoom) {
  const int64_t p = screen * zoom.d;
  return p >= 0 ? p / zoom.n : -((-p + zoom.n - 1) / zoom.n);
}

// Where a band goes: width x height words at pixels, rows stride words apart, showing the
// screen rectangle whose top-left corner is (left, top); left and top are not negative.
struct BandTarget {
  uint32_t* pixels;
  ptrdiff_t stride;
  int32_t left, top, width, height;
};

// Fills target with the zoomed image. Without prescale each screen pixel shows the image
// pixel ScreenToImage gives and the zoomed image covers ceil(W * n / d) x ceil(H * n / d)
// screen pixels. With prescale the zoomed image is (W * n / d) x (H * n / d): a reduction
// shows in each screen pixel the average of the image pixels it covers (weighted by the
// part of each it covers), an enlargement is scaled by Buffer::Scale (one sample per
// pixel). Screen pixels outside the zoomed image get background.
// Image words leave with their top byte 0xFF (the pixel flags must not reach the screen
// as alpha), through gamma when it is given.
void RenderZoomedBand(const rasterkit::Buffer& src, ZoomRatio zoom, bool prescale,
                      const GammaTable* gamma, uint32_t background, const BandTarget& target);
