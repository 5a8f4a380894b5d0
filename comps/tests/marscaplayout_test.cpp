// Caption arithmetic: the layout for border styles and icons, gradient bands, rounding of
// MulDiv and the system menu's available items.
#include <gtest/gtest.h>

#include "comps/marscaplayout.h"

namespace {

// Checks caption geometry, integer scaling, gradient bands and system menu states against literal
// expected values, so no window or running application is needed. The layout test hands a window
// size, border style, icon set and iconic flag to CalculateCaption, then compares four rectangles
// and the placement of four buttons. The hit rectangle test starts from a hand-made placement
// instead, so it does not depend on the layout. The tests share no state and can run in any order.
struct ButtonRow {
  bool visible, enabled;
  int left, top, width, height;
};

// Positions run inwards from the window's edge. In the dialog row a frame of 3 leaves a caption
// 300 - 2 * 3 = 294 wide and 19 - 1 = 18 high, ending at x = 297. Close starts one 18-pixel cell
// before that, at 279, and is 18 - 2 = 16 wide and 18 - 4 = 14 high.
TEST(CalculateCaption, LayoutTable) {
  const CaptionMetrics m;  // frames 3/4, caption 19, small caption 15, cells 18 x 18, small cell 15
  struct Case {
    const char* name;
    QSize window;
    TFormBorderStyle style;
    uint8_t icons;
    bool iconic;
    QRect caption, icon, buttons, title;
    ButtonRow close, minimize, maximize, help;
  };
  // A hidden button is compared by its visible flag only, so the remaining values here have no
  // effect.
  const ButtonRow hidden{false, true, 0, 0, 0, 0};
  // The title takes what the icon and buttons leave, with 2 pixels free on either side. In the
  // minimise-only row it starts at 4 + 18 + 2 = 24 and ends at 346 - 2 = 344, which gives 320.
  // Without a border the caption height is 0 and the vertical insets make the title's height -4,
  // which is expected unclamped.
  const Case cases[] = {
      // Help sits 2 pixels left of close; a dialog has no icon and no minimise or maximise.
      {"dialog with help",
       {300, 200},
       bsDialog,
       biSystemMenu | biHelp | biMaximize,
       false,
       QRect(3, 3, 294, 18),
       QRect(3, 3, 0, 18),
       QRect(263, 5, 34, 14),
       QRect(5, 5, 256, 14),
       {true, true, 279, 5, 16, 14},
       hidden,
       hidden,
       {true, true, 261, 5, 16, 14}},
      // Minimise alone brings the maximise button along, disabled; help is dropped.
      {"sizeable minimise only",
       {400, 300},
       bsSizeable,
       biSystemMenu | biMinimize | biHelp,
       false,
       QRect(4, 4, 392, 18),
       QRect(4, 4, 18, 18),
       QRect(346, 6, 50, 14),
       QRect(24, 6, 320, 14),
       {true, true, 378, 6, 16, 14},
       {true, true, 344, 6, 16, 14},
       {true, false, 360, 6, 16, 14},
       hidden},
      {"tool window",
       {200, 100},
       bsToolWindow,
       biSystemMenu | biMinimize | biMaximize | biHelp,
       false,
       QRect(3, 3, 194, 14),
       QRect(3, 3, 0, 14),
       QRect(180, 5, 17, 10),
       QRect(5, 5, 173, 10),
       {true, true, 182, 5, 13, 10},
       hidden,
       hidden,
       hidden},
      {"iconic sizeable uses the thin frame",
       {160, 30},
       bsSizeable,
       biSystemMenu,
       true,
       QRect(3, 3, 154, 18),
       QRect(3, 3, 18, 18),
       QRect(139, 5, 18, 14),
       QRect(23, 5, 114, 14),
       {true, true, 139, 5, 16, 14},
       hidden,
       hidden,
       hidden},
      {"no system menu",
       {300, 200},
       bsSingle,
       biMinimize | biMaximize,
       false,
       QRect(3, 3, 294, 18),
       QRect(3, 3, 0, 18),
       QRect(297, 5, 0, 14),
       QRect(5, 5, 290, 14),
       hidden,
       hidden,
       hidden,
       hidden},
      {"no border",
       {300, 200},
       bsNone,
       biSystemMenu,
       false,
       QRect(0, 0, 300, 0),
       QRect(0, 0, 0, 0),
       QRect(300, 2, 0, -4),
       QRect(2, 2, 296, -4),
       hidden,
       hidden,
       hidden,
       hidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptionLayout l = CalculateCaption(c.window, c.style, c.icons, c.iconic, m);
    EXPECT_EQ(l.caption, c.caption);
    EXPECT_EQ(l.icon, c.icon);
    // With 18-pixel cells the span is 18 for close plus 16 for each further button: 34 with help,
    // 50 with minimise and maximise.
    EXPECT_EQ(l.buttons, c.buttons);
    EXPECT_EQ(l.title, c.title);
    const ButtonRow expected[4] = {c.close, c.minimize, c.maximize, c.help};
    // The index into button runs close, minimise, maximise, help, so the array above has to keep
    // that order.
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(kind);
      const CaptionButtonPlace& p = l.button[kind];
      EXPECT_EQ(p.visible, expected[kind].visible);
      if (!p.visible) continue;
      EXPECT_EQ(p.enabled, expected[kind].enabled);
      EXPECT_EQ(QRect(p.DLeft, p.DTop, p.DWidth, p.DHeight),
                QRect(expected[kind].left, expected[kind].top, expected[kind].width,
                      expected[kind].height));
    }
  }
}

// The hit area extends 2 pixels above and below the drawn button: 10 - 2 = 8 and 14 + 4 = 18. For
// close in the dialog row, 279 + 16 + 2 = 297 is exactly the caption's right end.
TEST(CalculateCaption, CloseHitRectReachesTwoPixelsFurtherRight) {
  const CaptionButtonPlace place{true, true, 100, 10, 16, 14};
  EXPECT_EQ(ButtonHitRect(sbClose, place), QRect(100, 8, 18, 18));
  EXPECT_EQ(ButtonHitRect(sbHelp, place), QRect(100, 8, 16, 18));
}

TEST(MulDiv, RoundsHalvesAwayFromZeroWithoutOverflow) {
  struct Case {
    int a, b, c, result;
  };
  // 15 / 2 = 7.5 gives 8 and -7.5 gives -8, while 7 / 3 goes down to 2 and 8 / 3 up to 3. The
  // product 2^30 * 8 = 2^33 needs more than 32 bits before the division brings it back to 2^29. A
  // zero divisor yields -1.
  for (Case k : {Case{5, 3, 2, 8}, Case{-5, 3, 2, -8}, Case{5, -3, -2, 8}, Case{7, 1, 3, 2},
                 Case{8, 1, 3, 3}, Case{1 << 30, 8, 16, 1 << 29}, Case{1, 1, 0, -1}})
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.result) << k.a << "*" << k.b << "/" << k.c;
}

TEST(GradientBands, SixtyFourBandsOfTenPixels) {
  const QColor begin(0, 0, 0x80), end(0x20, 0x40, 0xFF);
  const std::vector<GradientBand> bands = GradientBands(640, 64, begin, end);
  ASSERT_EQ(bands.size(), 64u);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(bands[i].x0, 10 * i);
    EXPECT_EQ(bands[i].x1, 10 * i + 10);
  }
  // Colours are spread over n - 1 steps, so both end colours appear exactly.
  EXPECT_EQ(bands.front().color, begin.rgb());
  EXPECT_EQ(bands.back().color, end.rgb());
  // Band 32 of 63 steps: 32 * 32 / 63 = 16.25, 64 * 32 / 63 = 32.51, 127 * 32 / 63 = 64.51.
  EXPECT_EQ(bands[32].color, qRgb(16, 33, 0x80 + 65));
}

TEST(GradientBands, FewBandsAndUnevenWidths) {
  const QColor begin(10, 20, 30), end(200, 100, 0);
  // A single band has no steps to divide by, and it takes the begin colour.
  const auto one = GradientBands(640, 1, begin, end);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].x0, 0);
  EXPECT_EQ(one[0].x1, 640);
  EXPECT_EQ(one[0].color, begin.rgb());
  EXPECT_TRUE(GradientBands(640, 0, begin, end).empty());
  EXPECT_TRUE(GradientBands(640, -3, begin, end).empty());
  // Bands always tile the bar without gaps, also when the width does not divide evenly
  // or there are more bands than pixels.
  for (auto [width, n] : {std::pair{100, 3}, std::pair{7, 64}, std::pair{641, 64}}) {
    const auto bands = GradientBands(width, n, begin, end);
    ASSERT_EQ(bands.size(), static_cast<size_t>(n));
    int x = 0;
    for (const GradientBand& b : bands) {
      EXPECT_EQ(b.x0, x);
      // Empty bands are allowed: 64 bands over 7 pixels leave at least 57 of them without width.
      EXPECT_GE(b.x1, b.x0);
      x = b.x1;
    }
    EXPECT_EQ(x, width);
  }
}

// Restore needs a zoomed or iconic window, move and size need neither. Minimise needs canMin and a
// window that is not iconic, maximise needs canMax and one that is not zoomed. The default item is
// Restore when that is available, otherwise Close.
TEST(SystemMenuItems, GreyingByState) {
  struct Case {
    bool zoomed, iconic, canMin, canMax;
    bool restore, move, size, minimize, maximize;
    SysCommand defaultItem;
  };
  const Case cases[] = {
      {false, false, true, true, false, true, true, true, true, SysCommand::Close},
      {true, false, true, true, true, false, false, true, false, SysCommand::Restore},
      {false, true, true, true, true, false, false, false, true, SysCommand::Restore},
      {false, false, true, false, false, true, true, true, false,
       SysCommand::Close},  // maximise disabled
      {false, false, false, false, false, true, true, false, false, SysCommand::Close},
  };
  for (const Case& c : cases) {
    const SystemMenuState s = SystemMenuItems(c.zoomed, c.iconic, c.canMin, c.canMax);
    SCOPED_TRACE(testing::Message() << c.zoomed << c.iconic << c.canMin << c.canMax);
    EXPECT_EQ(s.restore, c.restore);
    EXPECT_EQ(s.move, c.move);
    EXPECT_EQ(s.size, c.size);
    EXPECT_EQ(s.minimize, c.minimize);
    EXPECT_EQ(s.maximize, c.maximize);
    EXPECT_EQ(s.defaultItem, c.defaultItem);
  }
}

}  // namespace
