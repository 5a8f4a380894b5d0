/*
 * Translates between the zoom control's integer positions and factors, ratios and labels, and
 * stores the current position. Positive positions are whole magnifications; zero and below index a
 * table of reductions by their negated value. The position lives in the host's spin box when there
 * is one, otherwise in the workspace, and readers and writers choose between them through the same
 * lookup.
 */
#include "shell/zoom.h"

#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "shell/imagewindow.h"
#include "shell/p_udbuf.h"
#include "shell/selection.h"

namespace {

struct Reduction {
  double factor;
  uint16_t numerator, denominator;
  const char* label;
};
// Ordered from largest to smallest, because ZoomPositionFor takes the first match and the index is
// the negated position.
constexpr Reduction kReductions[] = {
    {0.75, 3, 4, "3/4"},    {2.0 / 3, 2, 3, "2/3"}, {0.5, 1, 2, "1/2"},
    {1.0 / 3, 1, 3, "1/3"}, {0.25, 1, 4, "1/4"},    {0.2, 1, 5, "1/5"},
    {1.0 / 6, 1, 6, "1/6"}, {0.125, 1, 8, "1/8"},   {0.1, 1, 10, "1/10"},
};
constexpr int kLastReduction = 8;

// Out-of-range positions land on the nearest end: -20 gives 1/10.
const Reduction& ReductionAt(int position) {
  return kReductions[std::clamp(-position, 0, kLastReduction)];
}

QSpinBox* ZoomControl(const ImageWorkspace& workspace) {
  return workspace.host ? workspace.host->ZoomControl() : nullptr;
}

}  // namespace

void RescaleSelectionOutline(const ImageWorkspace& workspace, UnitHub& units) {
  if (workspace.ActiveBuffer && workspace.ActiveBuffer->outline)
    ZoomSelectionOutline(units, *workspace.ActiveBuffer);
}

double ZoomFactorAt(int position) { return position > 0 ? position : ReductionAt(position).factor; }

// For 0.7 the 3/4 step is too large, so 2/3 at position -1 is taken. The tolerance lets a rounded
// 0.33 still reach 1/3.
int ZoomPositionFor(double x) {
  if (std::isnan(x)) return 1;
  // The limit is tested before the cast, since converting a double too large for int is undefined.
  if (x >= 1) return x >= kMaxZoomPos ? kMaxZoomPos : static_cast<int>(x);
  for (int i = 0; i < kLastReduction; ++i)
    if (kReductions[i].factor - x <= 0.005) return -i;
  return -kLastReduction;
}

// Magnifications have denominator 1: position 3 gives 0x10003, and position -1 (2/3) gives
// 0x30002.
uint32_t ZoomRatioAt(int position) {
  if (position > 0) return static_cast<uint32_t>(position) | 0x10000;
  const Reduction& step = ReductionAt(position);
  return step.numerator | (static_cast<uint32_t>(step.denominator) << 16);
}

QString ZoomLabelAt(int position) {
  return position > 0 ? QString::number(position)
                      : QString::fromLatin1(ReductionAt(position).label);
}

int ShiftedZoomPosition(int position, int direction) {
  if (direction > 0 && position < kMaxZoomPos) return position + 1;
  if (direction < 0 && position > kMinZoomPos) return position - 1;
  return position;
}

int CappedZoomPosition(int position, int width, int height) {
  const int longer = std::max(width, height);
  // A side of 5000 at position 8 would be 40000 pixels; 32000 / 5000 = 6.4 gives position 6. An
  // empty image never gets here, so the division is not by zero.
  if (longer * ZoomFactorAt(position) > kMaxZoomedSide)
    return ZoomPositionFor(kMaxZoomedSide / longer);
  if ((width < 4 || height < 4) && position < 1) return 1;
  return position;
}

// Offset 100 going from factor 1 to 2 with anchor 50 gives 200 - 50 = 150. An old factor that is
// zero, negative or NaN counts as no change of zoom.
int AnchoredScroll(int offset, double newFactor, double oldFactor, int anchor) {
  if (!(oldFactor > 0)) oldFactor = newFactor;
  const double scroll = std::trunc(offset * newFactor / oldFactor - anchor);
  // The upper bound keeps the value within int for the cast.
  return scroll > 0 ? static_cast<int>(std::min(scroll, 1e9)) : 0;
}

void SetZoomPosition(ImageWorkspace& workspace, int position) {
  position = std::clamp(position, kMinZoomPos, kMaxZoomPos);
  if (QSpinBox* control = ZoomControl(workspace)) {
    // Programmatic moves are not the user's clicks.
    const QSignalBlocker quiet(control);
    control->setValue(position);
  } else {
    workspace.DetachedZoomPos = position;
  }
}

int ZoomPosition(const ImageWorkspace& workspace) {
  const QSpinBox* control = ZoomControl(workspace);
  return control ? control->value() : workspace.DetachedZoomPos;
}

double CurrentZoomFactor(const ImageWorkspace& workspace) {
  return ZoomFactorAt(ZoomPosition(workspace));
}

double SetZoomFactor(ImageWorkspace& workspace, UnitHub& units, double x) {
  const int position = ZoomPositionFor(x);
  SetZoomPosition(workspace, position);
  // Runs after the position is stored, because the outline follows the control's zoom and is
  // passed no factor.
  RescaleSelectionOutline(workspace, units);
  return ZoomFactorAt(position);
}

uint32_t CurrentZoomRatio(const ImageWorkspace& workspace) {
  return ZoomRatioAt(ZoomPosition(workspace));
}
