// The colour texts of the status bar: red, green and blue, or hue, saturation and value,
// each number in decimal or in upper-case hexadecimal.
#pragma once

#include <QString>
#include <cstdint>

// "r:R g:G b:B" of a 0x00RRGGBB colour; hex: two digits each.
QString ColorReadout(uint32_t rgb, bool hex);
// "h:H s:S v:V"; hex: three digits for the hue, two for the others.
QString HsvReadout(int h, int s, int v, bool hex);
