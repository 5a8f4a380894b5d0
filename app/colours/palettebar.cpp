/*
 * Shows the palette as a zoomed pixel buffer inside the tool bar and turns mouse events on it into
 * colour changes. The colour table is the source; DrawCell copies an entry into the buffer, and
 * the view paints from that buffer. The geometry, the buffer size and the stored palette count
 * have to agree, so SetPaletteSize renews them together before it draws. Mouse positions are
 * divided by the zoom before they are looked up.
 */
#include "colours/palettebar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolBar>

#include "colours/colourops.h"
#include "colours/swatches.h"
#include "comps/tbuffer.h"
#include "shell/colorreadout.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "window/imagefrm.h"

using rasterkit::Pair;
using rasterkit::Rect;

namespace {
// Screen pixels per buffer pixel, used for the widget's size, repaint areas and mouse positions
// alike.
constexpr int kHolderZoom = 2;
}  // namespace

// Leaves the buffer blank at the size for the stored count; the cells are drawn by SetPaletteSize.
PaletteBar::PaletteBar(Program& program, QToolBar& bar)
    : program_(program), PaletteHolder(new TBuffer(&bar)), holderObject_(PaletteHolder) {
  PaletteHolder->setObjectName(QStringLiteral("PaletteHolder"));
  PaletteHolder->SetZoom(kHolderZoom);
  PaletteHolder->setMouseTracking(true);
  PaletteHolder->installEventFilter(this);
  geometry_ = PaletteGeometryFor(program_.settings.PaletteCount);
  PaletteBuffer.Alloc(Pair<int>(geometry_.Width(), PaletteGeometry::Height()));
  PaletteBuffer.Box(PaletteBuffer.Bounds(), 0);
  PaletteHolder->SetBuffer(&PaletteBuffer);
  PaletteHolder->setFixedSize(kHolderZoom * geometry_.Width(),
                              kHolderZoom * PaletteGeometry::Height());
  bar.addWidget(PaletteHolder);
}

PaletteBar::~PaletteBar() {
  // The view may outlive the cells it showed.
  if (PaletteHolder) PaletteHolder->SetBuffer(nullptr);
}

void PaletteBar::SetPaletteSize(int64_t n, bool regenerate) {
  // Without regenerate the table is kept, so colours beyond a smaller count come back when the
  // palette grows again.
  if (regenerate) PaletteColors = DefaultPalette();
  // PaletteSizeFor turns the request into the count that is stored, and the geometry is computed
  // from that count, not from n.
  program_.settings.PaletteCount = PaletteSizeFor(n);
  geometry_ = PaletteGeometryFor(program_.settings.PaletteCount);
  // The view must never paint from memory that is gone.
  PaletteHolder->SetBuffer(nullptr);
  PaletteBuffer.Alloc(Pair<int>(geometry_.Width(), PaletteGeometry::Height()));
  PaletteBuffer.Box(PaletteBuffer.Bounds(), 0);
  // Attached again only once the buffer has its new size and is cleared.
  PaletteHolder->SetBuffer(&PaletteBuffer);
  PaletteHolder->setFixedSize(kHolderZoom * geometry_.Width(),
                              kHolderZoom * PaletteGeometry::Height());
  for (int i = 0; i < program_.settings.PaletteCount; ++i) DrawCell(i);
  PaletteHolder->update();
}

// Changes the buffer alone; the caller asks the view to repaint. The index must lie within the
// table and the current geometry.
void PaletteBar::DrawCell(int index) {
  const PaletteCell cell = PaletteCellRect(geometry_, index);
  PaletteBuffer.Box(Rect(cell.left, cell.top, cell.right, cell.bottom),
                    static_cast<uint32_t>(PaletteColors[static_cast<size_t>(index)]) & 0xFFFFFF);
}

void PaletteBar::SetPaletteEntry(int index, uint32_t rgb) {
  if (index < 0 || index >= static_cast<int>(PaletteColors.size())) return;
  // Drops the top byte, so table entries written here stay 0x00RRGGBB.
  PaletteColors[static_cast<size_t>(index)] = static_cast<int32_t>(rgb & 0xFFFFFF);
  if (index >= program_.settings.PaletteCount) return;  // kept in the table for a larger palette
  DrawCell(index);
  const PaletteCell cell = PaletteCellRect(geometry_, index);
  // A cell's right and bottom are inclusive, hence the + 1. A cell spanning 3..10 covers 8 buffer
  // pixels, repainted as 16 screen pixels from 6.
  PaletteHolder->update(kHolderZoom * cell.left, kHolderZoom * cell.top,
                        kHolderZoom * (cell.right - cell.left + 1),
                        kHolderZoom * (cell.bottom - cell.top + 1));
}

QPoint PaletteBar::PaletteCellEnd(int index) const {
  const PaletteCell cell = PaletteCellRect(geometry_, index);
  return {cell.right, cell.bottom};
}

// A copy of the cells in use, without the table entries kept past the count.
std::vector<int32_t> PaletteBar::Colors() const {
  return {PaletteColors.begin(), PaletteColors.begin() + program_.settings.PaletteCount};
}

bool PaletteBar::eventFilter(QObject* watched, QEvent* event) {
  // Compares addresses only, so nothing is read from the watched object.
  if (watched != holderObject_) return false;
  switch (event->type()) {
    case QEvent::MouseMove:
      PaletteHolderMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      PaletteHolderMouseDown(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
      return true;
    }
    case QEvent::Leave:
      PaletteHolderMouseLeave();
      // Passed on, so the view still gets its own Leave event; moves and presses are consumed.
      return false;
    default:
      return false;
  }
}

void PaletteBar::PaletteHolderMouseMove(QPoint at) {
  // No image window at all (none yet, or the program is closing): nowhere to show it.
  TImageForm* window = CurrentImageForm(program_.workspace);
  const int x = at.x() / kHolderZoom, y = at.y() / kHolderZoom;
  if (!window || x < 0 || y < 0 || x >= PaletteBuffer.Width() || y >= PaletteBuffer.Height())
    return;
  // Reads the pixel under the mouse from the buffer, so the readout matches what is drawn there.
  window->SetPanelText(
      2, ColorReadout(PaletteBuffer.At(x, y) & 0xFFFFFF, program_.settings.ColorInHex));
}

void PaletteBar::PaletteHolderMouseLeave() {
  if (TImageForm* window = CurrentImageForm(program_.workspace)) window->SetPanelText(2, QString());
}

void PaletteBar::PaletteHolderMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                        QPoint at) {
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  const bool background = button == Qt::RightButton;
  const int index = PaletteIndexAt(at.x() / kHolderZoom, at.y() / kHolderZoom);
  // Rejects a press that hits no cell, or one past the current count, before the table is indexed.
  if (index < 0 || index >= program_.settings.PaletteCount) return;
  // With a modifier the press works the other way round: the current colour is stored in the cell.
  // No current colour changes, so the tool is not told.
  if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
    SetPaletteEntry(index, CurrentColor(program_.settings, background));
    return;
  }
  SetCurrentColor(program_, background,
                  static_cast<uint32_t>(PaletteColors[static_cast<size_t>(index)]));
  // Called after the colour is stored, so the tool finds the new one.
  program_.units.Call<op::ApplyColorToTool>();
}
