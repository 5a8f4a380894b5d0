/*
 * Works out where windows go and, in two cases, moves them there. The geometry sits in functions
 * that only take rectangles and return a point; the others fetch screens or the workspace and pass
 * them on. RestorePosition feeds the available screen areas to CaptionOnScreen, and
 * RememberedOrCentred feeds WorkAreaOnScreen to CentredPanelPosition.
 */
#include "window/screencenter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>

#include "window/imagewindow.h"

void CenterOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  window.move((area.width() - window.width()) / 2, (area.height() - window.height()) / 2);
}

QPoint CaptionOnScreen(QPoint topLeft, int width, const QList<QRect>& screens) {
  if (screens.isEmpty()) return topLeft;
  const QPoint caption(topLeft.x() + width / 2, topLeft.y());
  const QRect* nearest = nullptr;
  long long best = std::numeric_limits<long long>::max();
  for (const QRect& area : screens) {
    const long long dx = caption.x() - std::clamp(caption.x(), area.left(), area.right());
    const long long dy = caption.y() - std::clamp(caption.y(), area.top(), area.bottom());
    // Squared distance, zero when the point lies on the screen; on a tie the earlier screen stays.
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = &area;
    }
  }
  const QRect& area = *nearest;
  // A window or screen narrower than kCaptionGrip lowers the grip, which keeps the clamp's lower
  // bound from passing its upper one.
  const int grip = std::min({kCaptionGrip, std::max(width, 1), area.width()});
  const int x =
      std::clamp(topLeft.x(), area.left() - std::max(width, 1) + grip, area.right() + 1 - grip);
  // The inner max keeps the range valid on an area shorter than the grip.
  const int y = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - grip));
  return {x, y};
}

void RestorePosition(QWidget& window, QPoint stored) {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  window.move(CaptionOnScreen(stored, window.frameGeometry().width(), areas));
}

QPoint CentredPanelPosition(const QRect& work, QSize panel) {
  int left = work.left() + (work.width() - panel.width()) / 2;
  int top = work.top() + (work.height() - panel.height()) / 2;
  // The left limit is applied last and wins: a panel 1000 wide in a work area from 0 to 800 goes
  // from -100 to -200, then to 0.
  left = std::max(std::min(left, work.left() + work.width() - panel.width()), work.left());
  top = std::max(std::min(top, work.top() + work.height() - panel.height()), work.top());
  return {left, top};
}

QPoint RememberedOrCentred(const ImageWorkspace& workspace, int left, int top, QSize dialog) {
  // Only left decides; top is ignored when it is -1.
  return left == -1 ? CentredPanelPosition(WorkAreaOnScreen(workspace), dialog) : QPoint(left, top);
}

QPoint BesideArea(const QRect& avoid, QSize window, const QRect& work) {
  constexpr int kGap = 8;
  const auto inside = [&](int left, int top) {
    left = std::max(std::min(left, work.right() + 1 - window.width()), work.left());
    top = std::max(std::min(top, work.bottom() + 1 - window.height()), work.top());
    return QRect(QPoint(left, top), window);
  };
  // Listed by preference. Pulling a place inside can push it back over avoid, which covered then
  // measures.
  const QRect sides[] = {inside(avoid.right() + 1 + kGap, avoid.top()),
                         inside(avoid.left() - kGap - window.width(), avoid.top()),
                         inside(avoid.left(), avoid.bottom() + 1 + kGap),
                         inside(avoid.left(), avoid.top() - kGap - window.height())};
  const auto covered = [&avoid](const QRect& place) {
    const QRect common = place.intersected(avoid);
    return common.isEmpty() ? 0LL : static_cast<long long>(common.width()) * common.height();
  };
  const QRect* best = &sides[0];
  // Strictly less, so equal overlap keeps the earlier side.
  for (const QRect& side : sides)
    if (covered(side) < covered(*best)) best = &side;
  return best->topLeft();
}

QRect WorkAreaOnScreen(const ImageWorkspace& workspace) {
  if (workspace.host != nullptr)
    return {workspace.host->WorkspaceWidget()->mapToGlobal(workspace.WorkArea.topLeft()),
            workspace.WorkArea.size()};
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}
