// Where the floating palette bar settles: the work area's edges within 6 pixels, hanging
// from the main window's bar, and beside, above or below an image window.
#include <gtest/gtest.h>

#include "colours/palettesnap.h"

namespace {

TEST(PaletteSnapTest, Table) {
  const QRect work(0, 100, 1000, 600);  // x 0..999, y 100..699
  const int barBottom = 99;
  const QList<QRect> none;
  const QList<QRect> window{QRect(300, 300, 200, 150)};  // x 300..499, y 300..449
  struct Case {
    QRect bar;
    const QList<QRect>* windows;
    QPoint to;
  };
  for (const Case& c : {
           Case{{6, 300, 60, 140}, &none, {0, 300}},      // 6 from the left edge: onto it
           Case{{7, 300, 60, 140}, &none, {7, 300}},      // 7: stays
           Case{{-40, 300, 60, 140}, &none, {0, 300}},    // beyond the left edge: back in
           Case{{935, 300, 60, 140}, &none, {940, 300}},  // its right edge within 6 of the far edge
           Case{{934, 300, 60, 140}, &none, {934, 300}},
           Case{{500, 104, 60, 140}, &none, {500, 99}},  // hangs from the main window's bar
           Case{{500, 106, 60, 140},
                &none,
                {500, 100}},  // 7 below the bar: onto the work area's top
           Case{{500, 107, 60, 140}, &none, {500, 107}},
           Case{{500, 555, 60, 140}, &none, {500, 560}},    // its bottom within 6 of the far edge
           Case{{503, 320, 60, 140}, &window, {500, 320}},  // right of the window
           Case{{236, 320, 60, 140}, &window, {240, 320}},  // left of it
           Case{{520, 452, 60, 140}, &window, {520, 450}},  // below it
           Case{{520, 155, 60, 140}, &window, {520, 160}},  // above it
           Case{{520, 170, 60, 140}, &window, {520, 170}},  // nowhere near
       }) {
    EXPECT_EQ(SnapPaletteBar(c.bar, work, barBottom, *c.windows), c.to)
        << c.bar.x() << "," << c.bar.y();
  }
}

}  // namespace
