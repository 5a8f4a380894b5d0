// Enhanced metafiles: header and record player.
#include <cmath>
#include <cstdlib>
#include <span>
#include <unordered_map>
#include <vector>

#include "metafile_dc.h"
#include "metafile_player.h"
#include "metafile_progress.h"
#include "rasterkit/gfxfiles.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Turns an enhanced metafile into drawing calls on a canvas. ReadEmfHeader comes first: it checks
// the header, works out the picture size and notes where the records start and end. PlayEmf takes
// that result, reads the records one at a time and passes each to EmfPlayer, which decodes the
// fields by byte offset and either draws through its MetafileDC or changes the DC's state. Created
// pens and brushes wait in a table by index until a select record applies them. Playing stops at
// the end record, at the end of the range or when progress reports a stop.
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr int kHeaderSize = 88;
// Bit that marks an index as a built-in stock object instead of an entry in the object table.
constexpr uint32_t kStock = 0x80000000;
constexpr uint32_t kDibRgbColours = 0;

enum Record : uint32_t {
  kHeader = 1,
  kPolygon = 3,
  kPolyline = 4,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExt = 9,
  kSetWindowOrg = 10,
  kSetViewportExt = 11,
  kSetViewportOrg = 12,
  kEof = 14,
  kSetMapMode = 17,
  kSetPolyFillMode = 19,
  kMoveTo = 27,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kCreatePalette = 49,
  kLineTo = 54,
  kBitBlt = 76,
  kStretchBlt = 77,
  kSetDiBitsToDevice = 80,
  kStretchDiBits = 81,
  kExtCreateFont = 82,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kCreateMonoBrush = 93,
  kCreateDibPatternBrush = 94,
  kExtCreatePen = 95,
};

// One record's bytes, type and size included; reads past its end give 0.
struct Rec {
  // A view, not a copy: PlayEmf reuses the buffer behind it for the next record, so nothing may
  // keep this span after Play returns.
  std::span<const uint8_t> bytes;
  bool Has(size_t end) const { return bytes.size() >= end; }
  uint32_t U(size_t at) const { return at + 4 <= bytes.size() ? GetLE32(bytes.data() + at) : 0; }
  int32_t S(size_t at) const { return static_cast<int32_t>(U(at)); }
  int16_t S16(size_t at) const {
    return at + 2 <= bytes.size() ? static_cast<int16_t>(GetLE16(bytes.data() + at)) : 0;
  }
  // The part (offset, size) of the record, or an empty span when it lies outside.
  std::span<const uint8_t> Part(uint32_t offset, uint32_t size) const {
    // Subtracting avoids a 32-bit sum that could wrap: offset 0xFFFFFFF0 plus size 0x20 would give
    // 0x10 and seem to fit.
    if (offset > bytes.size() || size > bytes.size() - offset) return {};
    return bytes.subspan(offset, size);
  }
};

// DC state and the object table persist from one Play call to the next, so records must arrive in
// file order: a select finds only what earlier records created.
class EmfPlayer {
 public:
  // The frame, in reference device pixels, fills the picture.
  EmfPlayer(const MetafileHeader& h, MetafileCanvas& canvas)
      : dc_(canvas, {h.devicePerMm[0], h.devicePerMm[1]}, FrameScale(h),
            {-h.frame[0] * FrameScale(h).x, -h.frame[1] * FrameScale(h).y}) {}

  // Returns false at the end record and true for other types, so unknown records are passed over.
  // Parameters start at byte 8, after the type and size.
  bool Play(const Rec& r) {
    DcState& s = dc_.state;
    switch (r.U(0)) {
      case kEof:
        return false;
      case kSaveDc:
        dc_.Save();
        break;
      case kRestoreDc:
        dc_.Restore(r.S(8));
        break;
      case kSetMapMode:
        s.mapMode = r.U(8);
        break;
      case kSetPolyFillMode:
        s.winding = r.U(8) == 2;
        break;
      case kSetWindowExt:
        s.windowExt = Point(r, 8);
        break;
      case kSetWindowOrg:
        s.windowOrg = Point(r, 8);
        break;
      case kSetViewportExt:
        s.viewportExt = Point(r, 8);
        break;
      case kSetViewportOrg:
        s.viewportOrg = Point(r, 8);
        break;
      case kMoveTo:
        dc_.MoveTo(r.S(8), r.S(12));
        break;
      case kLineTo:
        dc_.LineTo(r.S(8), r.S(12));
        break;
      case kRectangle:
        dc_.Rectangle(r.S(8), r.S(12), r.S(16), r.S(20));
        break;
      case kEllipse:
        dc_.Ellipse(r.S(8), r.S(12), r.S(16), r.S(20));
        break;
      case kRoundRect:
        dc_.RoundRect(r.S(8), r.S(12), r.S(16), r.S(20), r.S(24), r.S(28));
        break;
      // Bytes 8 to 23 hold a bounding box that is not used; the point count is at 24 and the
      // points follow at 28.
      case kPolygon:
      case kPolygon16:
        dc_.PolyPolygon({Points(r, 28, r.U(24), r.U(0) == kPolygon16)});
        break;
      case kPolyline:
      case kPolyline16:
        dc_.Polyline(Points(r, 28, r.U(24), r.U(0) == kPolyline16));
        break;
      case kPolyPolygon:
      case kPolyPolygon16:
      case kPolyPolyline:
      case kPolyPolyline16:
        PolyPoly(r);
        break;
      // Drawn only when the colour table holds RGB values and the operation is a plain source
      // copy; other combinations are skipped without an error.
      case kStretchDiBits:
        // xDest yDest xSrc ySrc cxSrc cySrc offBmi cbBmi offBits cbBits usage rop cxDest cyDest
        if (r.U(64) == kDibRgbColours && r.U(68) == MetafileDC::kSrcCopy)
          Dib(r, 48, true, 0, r.S(32), r.S(36), r.S(40), r.S(44), r.S(24), r.S(28), r.S(72),
              r.S(76));
        break;
      // This record carries no destination size, so the source width and height are passed for
      // both and the bitmap is not scaled in logical units.
      case kSetDiBitsToDevice:
        // xDest yDest xSrc ySrc cxSrc cySrc offBmi cbBmi offBits cbBits usage startScan scans
        if (r.U(64) == kDibRgbColours)
          Dib(r, 48, true, r.U(68), r.S(32), r.S(36), r.S(40), r.S(44), r.S(24), r.S(28), r.S(40),
              r.S(44));
        break;
      case kBitBlt:
      case kStretchBlt: {
        // xDest yDest cxDest cyDest rop xSrc ySrc xform bkColour usage offBmi cbBmi offBits cbBits
        // [cxSrc cySrc]
        const bool stretch = r.U(0) == kStretchBlt;
        // A bitmap header size of 0 means there is no source, so the raster operation at byte 40
        // goes to PatBlt. Otherwise kBitBlt, which has no source size of its own, uses the
        // destination's.
        if (r.U(88) == 0) {
          dc_.PatBlt(r.S(24), r.S(28), r.S(32), r.S(36), r.U(40));
        } else if (r.U(80) == kDibRgbColours && r.U(40) == MetafileDC::kSrcCopy) {
          Dib(r, 84, false, 0, r.S(44), r.S(48), stretch ? r.S(100) : r.S(32),
              stretch ? r.S(104) : r.S(36), r.S(24), r.S(28), r.S(32), r.S(36));
        }
        break;
      }
      // The low four bits of the style are the line type, and type 5 is the null pen, which draws
      // nothing. The mask keeps the other style flags from hiding that value.
      case kCreatePen:
        Create(r, MetafileObject::Pen(
                      {(r.U(12) & 0x0F) != 5, double(r.S(16)), PixelFromColorRef(r.U(24))}));
        break;
      case kExtCreatePen:
        Create(r, MetafileObject::Pen(
                      {(r.U(28) & 0x0F) != 5, double(r.U(32)), PixelFromColorRef(r.U(40))}));
        break;
      case kCreateBrushIndirect:
        Create(r, MetafileObject::Brush({r.U(12) == 0, PixelFromColorRef(r.U(16))}));
        break;
      // Pattern brushes, and the palettes and fonts below, are stored by kind without their
      // contents. The entry still replaces whatever the index held, so a later select cannot pick
      // up a stale object.
      case kCreateMonoBrush:
      case kCreateDibPatternBrush:
        Create(r, MetafileObject::Of(MetafileObject::kPatternBrush));
        break;
      case kCreatePalette:
      case kExtCreateFont:
        Create(r, MetafileObject::Of(MetafileObject::kOther));
        break;
      case kSelectObject:
        Select(r.U(8));
        break;
      case kDeleteObject:
        objects_.erase(r.U(8));
        break;
      default:
        break;
    }
    return true;
  }

 private:
  // Picture pixels per device pixel on each axis, or 1 for an empty side. The sign is kept: a
  // frame running from 300 to 100 with a width of 400 gives -2, and the constructor's offset of
  // 600 then maps 300 to 0 and 100 to 400.
  static PointD FrameScale(const MetafileHeader& h) {
    const double w = h.frame[2] - h.frame[0], hh = h.frame[3] - h.frame[1];
    return {w != 0 ? h.width / w : 1.0, hh != 0 ? h.height / hh : 1.0};
  }
  static PointD Point(const Rec& r, size_t at) { return {double(r.S(at)), double(r.S(at + 4))}; }

  // n points from byte `at` on, 32-bit or 16-bit coordinates; fewer when the record is short.
  static PolygonD Points(const Rec& r, size_t at, size_t n, bool small) {
    const size_t size = small ? 4 : 8;
    // The stored count is capped by the bytes present before anything is reserved: a 44-byte
    // record with points from 28 holds (44 - 28) / 8 = 2 of the 32-bit kind, whatever it claims.
    n = std::min(n, r.bytes.size() > at ? (r.bytes.size() - at) / size : 0);
    PolygonD points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t p = at + i * size;
      points.push_back(small ? PointD{double(r.S16(p)), double(r.S16(p + 2))}
                             : PointD{double(r.S(p)), double(r.S(p + 4))});
    }
    return points;
  }

  // bounds, polygon count, point count, counts[], points[]
  void PolyPoly(const Rec& r) {
    const uint32_t type = r.U(0);
    const bool small = type == kPolyPolygon16 || type == kPolyPolyline16;
    const uint64_t n = r.U(24);
    // The whole count array, from byte 32, must fit in the record. The inner min keeps the
    // unsigned subtraction from wrapping when the record is shorter than 32 bytes.
    if (n > (r.bytes.size() - std::min<size_t>(r.bytes.size(), 32)) / 4) return;
    size_t at = 32 + static_cast<size_t>(n) * 4;
    std::vector<PolygonD> polygons;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t count = r.U(32 + 4 * i);
      polygons.push_back(Points(r, at, count, small));
      // A polygon cut short by the record's end is kept with the points it has, and the ones after
      // it are dropped, as their data would lie beyond the end.
      if (polygons.back().size() < count) break;
      at += size_t{count} * (small ? 4 : 8);
    }
    if (type == kPolyPolygon || type == kPolyPolygon16) {
      dc_.PolyPolygon(polygons);
    } else {
      for (const PolygonD& p : polygons) dc_.Polyline(p);
    }
  }

  void Create(const Rec& r, const MetafileObject& o) { objects_[r.U(8)] = o; }

  // Stock numbers 0 to 4 are brushes from white to black, 5 is the null brush, 6 and 7 are the
  // white and black pens and 8 is the null pen. Other stock numbers, and indices never created or
  // already deleted, leave the state unchanged.
  void Select(uint32_t index) {
    DcState& s = dc_.state;
    if (index & kStock) {
      static constexpr uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
      const uint32_t stock = index & ~kStock;
      if (stock <= 4) s.brush = {true, kGreys[stock]};
      if (stock == 5) s.brush.visible = false;
      if (stock == 6) s.pen = {true, 0, 0xFFFFFF};
      if (stock == 7) s.pen = {true, 0, 0};
      if (stock == 8) s.pen.visible = false;
      return;
    }
    if (const auto it = objects_.find(index); it != objects_.end()) dc_.Select(it->second);
  }

  // The bitmap fields (offBmi, cbBmi, offBits, cbBits) start at byte `fields`.
  void Dib(const Rec& r, size_t fields, bool bottomOrigin, int64_t firstScan, int64_t sx,
           int64_t sy, int64_t sw, int64_t sh, double x, double y, double w, double h) {
    // Both offsets count from the start of the record. A missing or misplaced header ends the load
    // with an exception, while pixel data that lies outside is passed on as an empty span.
    const auto header = r.Part(r.U(fields), r.U(fields + 4));
    const auto bits = r.Part(r.U(fields + 8), r.U(fields + 12));
    if (header.empty()) throw EInvalidImage();
    dc_.StretchDib(header, bits, bottomOrigin, firstScan, sx, sy, sw, sh, x, y, w, h);
  }

  MetafileDC dc_;
  std::unordered_map<uint32_t, MetafileObject> objects_;
};

}  // namespace

MetafileHeader ReadEmfHeader(TStream* stream) {
  const int64_t start = stream->Position();
  uint8_t head[kHeaderSize];
  stream->ReadBuffer(head, kHeaderSize);
  if (GetLE32(head) != kHeader || GetLE32(head + 4) < kHeaderSize ||
      GetLE32(head + 40) != kSignature)
    throw EInvalidImage();
  MetafileHeader h;
  h.enhanced = true;
  int32_t frame[4];
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<int32_t>(GetLE32(head + 24 + 4 * i));
  // The frame is in hundredths of a millimetre.
  h.width = static_cast<int32_t>(
      std::lround(std::abs(double(frame[2]) - frame[0]) * kMetafileDpi / 2540));
  // An inch is 2540 hundredths of a millimetre, so a side of 5080 becomes 2 * kMetafileDpi pixels.
  // The subtraction is done in double because the difference of two int32 values can overflow
  // int32.
  h.height = static_cast<int32_t>(
      std::lround(std::abs(double(frame[3]) - frame[1]) * kMetafileDpi / 2540));
  RequireImageSize(h.width, h.height);
  RequirePlausibleCanvas(h.width, h.height, stream->Size());
  const int32_t devicePixels[2] = {static_cast<int32_t>(GetLE32(head + 72)),
                                   static_cast<int32_t>(GetLE32(head + 76))};
  const int32_t deviceMm[2] = {static_cast<int32_t>(GetLE32(head + 80)),
                               static_cast<int32_t>(GetLE32(head + 84))};
  for (int i = 0; i < 2; ++i)
    h.devicePerMm[i] = devicePixels[i] > 0 && deviceMm[i] > 0
                           ? double(devicePixels[i]) / deviceMm[i]
                           : kMetafileDpi / 25.4;
  // Converts hundredths of a millimetre to device pixels; i % 2 picks the x factor for left and
  // right, the y factor for top and bottom. With 1920 pixels over 480 mm the factor is 4, so 2500
  // becomes 100.
  for (int i = 0; i < 4; ++i) h.frame[i] = frame[i] * h.devicePerMm[i % 2] / 100;
  h.palette = GetLE32(head + 68) != 0;
  h.records = start + GetLE32(head + 4);
  const uint32_t bytes = GetLE32(head + 48);
  // A stated file size smaller than the header record is ignored in favour of the stream's end; a
  // larger one is capped there.
  h.end = bytes >= GetLE32(head + 4) ? std::min(stream->Size(), start + int64_t{bytes})
                                     : stream->Size();
  if (h.records > h.end) throw EInvalidImage();
  return h;
}

bool PlayEmf(TStream* stream, const MetafileHeader& header, Buffer& image) {
  MetafileCanvas canvas(image, header.width, header.height, header.end - header.records);
  MetafileProgress progress(stream, canvas);
  EmfPlayer player(header, canvas);
  // The header record may be longer than the 88 bytes ReadEmfHeader consumed, so the position is
  // set explicitly.
  stream->SetPosition(header.records);
  std::vector<uint8_t> record;
  int64_t at = header.records;
  // Fewer than 8 bytes left cannot hold a type and size, so playing ends normally, even without an
  // end record.
  while (header.end - at >= 8) {
    uint8_t head[8];
    stream->ReadBuffer(head, 8);
    const uint32_t size = GetLE32(head + 4);
    // Checked before the buffer grows, so a record never asks for more memory than the range has
    // bytes. The minimum of 8 also guarantees that each pass moves forward.
    if (size < 8 || size % 4 != 0 || size > header.end - at) throw EInvalidImage();
    record.assign(head, head + 8);
    record.resize(size);
    stream->ReadBuffer(record.data() + 8, size - 8);
    at += size;
    if (!player.Play({record})) break;
    if (!progress.Step()) return false;
  }
  return true;
}

}  // namespace rasterkit
