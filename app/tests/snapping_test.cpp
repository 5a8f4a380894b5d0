// Snapping and linked resizing over plain rectangles: snap distances, the neighbour links,
// and how far a dragged edge moves the touching edges of the windows beside it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "window/snapping.h"

namespace {

// Takes bounds exactly as given and enforces no least size, so a limit that shows up in a result
// comes from the snapping code and not from the window.
class Frame : public SnapWindow {
 public:
  Frame(QRect bounds, bool iconic) : bounds_(bounds), iconic_(iconic) {}
  QRect Bounds() const override { return bounds_; }
  void SetBounds(const QRect& bounds) override { bounds_ = bounds; }
  bool Iconic() const override { return iconic_; }

 private:
  QRect bounds_;
  bool iconic_;
};

// Owns the frames and keeps the list of plain pointers that the snapping functions take. Both
// lists follow the order of the rectangles, so an index in a test names the same window in each.
struct Desk {
  // iconic may be shorter than rects; windows beyond its end are not minimised. The index is
  // compared with the size before the element is read.
  explicit Desk(const std::vector<QRect>& rects, const std::vector<bool>& iconic = {}) {
    for (size_t i = 0; i < rects.size(); ++i) {
      owned.push_back(std::make_unique<Frame>(rects[i], i < iconic.size() && iconic[i]));
      // The pointer stays valid while the lists grow, because each frame has its own heap
      // allocation.
      frames.push_back(owned.back().get());
    }
  }
  // Returns copies, so the result does not follow later moves.
  std::vector<QRect> Bounds() const {
    std::vector<QRect> out;
    for (SnapWindow* f : frames) out.push_back(f->Bounds());
    return out;
  }
  std::vector<std::unique_ptr<Frame>> owned;
  std::vector<SnapWindow*> frames;
};

// The sides lie at 1000 and 700, although QRect::right() and bottom() would give 999 and 699. A
// window 200 wide is therefore flush at x = 800.
const QRect kWork(0, 0, 1000, 700);

TEST(WMMoving, SnapTable) {
  struct Case {
    const char* name;
    std::vector<QRect> others;
    // -50 puts the bar too far above the desk to attract a window in these rows. With 40 a top at
    // 43 snaps to 40 itself, not to the row after it.
    int barLastRow;
    QPoint proposed, expected;  // top-left of a 200 x 100 window
  };
  // An edge snaps at a distance of 3 and stays at 4. On the right side 797 + 200 = 997 is 3 short
  // of 1000, so x becomes 800. The windows need not overlap in the other direction: the one at y =
  // 420 snaps to a neighbour that ends at y = 350. In the last row the first window asks for x =
  // 100 and the second for 102, and the second wins.
  const Case cases[] = {
      {"3 from the left side snaps", {}, -50, {3, 300}, {0, 300}},
      {"4 from the left side stays", {}, -50, {4, 300}, {4, 300}},
      {"3 beyond the left side snaps back", {}, -50, {-3, 300}, {0, 300}},
      // The work area's right side is exclusive: the window ends flush with it.
      {"right side", {}, -50, {797, 300}, {800, 300}},
      {"4 from the right side stays", {}, -50, {796, 300}, {796, 300}},
      {"bottom side", {}, -50, {400, 603}, {400, 600}},
      {"top side", {}, -50, {400, -2}, {400, 0}},
      {"the row under the bar", {}, 40, {400, 43}, {400, 40}},
      {"4 from the bar stays", {}, 40, {400, 44}, {400, 44}},
      {"bar beats the work area's top", {}, 2, {400, 1}, {400, 2}},
      {"left edge onto another's right", {{300, 200, 250, 150}}, -50, {552, 420}, {550, 420}},
      {"4 from another's right stays", {{300, 200, 250, 150}}, -50, {554, 420}, {554, 420}},
      {"right edge onto another's left", {{300, 200, 250, 150}}, -50, {102, 420}, {100, 420}},
      {"top onto another's bottom", {{300, 200, 250, 150}}, -50, {600, 351}, {600, 350}},
      {"bottom onto another's top", {{300, 200, 250, 150}}, -50, {600, 97}, {600, 100}},
      {"the last matching window wins",
       {{300, 200, 250, 150}, {0, 500, 102, 50}},
       -50,
       {101, 420},
       {102, 420}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QRect> rects = c.others;
    // The moving window goes last, with bounds that only fill its place; the position under test
    // is in r.
    rects.push_back(QRect(0, 0, 200, 100));
    Desk desk(rects);
    QRect r(c.proposed, QSize(200, 100));
    WMMoving(desk.frames, *desk.frames.back(), r, kWork, c.barLastRow);
    // The size is compared too, since snapping must move the window and not resize it.
    EXPECT_EQ(r, QRect(c.expected, QSize(200, 100)));
  }
}

TEST(LinkAdjacentWindows, LinksTouchingEdgesOnly) {
  // 0 and 1 side by side; 2 far to the right of 0 but with its top on 0's bottom row
  // coordinate; 3 minimised beside 1; 4 one pixel right of 1.
  Desk desk({{0, 0, 300, 200},
             {300, 0, 300, 250},
             {650, 200, 100, 100},
             {600, 0, 300, 200},
             {601, 20, 50, 50}},
            {false, false, false, true, false});
  // Windows 0 and 2 share no column, since 0 ends at x = 300 and 2 starts at 650. They are still
  // linked, because only the coordinate of the edges counts.
  LinkAdjacentWindows(desk.frames);
  // Reads the lists as they are at each call, so the same lambda serves before and after the links
  // change. The order of the links is part of the comparison.
  const auto links = [&](int i) {
    std::vector<std::pair<int, SnapWindow*>> out;
    for (const NDesc& d : desk.frames[i]->Neighbours) out.push_back({d.side, d.other});
    return out;
  };
  SnapWindow* const* f = desk.frames.data();
  using L = std::vector<std::pair<int, SnapWindow*>>;
  // Sides are numbered clockwise from the top: 0 top, 1 right, 2 bottom, 3 left. A link is kept at
  // both ends with opposite sides, so 1 on window 0 matches 3 on window 1, and 2 matches 0.
  EXPECT_EQ(links(0), (L{{1, f[1]}, {2, f[2]}}));
  EXPECT_EQ(links(1), (L{{3, f[0]}}));
  EXPECT_EQ(links(2), (L{{0, f[0]}}));
  EXPECT_EQ(links(3), L{});
  EXPECT_EQ(links(4), L{});

  // Rebuilding starts afresh; a link to a window already linked only changes its side.
  LinkAdjacentWindows(desk.frames);
  // Still two links and not four, so the old lists were emptied before the new search.
  EXPECT_EQ(links(0), (L{{1, f[1]}, {2, f[2]}}));
  AddNeighbour(*f[0], 3, *f[1]);
  // The entry is changed in place and keeps its position in front of window 2.
  EXPECT_EQ(links(0), (L{{3, f[1]}, {2, f[2]}}));

  // Removes the window's own links and also those that point to it from the others. Windows 1 and
  // 2 had no other link, so their lists end up empty.
  UnlinkWindow(desk.frames, *f[0]);
  EXPECT_EQ(links(0), L{});
  EXPECT_EQ(links(1), L{});
  EXPECT_EQ(links(2), L{});
}

// Each row gives the layout, the rectangle proposed for window 0, the rectangle it is corrected to
// and where the other windows end up.
TEST(WMSizing, LinkedResizeTable) {
  struct Case {
    const char* name;
    std::vector<QRect> before;
    std::vector<bool> iconic;
    QRect proposed;  // for window 0
    bool linked;
    QRect corrected;
    std::vector<QRect> after;  // windows 1..
  };
  // The least size is 192 by 96. A neighbour 210 wide can give up 210 - 192 = 18, so a drag of 50
  // stops at 418. A window 120 high can give up 24, so the top edge stops at 300 - 24 = 276. A
  // neighbour's far edge stays in place: in the row of three, the second shrinks to 250 and the
  // third is not touched.
  const Case cases[] = {
      {"right edge 50 moves the neighbour's left edge 50",
       {{0, 0, 400, 300}, {400, 0, 400, 300}},
       {},
       {0, 0, 450, 300},
       true,
       {0, 0, 450, 300},
       {{450, 0, 350, 300}}},
      {"a 210 wide neighbour limits 50 to 18",
       {{0, 0, 400, 300}, {400, 0, 210, 300}},
       {},
       {0, 0, 450, 300},
       true,
       {0, 0, 418, 300},
       {{418, 0, 192, 300}}},
      {"three in a row: only the second moves",
       {{0, 0, 300, 300}, {300, 0, 300, 300}, {600, 0, 300, 300}},
       {},
       {0, 0, 350, 300},
       true,
       {0, 0, 350, 300},
       {{350, 0, 250, 300}, {600, 0, 300, 300}}},
      {"left edge pulls the left neighbour's right edge",
       {{400, 0, 400, 300}, {0, 0, 400, 300}},
       {},
       {360, 0, 440, 300},
       true,
       {360, 0, 440, 300},
       {{0, 0, 360, 300}}},
      {"bottom edge moves the window below",
       {{0, 0, 400, 300}, {0, 300, 400, 300}},
       {},
       {0, 0, 400, 320},
       true,
       {0, 0, 400, 320},
       {{0, 320, 400, 280}}},
      {"top edge limited by the window above",
       {{0, 300, 400, 300}, {0, 180, 400, 120}},
       {},
       {0, 250, 400, 350},
       true,
       {0, 276, 400, 324},
       {{0, 180, 400, 96}}},
      // The window right of 0 meets the one below 0 at a corner, so its bottom follows too.
      {"a corner moves the windows right and below",
       {{0, 0, 400, 300}, {400, 0, 400, 300}, {0, 300, 400, 300}},
       {},
       {0, 0, 410, 310},
       true,
       {0, 0, 410, 310},
       {{410, 0, 390, 310}, {0, 310, 400, 290}}},
      {"the dragged window keeps the least width",
       {{0, 0, 200, 300}, {200, 0, 400, 300}},
       {},
       {0, 0, 170, 300},
       true,
       {0, 0, 192, 300},
       {{192, 0, 408, 300}}},
      // A neighbour already narrower than the least width blocks the drag instead of
      // pushing the edge back the other way.
      {"a narrow neighbour holds the edge",
       {{0, 0, 400, 300}, {400, 0, 150, 300}},
       {},
       {0, 0, 410, 300},
       true,
       {0, 0, 400, 300},
       {{400, 0, 150, 300}}},
      {"a narrow neighbour may grow",
       {{0, 0, 400, 300}, {400, 0, 150, 300}},
       {},
       {0, 0, 390, 300},
       true,
       {0, 0, 390, 300},
       {{390, 0, 160, 300}}},
      {"a minimised window is never linked",
       {{0, 0, 400, 300}, {400, 0, 400, 300}},
       {false, true},
       {0, 0, 450, 300},
       true,
       {0, 0, 450, 300},
       {{400, 0, 400, 300}}},
      {"unlinked: nothing else moves and no least size",
       {{0, 0, 400, 300}, {400, 0, 400, 300}},
       {},
       {0, 0, 100, 300},
       false,
       {0, 0, 100, 300},
       {{400, 0, 400, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk(c.before, c.iconic);
    // Has to come before the resize, which finds the windows to move through these links. The row
    // with the minimised window depends on this step leaving it out.
    LinkAdjacentWindows(desk.frames);
    SnapWindow& self = *desk.frames[0];
    QRect r = c.proposed;
    // The dragged edges come from comparing the current bounds with the proposal, so they must be
    // worked out while r still holds the proposal. WMSizing then corrects r in place.
    WMSizing(desk.frames, self, DraggedEdges(self.Bounds(), r), r, c.linked);
    EXPECT_EQ(r, c.corrected);
    const std::vector<QRect> bounds = desk.Bounds();
    // Window 0 is skipped here, as its result is in r and its own bounds must still be the old
    // ones.
    EXPECT_EQ(std::vector<QRect>(bounds.begin() + 1, bounds.end()), c.after);
    EXPECT_EQ(bounds[0], c.before[0]) << "the caller sizes the dragged window";
  }
}

}  // namespace
