// The zoom model's tables: factors, ratio words and labels of every position, the step a
// factor reaches, the 32000-pixel cap and the small-image floor, Shift's second step, and
// the scroll position that keeps the image point under the anchor in place.
#include <gtest/gtest.h>

#include <cmath>

#include "comps/zoomband.h"
#include "document/zoom.h"

namespace {

TEST(ZoomModel, PositionsGiveFactorRatioAndLabel) {
  const struct {
    int position;
    double factor;
    uint32_t ratio;
    const char* label;
  } cases[] = {
      {32, 32, 0x10020, "32"},       {2, 2, 0x10002, "2"},          {1, 1, 0x10001, "1"},
      {0, 0.75, 0x40003, "3/4"},     {-1, 2.0 / 3, 0x30002, "2/3"}, {-2, 0.5, 0x20001, "1/2"},
      {-3, 1.0 / 3, 0x30001, "1/3"}, {-4, 0.25, 0x40001, "1/4"},    {-5, 0.2, 0x50001, "1/5"},
      {-6, 1.0 / 6, 0x60001, "1/6"}, {-7, 0.125, 0x80001, "1/8"},   {-8, 0.1, 0xA0001, "1/10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_DOUBLE_EQ(ZoomFactorAt(c.position), c.factor);
    EXPECT_EQ(ZoomRatioAt(c.position), c.ratio);
    EXPECT_EQ(ZoomLabelAt(c.position), QString::fromLatin1(c.label));
    // Every factor leads back to its own position.
    EXPECT_EQ(ZoomPositionFor(c.factor), c.position);
  }
}

TEST(ZoomModel, FactorReachesTheStepNotAboveItPlusTolerance) {
  const struct {
    double x;
    int position;
  } cases[] = {{0.664, -1},  {0.6, -2},   {0.8, 0},  {0.99, 0}, {1.0, 1},
               {2.9, 2},     {31.99, 31}, {32, 32},  {40, 32},  {1e300, 32},
               {0.2549, -4}, {0.05, -8},  {0.0, -8}, {-3, -8},  {NAN, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(ZoomPositionFor(c.x), c.position);
    EXPECT_GT(ZoomFactorAt(ZoomPositionFor(c.x)), 0);
  }
}

TEST(ZoomModel, LargeImagesAreCappedAndTinyOnesNeverReduced) {
  const struct {
    int position, width, height, shown;
  } cases[] = {{32, 2000, 1500, 16}, {1, 40000, 100, 0},    {-4, 3, 200, 1},
               {-4, 200, 3, 1},      {-4, 4, 4, -4},        {2, 16000, 10, 2},
               {3, 16000, 10, 2},    {1, 65535, 65535, -3}, {32, 1, 1, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.position);
    const int shown = CappedZoomPosition(c.position, c.width, c.height);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(ZoomModel, ShiftTakesASecondStepExceptAtTheEnds) {
  // The control has already moved one step when the second one is asked for.
  EXPECT_EQ(ShiftedZoomPosition(32, +1), 32);  // Shift-click up at 31
  EXPECT_EQ(ShiftedZoomPosition(-8, -1), -8);  // Shift-click down at -7
  EXPECT_EQ(ShiftedZoomPosition(31, +1), 32);
  EXPECT_EQ(ShiftedZoomPosition(-7, -1), -8);
  EXPECT_EQ(ShiftedZoomPosition(0, +1), 1);
  EXPECT_EQ(ShiftedZoomPosition(1, -1), 0);
}

// The image column under a screen column, by the display's own mapping, with the view
// scrolled by scroll.
int64_t ImageColumnAt(int scroll, int anchor, int position) {
  const uint32_t ratio = ZoomRatioAt(position);
  return ScreenToImage(scroll + anchor, ZoomRatio{ratio & 0xFFFF, ratio >> 16});
}

TEST(ZoomModel, AnchorPixelStaysUnderTheMouse) {
  const int positions[] = {-8, -5, -2, 0, 1, 2, 3, 7, 16, 32};
  for (int from : positions)
    for (int to : positions)
      for (int scroll : {0, 37, 1000})
        for (int anchor : {0, 5, 199, 640}) {
          const double oldFactor = ZoomFactorAt(from), newFactor = ZoomFactorAt(to);
          const int offset = scroll + anchor;  // the view sits at -scroll
          const int newScroll = AnchoredScroll(offset, newFactor, oldFactor, anchor);
          ASSERT_GE(newScroll, 0);
          // A clamped scroll cannot keep the point; otherwise it stays within the pixel
          // the truncations allow.
          if (newScroll == 0) continue;
          SCOPED_TRACE(testing::Message()
                       << from << "->" << to << " scroll " << scroll << " anchor " << anchor);
          const int64_t before = ImageColumnAt(scroll, anchor, from);
          const int64_t after = ImageColumnAt(newScroll, anchor, to);
          EXPECT_LE(std::llabs(after - before), 1 + static_cast<int64_t>(1 / newFactor));
        }
  // A zero factor of a window never laid out is taken as the new factor.
  EXPECT_EQ(AnchoredScroll(100, 2, 0, 40), 60);
  EXPECT_EQ(AnchoredScroll(10, 1, 1, 40), 0);
}

}  // namespace
