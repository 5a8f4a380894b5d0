/*
 * Converts between RGB and HSV with integer inputs and results and float arithmetic between,
 * truncating rather than rounding.
 */
#include "colours/hsv.h"

#include <algorithm>

Hsv RgbToHsv(int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  const int32_t max = std::max({r, g, b});
  const int32_t min = std::min({r, g, b});
  Hsv out;
  out.v = max;
  out.s = max == 0 ? 0 : (max - min) * 255 / max;
  // Saturation is 0 only when all components are equal, as a difference of 1 at maximum 255 still
  // gives 1. Returning here keeps d below from being zero.
  if (out.s == 0) return out;
  // Single precision, as the stored tags and the dialog's hue bar have always been computed.
  const auto d = static_cast<float>(max - min);
  const float rc = static_cast<float>(max - r) / d;
  const float gc = static_cast<float>(max - g) / d;
  const float bc = static_cast<float>(max - b) / d;
  float h;
  if (r == max)
    h = bc - gc;
  else if (g == max)
    h = 2.0f + rc - bc;
  else
    h = 4.0f + gc - rc;
  // Red 255, green 0, blue 128 gives about -30.1, truncated to -30 and then turned into 330.
  out.h = static_cast<int32_t>(h * 60.0f);
  if (out.h < 0) out.h += 360;
  return out;
}

Rgb HsvToRgb(int32_t h, int32_t s, int32_t v) {
  s = std::clamp(s, 0, 255);
  v = std::clamp(v, 0, 255);
  if (s == 0) return {v, v, v};
  h %= 360;
  if (h < 0) h += 360;
  const float sp = static_cast<float>(s) / 255.0f;
  // The position within the 60-degree sector: hue 90 gives 0.5, so with saturation 255 and value
  // 200 the result is {100, 200, 0}.
  const float fr = static_cast<float>(h) / 60.0f - static_cast<float>(h / 60);
  const auto fv = static_cast<float>(v);
  const auto p = static_cast<int32_t>(fv * (1.0f - sp));
  const auto q = static_cast<int32_t>(fv * (1.0f - sp * fr));
  const auto t = static_cast<int32_t>(fv * (1.0f - sp * (1.0f - fr)));
  switch (h / 60) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}
