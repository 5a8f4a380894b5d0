// The tiles a filter works on: input tiles read from the image (with sampling, padding and
// dummy planes), output tiles filled from the copy and written back into it (inside the
// filter rectangle and, with a selection, only where the mask bit is set), and mask tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/hosttypes.h"
#include "filters/pifilter.h"

class TileSupplier {
 public:
  // The largest tile a filter may request; larger requests fail.
  static constexpr int64_t kMaxTileBytes = int64_t(1) << 29;

  // image is read, copy receives the output; maskBit 0 means no selection. filterRect is
  // in image coordinates, bottom and right exclusive.
  TileSupplier(HostImage image, HostImage copy, uint32_t maskBit, PIRect16 filterRect);

  // Serves the rectangles the record requests and points its data fields at the tiles.
  PIOSErr Advance(FilterRecord& record);
  // Drops the tiles without writing anything back.
  void Discard();

 private:
  struct Layout {
    int32_t rate = 1;
    int16_t loPlane = 0, hiPlane = -1, prePlanes = 0, postPlanes = 0, padding = 0, dummyValue = 0;
    bool operator==(const Layout&) const = default;
    int32_t Bytes() const { return int32_t(hiPlane - loPlane + 1 + prePlanes + postPlanes); }
  };
  struct Tile {
    std::vector<uint8_t> bytes;
    PIRect16 rect{};
    Layout layout;
    int64_t rowBytes = 0;
    bool valid = false;
  };

  PIOSErr ServeInput(FilterRecord& r);
  PIOSErr ServeOutput(FilterRecord& r);
  PIOSErr ServeMask(FilterRecord& r);
  // Fills a new tile from source by the input rules.
  PIOSErr Fill(Tile& tile, const PIRect16& rect, const Layout& layout, const HostImage& source);
  void WriteBack(const FilterRecord& r);
  bool Selected(int64_t x, int64_t y) const;

  HostImage image_, copy_;
  uint32_t maskBit_;
  PIRect16 filterRect_;
  Tile in_, out_, mask_;
};
