/*
 * Builds the readout texts by joining fixed lower-case labels to numbers formatted by one shared
 * helper.
 */
#include "colours/colourreadout.h"

namespace {

QString Number(int32_t value, bool hex, int hexDigits) {
  // Only hexadecimal is zero-padded: 10 becomes "0A" or "10". Hue needs three digits because 359
  // is 167 in hexadecimal.
  return hex ? QStringLiteral("%1").arg(value, hexDigits, 16, QLatin1Char('0')).toUpper() : QString::number(value);
}

}  // namespace

QString ColorReadout(uint32_t rgb, bool hex) {
  return QStringLiteral("r:") + Number(rgb >> 16 & 0xFF, hex, 2) + QStringLiteral(" g:") +
         Number(rgb >> 8 & 0xFF, hex, 2) + QStringLiteral(" b:") + Number(rgb & 0xFF, hex, 2);
}

QString HsvReadout(const Hsv& hsv, bool hex) {
  return QStringLiteral("h:") + Number(hsv.h, hex, 3) + QStringLiteral(" s:") + Number(hsv.s, hex, 2) +
         QStringLiteral(" v:") + Number(hsv.v, hex, 2);
}
