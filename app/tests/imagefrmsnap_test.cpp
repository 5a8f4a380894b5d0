// Image window frames in an offscreen workspace: dragging one by its caption next to
// another snaps it, dragging a frame's corner moves the touching edge of its neighbour
// while ResizeNeigh is on (but never one that has closed), and the caption's close button
// closes the frame.
#include <gtest/gtest.h>

#include <QInputDevice>
#include <QMouseEvent>
#include <QWidget>

#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/qt_app.h"
#include "window/imagefrm.h"
#include "window/imagefrmcaption.h"
#include "window/imagefrmsnap.h"

namespace {

// Qt's list of input devices must outlive the test's application object, which deletes
// the devices it owns when the process ends: create the list before the application.
const bool kInputDeviceListFirst = !QInputDevice::devices().isEmpty();

void Send(QWidget& target, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target.mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &event);
}

// Presses at `from` (frame coordinates), moves the mouse by `by` and releases.
void Drag(TImageForm& form, QPoint from, QPoint by) {
  Send(form, QEvent::MouseButtonPress, from);
  Send(form, QEvent::MouseMove, from + by);
  Send(form, QEvent::MouseButtonRelease, from + by);
}

class FrameSnapping : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace.resize(1000, 700);
    program.workspace.WorkArea = workspace.rect();
    InstallWindowSnapping(program);
    left = new TImageForm(program, &workspace);
    right = new TImageForm(program, &workspace);
    left->setGeometry(0, 0, 300, 200);
    right->setGeometry(500, 100, 300, 200);
  }
  QApplication& app = TestApp();  // before the first widget
  Program program;                // outlives the windows of its workspace
  QWidget workspace;
  TImageForm* left = nullptr;
  TImageForm* right = nullptr;
};

TEST_F(FrameSnapping, CaptionDragSnapsWithinThreePixels) {
  const QPoint title(60, 10);
  // Left edge 3 pixels from the other's last column: it moves next to it; 5 pixels: stays.
  Drag(*right, title, QPoint(-198, 0));
  EXPECT_EQ(right->geometry(), QRect(300, 100, 300, 200));
  Drag(*right, title, QPoint(4, 0));
  EXPECT_EQ(right->geometry(), QRect(304, 100, 300, 200));
  Drag(*right, title, QPoint(0, -98));  // top 2 pixels below the work area's
  EXPECT_EQ(right->geometry(), QRect(304, 0, 300, 200));
}

TEST_F(FrameSnapping, CornerDragMovesTheNeighboursEdge) {
  right->move(300, 0);
  program.units.Call<op::LinkAdjacentWindows>();
  const QPoint corner(299, 199);
  program.settings.ResizeNeigh = true;
  Drag(*left, corner, QPoint(50, 0));
  EXPECT_EQ(left->geometry(), QRect(0, 0, 350, 200));
  EXPECT_EQ(right->geometry(), QRect(350, 0, 250, 200));

  program.units.Call<op::LinkAdjacentWindows>();
  program.settings.ResizeNeigh = false;
  Drag(*left, QPoint(349, 199), QPoint(-30, 0));
  EXPECT_EQ(left->geometry(), QRect(0, 0, 320, 200));
  EXPECT_EQ(right->geometry(), QRect(350, 0, 250, 200));
  program.settings.ResizeNeigh = true;
}

TEST_F(FrameSnapping, ResizeAfterANeighbourClosedFollowsNoLink) {
  right->move(300, 0);
  program.units.Call<op::LinkAdjacentWindows>();
  delete right;  // before the timer relinks
  right = nullptr;
  Drag(*left, QPoint(299, 199), QPoint(50, 0));
  EXPECT_EQ(left->geometry(), QRect(0, 0, 350, 200));
  EXPECT_TRUE(left->Neighbours.empty());
}

TEST_F(FrameSnapping, CaptionCloseButtonClosesTheFrame) {
  right->show();
  auto* caption = right->findChild<ImageFrameCaption*>();
  ASSERT_NE(caption, nullptr);
  caption->CalculateCaption();
  const CaptionButtonPlace& close = caption->Button(sbClose).Placement();
  const QPoint centre(close.DLeft + close.DWidth / 2, close.DTop + close.DHeight / 2);
  Send(*right, QEvent::MouseButtonPress, centre);
  Send(*right, QEvent::MouseButtonRelease, centre);
  EXPECT_TRUE(right->isHidden());
}

}  // namespace
