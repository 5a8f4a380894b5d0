// Input, output and mask tiles for advanceState.
#include "filters/tilesupplier.h"

#include <algorithm>

namespace {

bool Empty(const PIRect16& r) { return r.top >= r.bottom || r.left >= r.right; }

bool Contains(const PIRect16& outer, const PIRect16& inner) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

// Rates are 16.16 fixed point and the fraction is dropped: 0x28000 (2.5) samples at step 2.
// Anything below 1.0, zero and negatives included, becomes 1.
int32_t RateOf(PIFixed rate) { return rate >= 0x10000 ? rate >> 16 : 1; }

// The byte a plane of a pixel word holds: plane 0 red, 1 green, 2 blue.
uint8_t PlaneOf(uint32_t pixel, int plane) { return uint8_t(pixel >> (16 - 8 * plane)); }

// at must lie inside tileRect; the callers see to that with Contains or by filling the tile for
// that very rectangle. With three bytes per pixel, a request four columns right of the tile's left
// edge starts 12 bytes into the row.
uint8_t* TilePointer(std::vector<uint8_t>& bytes, const PIRect16& tileRect, int64_t rowBytes,
                     int32_t pixelBytes, const PIRect16& at) {
  return bytes.data() + int64_t(at.top - tileRect.top) * rowBytes +
         int64_t(at.left - tileRect.left) * pixelBytes;
}

}  // namespace

TileSupplier::TileSupplier(HostImage image, HostImage copy, uint32_t maskBit, PIRect16 filterRect)
    : image_(image), copy_(copy), maskBit_(maskBit), filterRect_(filterRect) {}

// The rectangle is tested before the image is read, so a filterRect inside the image keeps At in
// bounds whatever mask coordinates a filter asks for. The bit comes from image_, not from the copy
// being written.
bool TileSupplier::Selected(int64_t x, int64_t y) const {
  if (y < filterRect_.top || y >= filterRect_.bottom || x < filterRect_.left ||
      x >= filterRect_.right)
    return false;
  return maskBit_ == 0 || (image_.At(x, y) & maskBit_) != 0;
}

PIOSErr TileSupplier::Fill(Tile& tile, const PIRect16& rect, const Layout& layout,
                           const HostImage& source) {
  const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
  const int64_t pixelBytes = layout.Bytes();
  // The limit also lets the callers narrow rowBytes to int32_t: no row of a non-empty tile can
  // exceed 1 << 29 bytes.
  if (pixelBytes <= 0 || width * height * pixelBytes > kMaxTileBytes) return piMemFullErr;
  // Cleared before the storage is touched, so a failed allocation cannot leave a half-made tile
  // that a later request would reuse.
  tile.valid = false;
  tile.rowBytes = width * pixelBytes;
  try {
    tile.bytes.assign(size_t(tile.rowBytes * height), 0);
  } catch (const std::bad_alloc&) {
    return piMemFullErr;
  }
  const bool replicate = layout.padding == plugInWantsEdgeReplication;
  const uint8_t padding =
      layout.padding >= 0 && layout.padding <= 255 ? uint8_t(layout.padding) : 0;
  for (int64_t ty = 0; ty < height; ++ty) {
    uint8_t* out = tile.bytes.data() + ty * tile.rowBytes;
    // Tile coordinates count samples, not image pixels: at rate 2 a rectangle starting at row 3
    // reads image rows 6, 8, 10 and so on.
    const int64_t y = (rect.top + ty) * layout.rate;
    for (int64_t tx = 0; tx < width; ++tx) {
      const int64_t x = (rect.left + tx) * layout.rate;
      const bool inside = x >= 0 && y >= 0 && x < source.width && y < source.height;
      uint32_t pixel = 0;
      if (inside || replicate)
        pixel = source.At(std::clamp<int64_t>(x, 0, source.width - 1),
                          std::clamp<int64_t>(y, 0, source.height - 1));
      for (int i = 0; i < layout.prePlanes; ++i) *out++ = uint8_t(layout.dummyValue);
      for (int p = layout.loPlane; p <= layout.hiPlane; ++p)
        *out++ = inside || replicate ? PlaneOf(pixel, p) : padding;
      for (int i = 0; i < layout.postPlanes; ++i) *out++ = uint8_t(layout.dummyValue);
    }
  }
  tile.rect = rect;
  tile.layout = layout;
  tile.valid = true;
  return piNoErr;
}

PIOSErr TileSupplier::ServeInput(FilterRecord& r) {
  r.inData = nullptr;
  if (Empty(r.inRect)) return piNoErr;
  const Layout layout{RateOf(r.inputRate), r.inLoPlane,    r.inHiPlane,      r.inPreDummyPlanes,
                      r.inPostDummyPlanes, r.inputPadding, r.dummyPlaneValue};
  if (layout.loPlane < 0 || layout.hiPlane > 2 || layout.hiPlane < layout.loPlane ||
      layout.prePlanes < 0 || layout.postPlanes < 0)
    return piParamErr;
  // A tile that already covers the request in the same layout is reused; the pointer then lands
  // inside it, and inRowBytes is that tile's row length, not the request's.
  if (!(in_.valid && in_.layout == layout && Contains(in_.rect, r.inRect))) {
    const PIOSErr err = Fill(in_, r.inRect, layout, image_);
    if (err != piNoErr) return err;
  }
  r.inData = TilePointer(in_.bytes, in_.rect, in_.rowBytes, layout.Bytes(), r.inRect);
  r.inRowBytes = int32_t(in_.rowBytes);
  r.inColumnBytes = layout.Bytes();
  r.inPlaneBytes = 1;
  return piNoErr;
}

// The layout comes from the tile, not from r: by now the record describes the next request, whose
// planes may differ. The loops cover the overlap of tile and copy, so padding outside the image is
// dropped.
void TileSupplier::WriteBack(const FilterRecord& r) {
  const Layout& layout = out_.layout;
  const int32_t pixelBytes = layout.Bytes();
  for (int64_t y = std::max<int64_t>(out_.rect.top, 0);
       y < std::min<int64_t>(out_.rect.bottom, copy_.height); ++y) {
    for (int64_t x = std::max<int64_t>(out_.rect.left, 0);
         x < std::min<int64_t>(out_.rect.right, copy_.width); ++x) {
      if (r.autoMask && !Selected(x, y)) continue;
      const uint8_t* planes = out_.bytes.data() + (y - out_.rect.top) * out_.rowBytes +
                              (x - out_.rect.left) * pixelBytes + layout.prePlanes;
      uint32_t& pixel = copy_.At(x, y);
      for (int p = layout.loPlane; p <= layout.hiPlane; ++p) {
        const int shift = 16 - 8 * p;
        // Replaces one colour byte and keeps the rest, flag bits included: plane 1 has shift 8 and
        // clears 0x0000FF00 before the new green goes in.
        pixel = (pixel & ~(0xFFu << shift)) | uint32_t(planes[p - layout.loPlane]) << shift;
      }
    }
  }
}

PIOSErr TileSupplier::ServeOutput(FilterRecord& r) {
  r.outData = nullptr;
  const Layout layout{1,
                      r.outLoPlane,
                      r.outHiPlane,
                      r.outPreDummyPlanes,
                      r.outPostDummyPlanes,
                      r.outputPadding,
                      r.dummyPlaneValue};
  const bool request = !Empty(r.outRect);
  // A finished tile goes back into copy_ before the new one is filled from there, so overlapping
  // requests build on earlier output. An empty outRect just flushes, and a request with bad planes
  // still saves the previous tile before it fails.
  if (out_.valid && !(request && out_.layout == layout && Contains(out_.rect, r.outRect))) {
    WriteBack(r);
    out_.valid = false;
    out_.bytes.clear();
  }
  if (!request) return piNoErr;
  if (layout.loPlane < 0 || layout.hiPlane > 2 || layout.hiPlane < layout.loPlane ||
      layout.prePlanes < 0 || layout.postPlanes < 0)
    return piParamErr;
  // A tile still valid here holds the filter's own unsaved bytes; filling it again would replace
  // them with the copy's.
  if (!out_.valid) {
    const PIOSErr err = Fill(out_, r.outRect, layout, copy_);
    if (err != piNoErr) return err;
  }
  r.outData = TilePointer(out_.bytes, out_.rect, out_.rowBytes, layout.Bytes(), r.outRect);
  r.outRowBytes = int32_t(out_.rowBytes);
  r.outColumnBytes = layout.Bytes();
  r.outPlaneBytes = 1;
  return piNoErr;
}

// The mask is built anew for each non-empty request, one byte per sample: 255 where Selected
// holds, 0 elsewhere, samples outside the filter rectangle included.
PIOSErr TileSupplier::ServeMask(FilterRecord& r) {
  r.maskData = nullptr;
  if (Empty(r.maskRect)) return piNoErr;
  const PIRect16& rect = r.maskRect;
  const int32_t rate = RateOf(r.maskRate);
  const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
  if (width * height > kMaxTileBytes) return piMemFullErr;
  try {
    mask_.bytes.assign(size_t(width * height), 0);
  } catch (const std::bad_alloc&) {
    return piMemFullErr;
  }
  for (int64_t ty = 0; ty < height; ++ty)
    for (int64_t tx = 0; tx < width; ++tx)
      if (Selected((rect.left + tx) * rate, (rect.top + ty) * rate))
        mask_.bytes[size_t(ty * width + tx)] = 255;
  mask_.rect = rect;
  r.maskData = mask_.bytes.data();
  r.maskRowBytes = int32_t(width);
  return piNoErr;
}

// Output comes first, so a finished tile is saved even if the input or mask request then fails.
// The first error ends the call, and later requests are not looked at.
PIOSErr TileSupplier::Advance(FilterRecord& r) {
  r.absNonLayerPlanes = 3;
  PIOSErr err = ServeOutput(r);
  if (err == piNoErr) err = ServeInput(r);
  if (err == piNoErr) err = ServeMask(r);
  return err;
}

void TileSupplier::Discard() {
  in_ = Tile{};
  out_ = Tile{};
  mask_ = Tile{};
}
