// Mosaic: cells laid half a cell off the origin, each filled with the average of its
// source pixels, with optional separator lines.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/messages.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.3\rName=Mosaic\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP\rIcon=MOSAIC\r"
    "Par1=S,X,2,50,4\rPar2=S,Y,2,50,4\rPar3=C,Equal Dimensions,1\rPar4=C2,Separator,0\r"
    "Par5=O2,Separator Color,000000\r";

int32_t cellWidth = 4, cellHeight = 4;
int32_t separator;
uint32_t separatorColor;

// With equal dimensions the side the user did not change follows the one they did, and
// the dialog is told.
void StoreParams(const zdl::Params& p) {
  int32_t x = p.Int(1), y = p.Int(2);
  if (p.Int(3) != 0 && x != y) {
    if (x == cellWidth) {
      x = y;
      zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(1, ZDLS_VALUE), y);
    } else {
      y = x;
      zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(2, ZDLS_VALUE), x);
    }
  }
  cellWidth = x;
  cellHeight = y;
  separator = p.Int(4);
  separatorColor = static_cast<uint32_t>(p.Int(5)) & 0x00FFFFFFu;
}

// The cell of loop offset `at` along an axis of `size` pixels with cells of `cell`:
// [first, end), half a cell off the origin and held inside the image.
struct Span {
  int32_t first, end;
};
Span CellSpan(int64_t at, int32_t cell, int32_t size) {
  const int64_t first = at + (cell >> 1) - cell, end = at + (cell >> 1);
  return {static_cast<int32_t>(first < 0 ? 0 : first),
          static_cast<int32_t>(end > size ? size : end)};
}

// The average colour of the source pixels of a cell, selected or not.
uint32_t CellAverage(Span columns, Span rows) {
  int64_t red = 0, green = 0, blue = 0;
  for (int32_t y = rows.first; y < rows.end; ++y) {
    for (int32_t x = columns.first; x < columns.end; ++x) {
      const uint32_t p = zdl::Source(x, y);
      red += zdl::Red(p);
      green += zdl::Green(p);
      blue += zdl::Blue(p);
    }
  }
  const int64_t count = int64_t{columns.end - columns.first} * (rows.end - rows.first);
  return zdl::Pack(red / count, green / count, blue / count);
}

// Writes the part of a cell inside the rectangle; separators run along the cell's
// first column and row.
void FillCell(Span columns, Span rows, const zdl::Rows& rect) {
  const EffectRecord& record = zdl::Record();
  const uint32_t average = CellAverage(columns, rows);
  const int32_t top = rows.first > rect.top ? rows.first : rect.top;
  const int32_t bottom = rows.end - 1 < rect.bottom ? rows.end - 1 : rect.bottom;
  const int32_t left = columns.first > rect.left ? columns.first : rect.left;
  const int32_t right = columns.end - 1 < rect.right ? columns.end - 1 : rect.right;
  for (int32_t y = top; y <= bottom; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(record.width);
    for (int32_t x = left; x <= right; ++x) {
      const uint32_t source = record.src[row + x];
      if (record.masked != 0 && (source & 0xFF000000u) == 0) continue;
      const bool line = separator != 0 && (x == columns.first || y == rows.first);
      record.dst[row + x] = (source & 0xFF000000u) | (line ? separatorColor : average);
    }
  }
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const zdl::Rows rect = zdl::ProcessedRows();
  if (rect.empty) return;
  for (int64_t cy = 0; cy < int64_t{cellHeight} + record.height; cy += cellHeight) {
    const Span rows = CellSpan(cy, cellHeight, record.height);
    if (rows.first >= rows.end || rows.first > rect.bottom || rows.end <= rect.top) continue;
    for (int64_t cx = 0; cx < int64_t{cellWidth} + record.width; cx += cellWidth) {
      const Span columns = CellSpan(cx, cellWidth, record.width);
      if (columns.first < columns.end && columns.first <= rect.right && columns.end > rect.left) {
        FillCell(columns, rows, rect);
      }
    }
    // Progress counts the rectangle's rows finished with this row of cells.
    if (!zdl::RowFinished((rows.end - 1 < rect.bottom ? rows.end - 1 : rect.bottom) - rect.top + 1))
      return;
  }
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
                               .params = StoreParams,
                               .run = Render,
                               .extent = zdl::RecordExtent::ThroughThumbnail,
                               .copy_at_begin = true};
