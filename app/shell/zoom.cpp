#include "shell/zoom.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "comps/tbuffer.h"
#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/imagefrmscroll.h"
#include "shell/mainfrm.h"
#include "shell/selection.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"

int ZoomAnchorX = -1, ZoomAnchorY = -1;

namespace {

struct Reduction {
  double factor;
  uint16_t numerator, denominator;
  const char* label;
};
constexpr Reduction kReductions[] = {
    {0.75, 3, 4, "3/4"},   {2.0 / 3, 2, 3, "2/3"},  {0.5, 1, 2, "1/2"},
    {1.0 / 3, 1, 3, "1/3"}, {0.25, 1, 4, "1/4"},    {0.2, 1, 5, "1/5"},
    {1.0 / 6, 1, 6, "1/6"}, {0.125, 1, 8, "1/8"},   {0.1, 1, 10, "1/10"},
};
constexpr int kLastReduction = 8;

const Reduction& ReductionAt(int position) { return kReductions[std::clamp(-position, 0, kLastReduction)]; }

// The position before the main window has its control.
int detachedPosition = 1;

QSpinBox* ZoomControl() { return MainForm ? MainForm->Zoom : nullptr; }

void RescaleSelectionOutline() {
  if (ActiveBuffer && ActiveBuffer->outline) ZoomSelectionOutline(*ActiveBuffer);
}

}  // namespace

double ZoomFactorAt(int position) { return position > 0 ? position : ReductionAt(position).factor; }

int ZoomPositionFor(double x) {
  if (std::isnan(x)) return 1;
  if (x >= 1) return x >= kMaxZoomPos ? kMaxZoomPos : static_cast<int>(x);
  for (int i = 0; i < kLastReduction; ++i)
    if (kReductions[i].factor - x <= 0.005) return -i;
  return -kLastReduction;
}

uint32_t ZoomRatioAt(int position) {
  if (position > 0) return static_cast<uint32_t>(position) | 0x10000;
  const Reduction& step = ReductionAt(position);
  return step.numerator | (static_cast<uint32_t>(step.denominator) << 16);
}

QString ZoomLabelAt(int position) {
  return position > 0 ? QString::number(position) : QString::fromLatin1(ReductionAt(position).label);
}

int ShiftedZoomPosition(int position, int direction) {
  if (direction > 0 && position < kMaxZoomPos) return position + 1;
  if (direction < 0 && position > kMinZoomPos) return position - 1;
  return position;
}

int CappedZoomPosition(int position, int width, int height) {
  const int longer = std::max(width, height);
  if (longer * ZoomFactorAt(position) > kMaxZoomedSide) return ZoomPositionFor(kMaxZoomedSide / longer);
  if ((width < 4 || height < 4) && position < 1) return 1;
  return position;
}

int AnchoredScroll(int offset, double newFactor, double oldFactor, int anchor) {
  if (!(oldFactor > 0)) oldFactor = newFactor;
  const double scroll = std::trunc(offset * newFactor / oldFactor - anchor);
  return scroll > 0 ? static_cast<int>(std::min(scroll, 1e9)) : 0;
}

void SetZoomPosition(int position) {
  position = std::clamp(position, kMinZoomPos, kMaxZoomPos);
  if (QSpinBox* control = ZoomControl()) {
    // Programmatic moves are not the user's clicks.
    const QSignalBlocker quiet(control);
    control->setValue(position);
  } else {
    detachedPosition = position;
  }
}

int ZoomPosition() {
  const QSpinBox* control = ZoomControl();
  return control ? control->value() : detachedPosition;
}

double CurrentZoomFactor() { return ZoomFactorAt(ZoomPosition()); }

double SetZoomFactor(double x) {
  const int position = ZoomPositionFor(x);
  SetZoomPosition(position);
  RescaleSelectionOutline();
  return ZoomFactorAt(position);
}

uint32_t CurrentZoomRatio() { return ZoomRatioAt(ZoomPosition()); }

void ApplyZoom() {
  TImageForm* const window = CurrentImageForm();
  if (!window || !ActiveBuffer || ActiveBuffer->Empty()) return;
  TBuffer& view = *window->ShowBuf;
  TEventScrollBox& box = *window->MaxSize;
  const int width = ActiveBuffer->Width(), height = ActiveBuffer->Height();

  int position = ZoomPosition();
  const int capped = CappedZoomPosition(position, width, height);
  if (capped != position) {
    SetZoomPosition(capped);
    RescaleSelectionOutline();
    position = capped;
  }
  const double factor = ZoomFactorAt(position);

  QPoint anchor(view.x() + ZoomAnchorX, view.y() + ZoomAnchorY);
  if (ZoomAnchorX == -1) anchor = QPoint(box.ClientSize().width() / 2, box.ClientSize().height() / 2);
  const QPoint offset = anchor - view.pos();

  const uint32_t ratio = ZoomRatioAt(position);
  const int64_t numerator = ratio & 0xFFFF, denominator = ratio >> 16;
  view.SetZoom(static_cast<int>(ratio));
  view.setGeometry(view.x(), view.y(), static_cast<int>(numerator * width / denominator),
                   static_cast<int>(numerator * height / denominator));
  window->MaxSizeResize();
  box.SetPositions(AnchoredScroll(offset.x(), factor, window->ZoomFactor, anchor.x()),
                   AnchoredScroll(offset.y(), factor, window->ZoomFactor, anchor.y()));

  UpdateVisibleArea();
  if (Clipping) Units().Call<op::PreviewStale>();
  if (MainForm)
    if (auto* label = MainForm->findChild<QLabel*>(QStringLiteral("ZoomLabel"))) label->setText(ZoomLabelAt(position));
  window->ZoomFactor = factor;
  view.update();
  window->ZoomPos = position;
  window->UpdateCaption();
}

void ZoomClick(int oldPosition, bool shift) {
  int position = ZoomPosition();
  if (shift && position != oldPosition) SetZoomPosition(ShiftedZoomPosition(position, position > oldPosition ? 1 : -1));
  RescaleSelectionOutline();
  ApplyZoom();
}
