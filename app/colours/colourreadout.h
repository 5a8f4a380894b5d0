// The status bar's colour readouts: "r:R g:G b:B" and "h:H s:S v:V", in decimal or in
// upper-case hexadecimal (two digits, three for the hue).
#pragma once

#include <QString>
#include <cstdint>

#include "colours/hsv.h"

QString ColorReadout(uint32_t rgb, bool hex);  // rgb: 0x00RRGGBB
QString HsvReadout(const Hsv& hsv, bool hex);
