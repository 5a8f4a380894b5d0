// Rectangle checks and progress reports of the row loop.
#include "frame/rows.h"

#include "frame/messages.h"

namespace zdl {

bool RowFinished(int32_t rows) {
  if (Record().progress == 0) return true;
  // Any nonzero answer from the host ends the run.
  return Send(ZDLM_PROGRESS, ZDL_WPARAM(rows, 0), 0) == 0;
}

Rows ProcessedRows() {
  const EffectRecord& r = Record();
  // Right and bottom are inclusive: a width of 100 caps right at 99.
  Rows rows{r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top,
            r.right >= r.width ? r.width - 1 : r.right,
            r.bottom >= r.height ? r.height - 1 : r.bottom, false};
  // Missing columns (right < left) do not count as empty, so RunUnlessEmpty can still report the
  // rows.
  rows.empty = r.src == nullptr || r.dst == nullptr || r.width <= 0 || r.height <= 0 ||
               rows.bottom < rows.top;
  return rows;
}

void RunUnlessEmpty(void (*run)()) {
  const Rows rows = ProcessedRows();
  if (rows.empty) return;
  if (rows.right >= rows.left) {
    run();
    return;
  }
  // Rows 5 to 7 report 1, 2, 3.
  for (int32_t y = rows.top; y <= rows.bottom; ++y)
    if (!RowFinished(y - rows.top + 1)) return;
}

}  // namespace zdl
