// Hue, saturation and value of the program's colours: the conversions the colour dialog,
// the swatch tags, the colour keys and the palette sorting share.
#pragma once

#include <cstdint>

struct Hsv {
  int32_t h = 0;  // 0..359
  int32_t s = 0;  // 0..255
  int32_t v = 0;  // 0..255
  friend constexpr bool operator==(const Hsv&, const Hsv&) = default;
};

struct Rgb {
  int32_t r = 0, g = 0, b = 0;  // 0..255
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// Value is the largest component; saturation 0 gives hue 0. Hue and saturation are
// truncated, so a round trip keeps the largest component, the smallest within 1 and the
// middle one within a whole degree of hue.
Hsv RgbToHsv(int32_t r, int32_t g, int32_t b);
inline Hsv RgbToHsv(uint32_t rgb) {
  return RgbToHsv(static_cast<int32_t>(rgb >> 16 & 0xFF), static_cast<int32_t>(rgb >> 8 & 0xFF),
                  static_cast<int32_t>(rgb & 0xFF));
}
// Hue 360 counts as 0; any other hue is taken modulo 360, saturation and value are
// clamped to 0..255.
Rgb HsvToRgb(int32_t h, int32_t s, int32_t v);

inline constexpr uint32_t PackRgb(const Rgb& c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.b);
}

// The swatches' tag: hue << 16 | saturation << 8 | value.
inline constexpr uint32_t HsvTag(const Hsv& c) {
  return static_cast<uint32_t>(c.h) << 16 | static_cast<uint32_t>(c.s) << 8 |
         static_cast<uint32_t>(c.v);
}
inline constexpr Hsv HsvOfTag(uint32_t tag) {
  return {static_cast<int32_t>(tag >> 16 & 0xFFFF), static_cast<int32_t>(tag >> 8 & 0xFF),
          static_cast<int32_t>(tag & 0xFF)};
}
