/*
 * Formats a colour as three letter-and-number pairs on one line; both public functions feed the
 * same template.
 */
#include "shell/colorreadout.h"

namespace {

// hexDigits is a minimum width: 10 at two digits gives "0A". Decimal ignores it.
QString Number(uint32_t value, bool hex, int hexDigits) {
  return hex ? QStringLiteral("%1").arg(value, hexDigits, 16, QLatin1Char('0')).toUpper()
             : QString::number(value);
}

QString Readout(const char* names, uint32_t a, uint32_t b, uint32_t c, bool hex,
                int firstHexDigits) {
  return QStringLiteral("%1:%2 %3:%4 %5:%6")
      .arg(QLatin1Char(names[0]))
      .arg(Number(a, hex, firstHexDigits))
      .arg(QLatin1Char(names[1]))
      .arg(Number(b, hex, 2))
      .arg(QLatin1Char(names[2]))
      .arg(Number(c, hex, 2));
}

}  // namespace

QString ColorReadout(uint32_t rgb, bool hex) {
  return Readout("rgb", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, hex, 2);
}

// Hue 359 is 167 in hexadecimal, hence the third digit.
QString HsvReadout(int h, int s, int v, bool hex) {
  return Readout("hsv", static_cast<uint32_t>(h), static_cast<uint32_t>(s),
                 static_cast<uint32_t>(v), hex, 3);
}
