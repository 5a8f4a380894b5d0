// TBuffer: zoom reduction and repaint rules, update rectangles, pre-scaling choice, and
// offscreen grabs of the placeholder and of shown pixels.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <string>
#include <vector>

#include "comps/tbuffer.h"
#include "support/widget_app.h"

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

TEST(TBufferZoom, StoredReduced) {
  struct Case {
    int z, stored;
  };
  for (Case c : {Case{6 | 4 << 16, 3 | 2 << 16}, Case{4 | 1 << 16, 4}, Case{3 | 3 << 16, 1},
                 Case{4, 4}, Case{1 | 10 << 16, 1 | 10 << 16},
                 Case{5000 | 10000 << 16, 1 | 2 << 16}, Case{0 | 7 << 16, 0},
                 Case{2 | -4 * 65536, 1 | 2 << 16}, Case{int(0x80000001u), int(0x80000001u)}})
    EXPECT_EQ(TBuffer::ReducedZoom(c.z), c.stored) << std::hex << c.z;
}

TEST(TBufferZoom, RatioCountsZeroPartsAsOne) {
  struct Case {
    int zoom;
    int64_t n, d;
  };
  for (Case c : {Case{1, 1, 1}, Case{4, 4, 1}, Case{3 | 2 << 16, 3, 2}, Case{0, 1, 1},
                 Case{int(1u | 32768u << 16), 1, 32768}}) {
    const ZoomRatio r = TBuffer::RatioOf(c.zoom);
    EXPECT_EQ(r.n, c.n);
    EXPECT_EQ(r.d, c.d);
  }
}

TEST(TBufferZoom, SameZoomDoesNotRepaint) {
  WidgetApp();
  Buffer pixels;
  pixels.Alloc(Pair<int>(4, 4));
  pixels.Box(pixels.Bounds(), 0x808080);
  TBuffer view;
  view.resize(8, 8);
  view.SetBuffer(&pixels);
  int paints = 0;
  view.OnPaint = [&](TBuffer&, QPainter&) { ++paints; };
  view.show();
  QApplication::processEvents();
  const int settled = paints;
  ASSERT_GT(settled, 0);

  view.SetZoom(2 | 2 << 16);  // stored as 1, already the value
  QApplication::processEvents();
  EXPECT_EQ(paints, settled);

  view.SetZoom(4 | 2 << 16);
  QApplication::processEvents();
  EXPECT_EQ(view.GetZoom(), 2);
  EXPECT_EQ(paints, settled + 1);
}

// What the window system was last given for the view: its backing store, not a fresh render.
QImage OnScreen(TBuffer& view) {
  return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(TBufferPaint, SettingTheShownBufferAgainShowsItsNewPixels) {
  WidgetApp();
  Buffer pixels;
  pixels.Alloc(Pair<int>(4, 4));
  pixels.Box(pixels.Bounds(), 0x808080);
  TBuffer view;
  view.resize(4, 4);
  view.SetBuffer(&pixels);
  view.show();
  QApplication::processEvents();
  ASSERT_EQ(OnScreen(view).pixel(2, 2), 0xFF808080u);
  // The owner replaces the pixels behind the same Buffer (a file read back into it).
  pixels.Box(pixels.Bounds(), 0x00FF00);
  view.SetBuffer(&pixels);
  QApplication::processEvents();
  EXPECT_EQ(OnScreen(view).pixel(2, 2), 0xFF00FF00u);
}

TEST(TBufferPaint, MoreThanTenRectanglesPaintTheirBoundingRectangle) {
  QRegion ten, eleven;
  for (int i = 0; i < 11; ++i) {
    const QRect r(i * 10, i * 5, 4, 3);
    if (i < 10) ten += r;
    eleven += r;
  }
  ASSERT_EQ(ten.rectCount(), 10);
  ASSERT_EQ(eleven.rectCount(), 11);
  const std::vector<QRect> own = TBuffer::RectanglesToPaint(ten);
  EXPECT_EQ(own, std::vector<QRect>(ten.begin(), ten.end()));
  EXPECT_EQ(TBuffer::RectanglesToPaint(eleven), std::vector<QRect>{QRect(0, 0, 104, 53)});
}

TEST(TBufferPaint, PrescalingFromOneThirtySecondToThirtyTwo) {
  struct Case {
    ZoomRatio zoom;
    bool prescaled;
  };
  TBuffer::StretchPatch = true;
  for (Case c : {Case{{1, 32}, true}, Case{{32, 1}, true}, Case{{3, 2}, true}, Case{{1, 33}, false},
                 Case{{33, 1}, false}, Case{{65, 2}, false}, Case{{64, 2}, true}})
    EXPECT_EQ(TBuffer::UsesPrescaling(c.zoom), c.prescaled) << c.zoom.n << "/" << c.zoom.d;
  TBuffer::StretchPatch = false;
  EXPECT_FALSE(TBuffer::UsesPrescaling({2, 1}));
}

TEST(TBufferPaint, PlaceholderWithoutPixelsThenOnPaint) {
  WidgetApp();
  TBuffer view;
  view.resize(20, 20);
  int paints = 0;
  view.OnPaint = [&](TBuffer& sender, QPainter&) {
    EXPECT_EQ(&sender, &view);
    ++paints;
  };
  Buffer none;
  for (Buffer* shown : {static_cast<Buffer*>(nullptr), &none}) {
    view.SetBuffer(shown);
    const QImage grab = view.grab().toImage();
    struct Case {
      int x, y;
      QRgb colour;
    };
    for (Case c : {Case{0, 0, 0xFFFFFFFF}, Case{19, 0, 0xFFFFFFFF}, Case{0, 19, 0xFFFFFFFF},
                   Case{19, 19, 0xFFFFFFFF}, Case{10, 0, 0xFFFFFFFF}, Case{7, 7, 0xFFFFFFFF},
                   Case{12, 7, 0xFFFFFFFF}, Case{7, 5, 0xFF000000}, Case{10, 3, 0xFF000000}})
      EXPECT_EQ(grab.pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
  }
  EXPECT_EQ(paints, 2);
}

TEST(TBufferPaint, RefreshOffDrawsNothingAndFiresNothing) {
  WidgetApp();
  TBuffer view;
  view.resize(10, 10);
  bool fired = false;
  view.OnPaint = [&](TBuffer&, QPainter&) { fired = true; };
  view.Refresh = false;
  view.grab();
  EXPECT_FALSE(fired);
}

// A 3 x 2 picture whose words carry pixel flags in the top byte, shown at zoom 2.
struct FlaggedPicture {
  Buffer pixels;
  FlaggedPicture() {
    pixels.Alloc(Pair<int>(3, 2));
    const uint32_t words[6] = {0x04FF0000, 0x0100FF00, 0x000000FF,
                               0x02808080, 0xFF102030, 0x00FFFFFF};
    for (int i = 0; i < 6; ++i) pixels.At(i % 3, i / 3) = words[i];
  }
};

TEST(TBufferPaint, ShowsPixelsOpaqueAtTheZoom) {
  WidgetApp();
  FlaggedPicture pic;
  TBuffer view;
  view.resize(8, 5);
  view.SetBuffer(&pic.pixels);
  view.SetZoom(2);
  const QImage grab = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb background = view.palette().color(view.backgroundRole()).rgb();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) {
      const QRgb want = x < 6 && y < 4 ? pic.pixels.At(x / 2, y / 2) | 0xFF000000 : background;
      EXPECT_EQ(grab.pixel(x, y), want) << x << "," << y;
    }
}

TEST(TBufferPaint, OwnGammaWhenNotUsingTheGlobalOne) {
  WidgetApp();
  FlaggedPicture pic;
  TBuffer view;
  view.resize(3, 2);
  view.SetBuffer(&pic.pixels);
  view.UseGlobalICM = false;
  view.ICM = true;
  view.UseGlobalGammaCorr = false;
  view.GammaCorr = true;
  view.GammaRed = view.GammaGreen = view.GammaBlue = 2 * kDisplayGamma;
  const QImage grab = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(grab.pixel(0, 1), 0xFF404040u);  // 0x80 squared: round(128 * 128 / 255) = 0x40
  view.ICM = false;                          // no colour management, no gamma
  EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(0, 1), 0xFF808080u);
}

// White pictures with one-pixel black lines, reduced with smoothing: each screen pixel is
// the average of the image pixels it covers, so no line falls between two samples.
TEST(TBufferPaint, SmoothedReductionsAverageWhatEachScreenPixelCovers) {
  WidgetApp();
  struct Case {
    int zoom, width, height;
    std::vector<int> lines;     // image columns drawn black
    std::vector<int> expected;  // grey of each screen column
  };
  const std::vector<Case> cases = {
      // 2:3: screen pixel i covers image columns 1.5i .. 1.5i + 1.5, so a line shows at
      // two thirds (85) when it fills one screen pixel's whole column and at one third
      // (170) in each of two screen pixels when it straddles them.
      {2 | 3 << 16, 15, 3, {3, 7, 11}, {255, 255, 85, 255, 170, 170, 255, 85, 255, 255}},
      // 1:4: a line is a quarter of its screen pixel: 255 * 3 / 4 = 191.25.
      {1 | 4 << 16, 16, 8, {5}, {255, 191, 255, 255}},
  };
  TBuffer::StretchPatch = true;
  for (const Case& c : cases) {
    Buffer pixels;
    pixels.Alloc(Pair<int>(c.width, c.height));
    // Flag bytes in the top byte do not count.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels.At(x, y) = 0x04FFFFFF;
    for (int x : c.lines)
      for (int y = 0; y < c.height; ++y) pixels.At(x, y) = 0x01000000;
    TBuffer view;
    view.resize(static_cast<int>(c.expected.size()), 2);
    view.SetBuffer(&pixels);
    view.SetZoom(c.zoom);
    const QImage grab = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < static_cast<int>(c.expected.size()); ++x) {
        const int grey = c.expected[x];
        EXPECT_EQ(grab.pixel(x, y), qRgb(grey, grey, grey)) << std::hex << c.zoom << " " << x;
      }
  }
  TBuffer::StretchPatch = false;
}

TEST(TBufferEvents, EnterAndLeaveReachTheirHandlers) {
  WidgetApp();
  TBuffer view;
  std::vector<std::string> seen;
  view.OnMouseEnter = [&](TBuffer& sender) { seen.push_back(&sender == &view ? "enter" : "?"); };
  view.OnMouseLeave = [&](TBuffer& sender) { seen.push_back(&sender == &view ? "leave" : "?"); };
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &enter);
  QApplication::sendEvent(&view, &leave);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
}

TEST(TBufferSettings, ApplySettingsSetsTheShared) {
  TBuffer::ApplySettings({true, true, true, 0x1CCCD, 0x1E148, 0x20000});
  EXPECT_TRUE(TBuffer::StretchPatch);
  EXPECT_TRUE(TBuffer::GlobalICM);
  EXPECT_TRUE(TBuffer::GlobalGammaCorr);
  EXPECT_EQ(TBuffer::GlobalGammaRed, 0x1CCCDu);
  EXPECT_EQ(TBuffer::GlobalGammaGreen, 0x1E148u);
  EXPECT_EQ(TBuffer::GlobalGammaBlue, 0x20000u);
  TBuffer::ApplySettings({false, false, false, kDisplayGamma, kDisplayGamma, kDisplayGamma});
}

}  // namespace
