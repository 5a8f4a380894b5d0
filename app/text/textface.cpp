// The system font behind the text tool.
#include "text/textface.h"

// Rounds by adding half the divisor: 11 points give (1056 + 36) / 72 = 15. The 64-bit product
// cannot overflow for any int32_t size.
int32_t PointsToPixels(int32_t points) {
  return static_cast<int32_t>((int64_t{points} * 96 + 36) / 72);
}

rasterkit::Pair<int> SystemTextFace::Extent(const QString& text) {
  return rasterkit::Buffer::GetTextExtent(font_, text.toStdString());
}

void SystemTextFace::Draw(rasterkit::Buffer& target, rasterkit::Pair<int> at, const QString& text,
                          uint32_t colour) {
  target.OutText(font_, at, text.toStdString(), colour);
}
