// The effect dialog's layout arithmetic, without widgets: row heights and tops with hidden
// and unparsable rows, the thumbnail sizes, the dialog's size and fixed controls, and its
// place on screens that may lie at negative coordinates.
#include <gtest/gtest.h>

#include "effects/compformlayout.h"

namespace {

std::array<std::string, kMaxEffectParams> Entries(std::initializer_list<const char*> texts) {
  std::array<std::string, kMaxEffectParams> parText;
  size_t i = 0;
  for (const char* text : texts) parText[i++] = text;
  return parText;
}

TEST(CompFormLayout, FourSlidersWithPreviewAndThumbnailOnA640x480Image) {
  const auto rows = DialogRowKinds(
      Entries({"S,Red,0,255,1", "S,Green,0,255,2", "S,Blue,0,255,3", "S,Size,1,100,50"}), 0);
  EXPECT_EQ(ParameterRowsHeight(rows), 88);
  const auto tops = ParameterRowTops(rows);
  EXPECT_EQ((std::vector<int>(tops.begin(), tops.begin() + 4)), (std::vector<int>{4, 26, 48, 70}));

  const int n = 24;  // caption bar and frame
  const EffectDialogGeometry g =
      LayoutEffectDialogGeometry(n, ParameterRowsHeight(rows), true, {640, 480});
  // H = n + 88 + 2 + 65; the thumbnail column t = max(122, 120 + 12) = 132.
  EXPECT_EQ(g.size, QSize(396, 179));
  ASSERT_TRUE(g.thumbnail);
  EXPECT_EQ(g.thumbnailBounds, QRect(266, 22, 120, 90));
  EXPECT_EQ(g.buttonsTop, 107);
  EXPECT_EQ(g.copyrightTop, 92);
  EXPECT_EQ(g.instPreviewTop, 133);
  EXPECT_EQ(g.okCancelTop, 131);

  const EffectDialogGeometry plain = LayoutEffectDialogGeometry(n, 88, false, {640, 480});
  EXPECT_EQ(plain.size, QSize(264, 179));
  EXPECT_FALSE(plain.thumbnail);
}

TEST(CompFormLayout, ThumbnailSizesTakeTheScaleInSinglePrecision) {
  const struct {
    QSize image, thumbnail, choice;
  } cases[] = {
      // The nearest float to 0.06 lies below it: 2000 * 0.0599999986... = 119.99999...
      // (a product in single precision would round to 120 x 6).
      {{2000, 100}, {119, 5}, {120, 6}},
      {{100, 2000}, {4, 90}, {4, 90}},
      {{1, 1}, {90, 90}, {90, 90}},  // small images are enlarged
      {{640, 480}, {120, 90}, {120, 90}},
      {{65535, 1}, {119, 1}, {120, 1}},  // never below one pixel; the float scale lies below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image.width());
    EXPECT_EQ(EffectThumbnailSize(c.image.width(), c.image.height()), c.thumbnail);
    EXPECT_EQ(ImageChoiceSize(c.image.width(), c.image.height()), c.choice);
  }
  // A tall thumbnail makes the dialog at least th + 38 high, and the column at least 122.
  const EffectDialogGeometry g = LayoutEffectDialogGeometry(24, 22, true, {100, 2000});
  EXPECT_EQ(g.size, QSize(264 + 122, 24 + 90 + 38));
  EXPECT_EQ(g.thumbnailBounds, QRect(260 + (122 - 4) / 2, (152 - 24 - 90 - 21) / 2, 4, 90));
}

TEST(CompFormLayout, HiddenAndUnparsableRowsTakeNoHeight) {
  // An expert row (level digit 2) is hidden for novices and shown for experts; rows that
  // do not parse are no parameter at all.
  const auto parText = Entries({"S,Size,0,255,1", "S2,Frequency,0,255,124", "S,Bad,low,high,x",
                                "L,Palette,many,A,B,1", "C,Edges,1", "Q,Unknown,1"});
  const struct {
    int level, height;
    std::vector<int> tops;
    std::vector<bool> shown;
  } cases[] = {
      {0, 22 + 23, {4, 26, 26, 26, 26, 49}, {true, false, false, false, true, false}},
      {1, 22 + 22 + 23, {4, 26, 48, 48, 48, 71}, {true, true, false, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const auto rows = DialogRowKinds(parText, c.level);
    EXPECT_EQ(ParameterRowsHeight(rows), c.height);
    const auto tops = ParameterRowTops(rows);
    EXPECT_EQ((std::vector<int>(tops.begin(), tops.begin() + 6)), c.tops);
    for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(rows[i].shown, c.shown[i]) << i;
    EXPECT_EQ(rows[2].type, ParNone);
    EXPECT_EQ(rows[3].type, ParNone);
  }
  const int heights[][2] = {{ParButton, 26}, {ParCheck, 23}, {ParFloat, 25}, {ParImage, 94},
                            {ParInt, 25},    {ParList, 26},  {ParColor, 27}, {ParPoint, 26},
                            {ParSlider, 22}, {ParText, 20},  {ParNone, 0}};
  for (const auto& [type, height] : heights) EXPECT_EQ(ParameterRowHeight(type), height) << type;
}

TEST(CompFormLayout, PlacedAQuarterIntoTheViewAndKeptOnItsScreen) {
  const QSize dialog(396, 179);
  const struct {
    QRect view, area;
    QPoint at;
  } cases[] = {
      {{100, 50, 640, 480}, {0, 0, 1280, 1024}, {100 + 61, 50 + 75}},
      // A screen left of the primary one: negative coordinates stay where they belong.
      {{-1000, 200, 640, 480}, {-1280, 0, 1280, 1024}, {-1000 + 61, 200 + 75}},
      {{-1270, 10, 200, 100}, {-1280, 0, 1280, 1024}, {-1280, 0}},
      // Past the right and bottom edges: pulled back inside.
      {{1200, 1000, 400, 300}, {0, 0, 1280, 1024}, {1280 - 396, 1024 - 179}},
      // A view smaller than the dialog: a negative quarter, then clamped.
      {{300, 300, 100, 100}, {0, 0, 1280, 1024}, {300 - 74, 300 - 19}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view.x());
    EXPECT_EQ(PlaceEffectDialog(c.view, dialog, c.area), c.at);
  }
}

}  // namespace
