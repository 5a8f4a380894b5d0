// Reads the "Par" entries of the effect's own descriptor to unpack and range-check the
// values the host sends. The descriptor is the library's constant text, so this reads
// only the fields the ranges need.
#include "frame/params.h"

#include <cstring>

#include "frame/descriptor.h"
#include "zdl.h"

namespace zdl {
namespace {

// Cursor over the comma-separated fields of one entry.
class Fields {
 public:
  explicit Fields(EntryText text) : at_(text.begin), end_(text.end) {}

  void Skip(int count) {
    for (int i = 0; i < count && at_ < end_; ++i) {
      while (at_ < end_ && *at_ != ',') ++at_;
      if (at_ < end_) ++at_;
    }
  }

  // A decimal number with an optional sign and fraction, read as far as it parses.
  bool Number(double& out) {
    const char* p = at_;
    bool negative = false;
    if (p < end_ && (*p == '-' || *p == '+')) negative = *p++ == '-';
    double mantissa = 0.0, scale = 1.0;
    bool digits = false;
    for (; p < end_ && *p >= '0' && *p <= '9'; ++p, digits = true)
      mantissa = mantissa * 10.0 + (*p - '0');
    if (p < end_ && *p == '.') {
      for (++p; p < end_ && *p >= '0' && *p <= '9'; ++p, digits = true) {
        mantissa = mantissa * 10.0 + (*p - '0');
        scale *= 10.0;
      }
    }
    Skip(1);
    if (!digits) return false;
    out = (negative ? -mantissa : mantissa) / scale;
    return true;
  }

 private:
  const char* at_;
  const char* end_;
};

// Type and admissible range of one entry; malformed entries count as ParNone.
struct Layout {
  int type = ParNone;
  double low = 0.0;
  double high = 0.0;
};

Layout LayoutOf(EntryText entry) {
  Fields fields(entry);
  Layout layout{ZdlParamType(*entry.begin), 0.0, 0.0};
  fields.Skip(2);  // letter with level digit, label
  switch (layout.type) {
    case ParInt:
    case ParSlider:
      if (!fields.Number(layout.low) || !fields.Number(layout.high)) layout.type = ParNone;
      break;
    case ParFloat: {
      double ignored = 0.0;
      if (!fields.Number(ignored) || !fields.Number(ignored) || !fields.Number(layout.low) ||
          !fields.Number(layout.high)) {
        layout.type = ParNone;
      }
      break;
    }
    case ParList:
      layout.low = 1.0;
      if (!fields.Number(layout.high)) layout.type = ParNone;
      break;
    case ParCheck:
      layout.high = 1.0;
      break;
    default:
      break;
  }
  return layout;
}

int32_t ClampInt(int32_t v, double low, double high) {
  if (v < low) return static_cast<int32_t>(low);
  if (v > high) return static_cast<int32_t>(high);
  return v;
}

uint32_t ReadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

Params Params::Decode(const char* descriptor, const unsigned char* block) {
  Params params;
  int offset = 0;
  for (int number = 1; number <= kMaxParameters; ++number) {
    const EntryText entry = FindEntry(descriptor, number);
    if (entry.end - entry.begin < 3) break;
    const Layout layout = LayoutOf(entry);
    const int size = layout.type == ParFloat ? 8 : 4;
    const bool hasValue =
        layout.type != ParNone && layout.type != ParButton && layout.type != ParText;
    if (!hasValue) continue;
    if (offset + size > ZDL_PARAMETER_BLOCK_SIZE) break;
    if (layout.type == ParFloat) {
      uint64_t bits = ReadU32(block + offset) | static_cast<uint64_t>(ReadU32(block + offset + 4))
                                                    << 32;
      double v;
      std::memcpy(&v, &bits, sizeof v);
      if (!(v >= layout.low)) v = layout.low;  // also replaces NaN
      if (v > layout.high) v = layout.high;
      params.floats_[number] = v;
    } else {
      const int32_t v = static_cast<int32_t>(ReadU32(block + offset));
      switch (layout.type) {
        case ParInt:
        case ParSlider:
        case ParList:
        case ParCheck:
          params.ints_[number] = ClampInt(v, layout.low, layout.high);
          break;
        case ParColor:
          params.ints_[number] = v & 0x00FFFFFF;
          break;
        default:
          params.ints_[number] = v;
          break;
      }
    }
    offset += size;
  }
  return params;
}

}  // namespace zdl
