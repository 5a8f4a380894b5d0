// Saving the pixels under a preview stamp and putting them back: the part inside the
// image is kept at its own coordinates, restoring is byte-exact and happens once.
#include <gtest/gtest.h>

#include <vector>

#include "document/p_udbuf.h"
#include "editing/brushsave.h"

namespace {

using rasterkit::Pair;
using rasterkit::Rect;

std::vector<uint32_t> Pixels(const UDBuffer& doc) {
  std::vector<uint32_t> out;
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x) out.push_back(doc.At(x, y));
  return out;
}

class BrushSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.Alloc(Pair<int>(20, 12));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x)
        doc.At(x, y) = 0x01000000u * (x % 3) + static_cast<uint32_t>(x * 256 + y);
  }
  UDBuffer stamp;
  UDBuffer doc;
};

TEST_F(BrushSaveTest, TheCoveredPartComesBackExactlyOnce) {
  struct Case {
    Rect corners;  // as a tool passes them, in any order
    Rect kept;
  };
  const Case cases[] = {
      {{3, 2, 8, 6}, {3, 2, 8, 6}},       {{8, 6, 3, 2}, {3, 2, 8, 6}},
      {{-5, -4, 2, 3}, {0, 0, 2, 3}},     {{15, 9, 30, 40}, {15, 9, 19, 11}},
      {{-1, -1, 20, 12}, {0, 0, 19, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners.left);
    const std::vector<uint32_t> before = Pixels(doc);
    ASSERT_TRUE(SaveUnderBrush(stamp, doc, c.corners.left, c.corners.top, c.corners.right,
                               c.corners.bottom));
    EXPECT_EQ(stamp.Bounds(), c.kept);
    doc.Box(c.corners, 0x00ABCDEF);  // the stamp
    EXPECT_EQ(RestoreUnderBrush(stamp, doc), c.kept);
    EXPECT_EQ(Pixels(doc), before);
    EXPECT_TRUE(stamp.Empty());
    // A second restore puts nothing back over what changed since.
    doc.At(c.kept.left, c.kept.top) = 0x123456;
    EXPECT_TRUE(RestoreUnderBrush(stamp, doc).Empty());
    EXPECT_EQ(doc.At(c.kept.left, c.kept.top), 0x123456u);
    doc.At(c.kept.left, c.kept.top) = before[static_cast<size_t>(c.kept.top * 20 + c.kept.left)];
  }
}

TEST_F(BrushSaveTest, ARectangleBesideTheImageKeepsNothing) {
  EXPECT_FALSE(SaveUnderBrush(stamp, doc, 20, 0, 30, 5));
  EXPECT_FALSE(SaveUnderBrush(stamp, doc, -9, -9, -1, 11));
  EXPECT_TRUE(stamp.Empty());
  UDBuffer empty;
  EXPECT_FALSE(SaveUnderBrush(stamp, empty, 0, 0, 3, 3));
}

}  // namespace
