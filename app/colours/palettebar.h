// The palette bar's contents: the table of 256 colours, the cells drawn into a buffer and
// the view that shows it at twice its size; a press takes a cell's colour as a current
// colour or, with a modifier, stores the current colour into the cell.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <vector>

#include "colours/defaultpalette.h"
#include "colours/palettegeometry.h"
#include "comps/tbuffer.h"
#include "rasterkit/buffer.h"

class Program;
class QToolBar;

class PaletteBar : public QObject {
 public:
  // Puts the palette view into bar.
  PaletteBar(Program& program, QToolBar& bar);
  ~PaletteBar() override;
  PaletteBar(const PaletteBar&) = delete;
  PaletteBar& operator=(const PaletteBar&) = delete;

  // The bar shows n cells (n as PaletteSizeFor takes it, which becomes the setting
  // PaletteCount); regenerate fills the table with the default palette first, otherwise
  // the cells keep the colours the table holds.
  void SetPaletteSize(int64_t n, bool regenerate);
  // Cell index takes rgb (0x00RRGGBB); an index outside the table changes nothing.
  void SetPaletteEntry(int index, uint32_t rgb);
  // The cell under buffer pixel (x, y), -1 outside; the last pixel of a cell.
  int PaletteIndexAt(int x, int y) const { return ::PaletteIndexAt(geometry_, x, y); }
  QPoint PaletteCellEnd(int index) const;
  // The colours of the cells shown.
  std::vector<int32_t> Colors() const;
  const PaletteGeometry& Geometry() const { return geometry_; }
  TBuffer* Holder() const { return PaletteHolder; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DrawCell(int index);
  void PaletteHolderMouseMove(QPoint at);
  void PaletteHolderMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at);
  void PaletteHolderMouseLeave();

  Program& program_;
  PaletteTable PaletteColors{};
  PaletteGeometry geometry_;
  rasterkit::Buffer PaletteBuffer;
  QPointer<TBuffer> PaletteHolder;
  const QObject* holderObject_;  // compared only: events come while the view is destroyed
};
