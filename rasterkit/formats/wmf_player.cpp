// Placeable Windows metafiles: header and record player.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "metafile_dc.h"
#include "metafile_player.h"
#include "metafile_progress.h"
#include "packed_dib.h"
#include "rasterkit/gfxfiles.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Reads a placeable metafile's fixed header into a MetafileHeader, then replays its records onto a
// canvas over the caller's image. ReadWmfHeader must run first, because PlayWmf takes the picture
// size, object count and record range from its result. PlayWmf cuts the stream into records and
// passes each one's function number and parameter words to WmfPlayer::Play. Play turns them into
// calls on one MetafileDC, whose state carries over from record to record, and keeps created pens,
// brushes and other objects in an ObjectTable that later records address by number.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kPlaceableSize = 22;
constexpr int kHeaderSize = 18;
constexpr int kRecordHead = 6;

// In records such as kRectangle (0x041B) the high byte equals the number of parameter words, here
// 4. Play relies on this for the two DIB blits to tell whether a bitmap is attached.
enum Function : uint16_t {
  kEof = 0x0000,
  kSaveDc = 0x001E,
  kRestoreDc = 0x0127,
  kSetPolyFillMode = 0x0106,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kRoundRect = 0x061C,
  kPatBlt = 0x061D,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kPolyPolygon = 0x0538,
  kDibBitBlt = 0x0940,
  kDibStretchBlt = 0x0B41,
  kSetDibToDev = 0x0D33,
  kStretchDib = 0x0F43,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kCreatePenIndirect = 0x02FA,
  kCreateBrushIndirect = 0x02FC,
  kCreateFontIndirect = 0x02FB,
  kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9,
  kDibCreatePatternBrush = 0x0142,
  kCreateRegion = 0x06FF,
};

// Colour tables with any other usage value index the selected palette, which this player does not
// keep, so Play skips those records.
constexpr uint16_t kDibRgbColours = 0;

// The parameter words of one record.
struct Params {
  // A view of PlayWmf's record buffer, valid until the next record is read into it.
  std::span<const uint8_t> bytes;
  // The accessors below do not check their index, so Play has to compare Count() with the highest
  // word it reads first.
  size_t Count() const { return bytes.size() / 2; }
  int16_t S(size_t i) const { return static_cast<int16_t>(GetLE16(bytes.data() + 2 * i)); }
  uint16_t U(size_t i) const { return GetLE16(bytes.data() + 2 * i); }
  // The index still counts words: U32(3) joins words 3 and 4, low word first.
  uint32_t U32(size_t i) const { return GetLE32(bytes.data() + 2 * i); }
  std::span<const uint8_t> From(size_t i) const { return bytes.subspan(2 * i); }
};

// The metafile's object table. A new object takes the lowest free number, found through
// one bit per number and one summary bit per 64 numbers: at most 16 words are looked at
// whatever the table holds.
class ObjectTable {
 public:
  // Sizes round up, so 70 objects need two free_ words and one summary_ word. Bits beyond size
  // stay clear, which keeps Create from handing out a number outside objects_.
  explicit ObjectTable(size_t size)
      : objects_(size), free_((size + 63) / 64), summary_((free_.size() + 63) / 64) {
    for (size_t i = 0; i < size; ++i) MarkFree(i);
  }

  // A number that is in range but free yields a default object, not null.
  const MetafileObject* Find(size_t number) const {
    return number < objects_.size() ? &objects_[number] : nullptr;
  }
  // A table without a free number drops the object.
  void Create(const MetafileObject& o) {
    for (size_t s = 0; s < summary_.size(); ++s) {
      if (summary_[s] == 0) continue;
      // With numbers 0 to 63 taken and 64 free, summary_[0] has bit 0 clear and bit 1 set, so word
      // is 1 and number is 64.
      const size_t word = s * 64 + static_cast<size_t>(std::countr_zero(summary_[s]));
      const size_t number = word * 64 + static_cast<size_t>(std::countr_zero(free_[word]));
      objects_[number] = o;
      // Clears the lowest set bit, which is the number just taken. The summary bit may go only
      // once the whole word is used up.
      free_[word] &= free_[word] - 1;
      if (free_[word] == 0) summary_[s] &= ~(uint64_t{1} << (word % 64));
      return;
    }
  }
  void Delete(size_t number) {
    if (number >= objects_.size()) return;
    // Deleting a free number again changes nothing, as both steps can be repeated.
    objects_[number] = {};
    MarkFree(number);
  }

 private:
  // Keeps the invariant Create depends on: a summary bit is set exactly when its free_ word is not
  // zero. Number 5000 sets bit 8 of free_[78] and bit 14 of summary_[1].
  void MarkFree(size_t number) {
    free_[number / 64] |= uint64_t{1} << (number % 64);
    summary_[number / 4096] |= uint64_t{1} << (number / 64 % 64);
  }

  // Declaration order matters, since the constructor sizes summary_ from free_.
  std::vector<MetafileObject> objects_;
  std::vector<uint64_t> free_, summary_;
};

class WmfPlayer {
 public:
  WmfPlayer(const MetafileHeader& header, MetafileCanvas& canvas)
      : dc_(canvas, {kMetafileDpi / 25.4, kMetafileDpi / 25.4}, {1, 1}, {0, 0}),
        objects_(header.objects) {
    // Played into the picture's rectangle: the box is the window unless records set one.
    DcState& s = dc_.state;
    s.mapMode = kMapAnisotropic;
    s.windowOrg = {double(header.box[0]), double(header.box[1])};
    // The extents keep their sign, while header.width and header.height are absolute values. A box
    // running from right to left therefore gives a negative window extent against a positive
    // viewport extent.
    s.windowExt = {double(header.box[2] - header.box[0]), double(header.box[3] - header.box[1])};
    s.viewportExt = {double(header.width), double(header.height)};
  }

  // False at the end-of-file record.
  bool Play(uint16_t function, Params p) {
    DcState& s = dc_.state;
    // Most fixed parameters lie in reverse order of the drawing call, last argument first, so y
    // comes before x and a rectangle's left edge is word 3. Records too short for their fields are
    // skipped and playing goes on.
    switch (function) {
      case kEof:
        return false;
      case kSaveDc:
        dc_.Save();
        break;
      case kRestoreDc:
        if (p.Count() >= 1) dc_.Restore(p.S(0));
        break;
      case kSetPolyFillMode:
        if (p.Count() >= 1) s.winding = p.U(0) == 2;
        break;
      case kSetWindowOrg:
        if (p.Count() >= 2) s.windowOrg = {double(p.S(1)), double(p.S(0))};
        break;
      case kSetWindowExt:
        if (p.Count() >= 2) s.windowExt = {double(p.S(1)), double(p.S(0))};
        break;
      case kMoveTo:
        if (p.Count() >= 2) dc_.MoveTo(p.S(1), p.S(0));
        break;
      case kLineTo:
        if (p.Count() >= 2) dc_.LineTo(p.S(1), p.S(0));
        break;
      case kRectangle:
        if (p.Count() >= 4) dc_.Rectangle(p.S(3), p.S(2), p.S(1), p.S(0));
        break;
      case kEllipse:
        if (p.Count() >= 4) dc_.Ellipse(p.S(3), p.S(2), p.S(1), p.S(0));
        break;
      case kRoundRect:
        if (p.Count() >= 6) dc_.RoundRect(p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0));
        break;
      case kPatBlt:
        if (p.Count() >= 6) dc_.PatBlt(p.S(5), p.S(4), p.S(3), p.S(2), p.U32(0));
        break;
      case kPolygon:
      case kPolyline: {
        if (p.Count() < 1) break;
        // Unlike the fixed parameters, points are stored in plain order, x before y, after the
        // count word.
        PolygonD points = Points(p, 1, p.U(0));
        if (function == kPolyline) {
          dc_.Polyline(points);
        } else {
          dc_.PolyPolygon({points});
        }
        break;
      }
      case kPolyPolygon: {
        if (p.Count() < 1) break;
        const size_t n = p.U(0);
        if (p.Count() < 1 + n) break;
        std::vector<PolygonD> polygons;
        // The n point counts come first and the points of all polygons follow. With counts 3 and
        // 4, the first polygon starts at word 3 and the second at word 9.
        size_t at = 1 + n;
        for (size_t i = 0; i < n; ++i) {
          polygons.push_back(Points(p, at, p.U(1 + i)));
          // Advances by the declared count even if Points returned fewer, so polygons beyond the
          // end of the record come out empty.
          at += 2 * size_t{p.U(1 + i)};
        }
        dc_.PolyPolygon(polygons);
        break;
      }
      case kStretchDib:
        if (p.Count() >= 11 && p.U(2) == kDibRgbColours && p.U32(0) == MetafileDC::kSrcCopy)
          Dib(p.From(11), true, 0, p.S(6), p.S(5), p.S(4), p.S(3), p.S(10), p.S(9), p.S(8), p.S(7));
        break;
      case kSetDibToDev:
        if (p.Count() >= 9 && p.U(0) == kDibRgbColours)
          Dib(p.From(9), true, p.U(2), p.S(4), p.S(3), p.S(6), p.S(5), p.S(8), p.S(7), p.S(6),
              p.S(5));
        break;
      case kDibStretchBlt:
      case kDibBitBlt: {
        const size_t fixed = function == kDibStretchBlt ? 10 : 8;
        // This test must come before the size test below: a kDibBitBlt without bitmap has 9 words,
        // which also exceeds fixed. The target rectangle is counted from the end because the two
        // records differ in length.
        if (p.Count() == (function >> 8)) {  // no bitmap: a pattern fill of the target
          const size_t n = p.Count();
          dc_.PatBlt(p.S(n - 1), p.S(n - 2), p.S(n - 3), p.S(n - 4), p.U32(0));
        } else if (p.Count() > fixed && p.U32(0) == MetafileDC::kSrcCopy) {
          if (function == kDibStretchBlt) {
            Dib(p.From(10), false, 0, p.S(5), p.S(4), p.S(3), p.S(2), p.S(9), p.S(8), p.S(7),
                p.S(6));
          } else {
            Dib(p.From(8), false, 0, p.S(3), p.S(2), p.S(5), p.S(4), p.S(7), p.S(6), p.S(5),
                p.S(4));
          }
        }
        break;
      }
      case kCreatePenIndirect:
        // The low four style bits hold the line style, where 5 is the invisible pen; the higher
        // bits describe caps and joins. The width is word 1, and word 2, its unused y part, is
        // passed over.
        if (p.Count() >= 5)
          objects_.Create(MetafileObject::Pen(
              {(p.U(0) & 0x0F) != 5, double(p.S(1)), PixelFromColorRef(p.U32(3))}));
        break;
      case kCreateBrushIndirect:
        if (p.Count() >= 3)
          objects_.Create(MetafileObject::Brush({p.U(0) == 0, PixelFromColorRef(p.U32(1))}));
        break;
      case kCreatePatternBrush:
      case kDibCreatePatternBrush:
        objects_.Create(MetafileObject::Of(MetafileObject::kPatternBrush));
        break;
      case kCreateFontIndirect:
      case kCreatePalette:
      case kCreateRegion:
        // These objects are not drawn with but must still occupy a number, or the objects created
        // after them would get numbers other than those the file selects and deletes.
        objects_.Create(MetafileObject::Of(MetafileObject::kOther));
        break;
      case kSelectObject:
        if (p.Count() >= 1)
          if (const MetafileObject* o = objects_.Find(p.U(0))) dc_.Select(*o);
        break;
      case kDeleteObject:
        if (p.Count() >= 1) objects_.Delete(p.U(0));
        break;
      default:
        break;
    }
    return true;
  }

 private:
  // n points (x, y word pairs) from word `at` on; fewer when the record is short.
  static PolygonD Points(const Params& p, size_t at, size_t n) {
    PolygonD points;
    // The bound checks the y word, so a point cut in half at the end of the record is dropped.
    for (size_t i = 0; i < n && at + 2 * i + 1 < p.Count(); ++i)
      points.push_back({double(p.S(at + 2 * i)), double(p.S(at + 2 * i + 1))});
    return points;
  }

  void Dib(std::span<const uint8_t> packed, bool bottomOrigin, int64_t firstScan, int64_t sx,
           int64_t sy, int64_t sw, int64_t sh, double x, double y, double w, double h) {
    // Splits the block into header with colour table and pixel bits; first and subspan require
    // headerSize to lie within packed.
    const size_t headerSize = PackedDibHeaderSize(packed);
    dc_.StretchDib(packed.first(headerSize), packed.subspan(headerSize), bottomOrigin, firstScan,
                   sx, sy, sw, sh, x, y, w, h);
  }

  MetafileDC dc_;
  ObjectTable objects_;
};

}  // namespace

MetafileHeader ReadWmfHeader(TStream* stream) {
  uint8_t head[kPlaceableSize + kHeaderSize];
  stream->ReadBuffer(head, sizeof head);
  if (GetLE32(head) != kPlaceableKey) throw EInvalidImage();
  const uint8_t* meta = head + kPlaceableSize;
  const uint16_t type = GetLE16(meta), headerWords = GetLE16(meta + 2);
  // The header length is given in 16-bit words, so 18 bytes appear as 9.
  if ((type != 1 && type != 2) || headerWords != kHeaderSize / 2) throw EInvalidImage();
  MetafileHeader h;
  for (int i = 0; i < 4; ++i) h.box[i] = static_cast<int16_t>(GetLE16(head + 6 + 2 * i));
  const uint16_t inch = GetLE16(head + 14);
  // Has to precede the size calculation, which divides by inch.
  if (inch == 0) throw EInvalidImage();
  // The box is in units of 1/inch: a width of 2880 at 1440 units per inch is two inches, or twice
  // kMetafileDpi pixels.
  h.width = static_cast<int32_t>(std::lround(std::abs(h.box[2] - h.box[0]) * kMetafileDpi / inch));
  h.height = static_cast<int32_t>(std::lround(std::abs(h.box[3] - h.box[1]) * kMetafileDpi / inch));
  RequireImageSize(h.width, h.height);
  RequirePlausibleCanvas(h.width, h.height, stream->Size());
  h.objects = GetLE16(meta + 10);
  // Both headers have been read in full, so the position is that of the first record.
  h.records = stream->Position();
  h.end = stream->Size();
  return h;
}

bool PlayWmf(TStream* stream, const MetafileHeader& header, Buffer& image) {
  MetafileCanvas canvas(image, header.width, header.height, header.end - header.records);
  MetafileProgress progress(stream, canvas);
  WmfPlayer player(header, canvas);
  stream->SetPosition(header.records);
  std::vector<uint8_t> record;
  int64_t at = header.records;
  while (header.end - at >= kRecordHead) {  // files may end without their end record
    uint8_t head[kRecordHead];
    stream->ReadBuffer(head, kRecordHead);
    // The size counts words and includes the 6-byte head. Widening first keeps the doubling from
    // wrapping: 0x80000000 words would become 0 in 32 bits.
    const int64_t bytes = int64_t{GetLE32(head)} * 2;
    // Checked before the resize, so a record cannot claim more memory than the file has left, and
    // each pass moves at forward by at least 6 bytes.
    if (bytes < kRecordHead || bytes > header.end - at) throw EInvalidImage();
    record.resize(static_cast<size_t>(bytes - kRecordHead));
    stream->ReadBuffer(record.data(), static_cast<int64_t>(record.size()));
    at += bytes;
    if (!player.Play(GetLE16(head + 4), {record})) break;
    // Stopping here leaves the records played so far in effect; reaching the end record or the end
    // of the data returns true instead.
    if (!progress.Step()) return false;
  }
  return true;
}

}  // namespace rasterkit
