// Test face: every character is a solid box of width x height pixels, a space a blank
// one, so that every measure and every drawn pixel can be worked out by hand.
#pragma once

#include <QString>

#include "rasterkit/buffer.h"
#include "text/textface.h"

class BoxFace : public TextFace {
 public:
  BoxFace(int width, int height) : width_(width), height_(height) {}
  rasterkit::Pair<int> Extent(const QString& text) override {
    if (text.isEmpty()) return {0, 0};
    return {static_cast<int>(text.size()) * width_, height_};
  }
  void Draw(rasterkit::Buffer& target, rasterkit::Pair<int> at, const QString& text,
            uint32_t colour) override {
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == QLatin1Char(' ')) continue;
      const int x = at.x + static_cast<int>(i) * width_;
      target.Box(rasterkit::Rect(x, at.y, x + width_ - 1, at.y + height_ - 1), colour);
    }
  }

 private:
  int width_, height_;
};
