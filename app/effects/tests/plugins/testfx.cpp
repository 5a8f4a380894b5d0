// One source for every test library; TESTFX_MODE chooses the behaviour:
//   1 invert: inverts the colour of the rectangle (only flagged pixels when masked),
//     row by row, reporting each row with ZDLM_PROGRESS and stopping when asked;
//   2 stopper: as invert, but after TESTFX_ROWS rows sends ZDLM_PREVIEW, which acts as
//     the dialog's Stop during a run, and reports rows through the ReportProgress service;
//   3 canvas: asks for a canvas TESTFX_GROW pixels wider and higher and fills it through
//     PutDstPixel with the source, leaving the border as the host filled it;
//   4 messenger: sends ZDLM_PROGRESSMAX, ZDLM_LIVEOFF, ZDLM_SETCONTROL and posts
//     ZDLM_LIVEON during its run, then inverts like 1;
//   5 thrower: throws from ZDL_RUN after damaging the first row;
//   6 failer: returns 1 from ZDL_RUN after damaging the first row.
#include <stdexcept>

#include "testfx.h"

#ifndef TESTFX_DESCRIPTOR
#define TESTFX_DESCRIPTOR "Ver=2.0\rName=Test Effect\r"
#endif

extern "C" {
__attribute__((visibility("default"))) TestFxSeen TESTFX_SEEN;
__attribute__((visibility("default"))) const char* ZDLDESC = TESTFX_DESCRIPTOR;
__attribute__((visibility("default"))) int32_t ZDLPROCESS(void* data, int32_t command);
}

namespace {

EffectRecord* record = nullptr;

intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return record->window->send(record->window, msg, wParam, lParam);
}

bool Invertible(uint32_t pixel) { return record->masked == 0 || (pixel & 0xFF000000u) != 0; }

// Inverts rows top..bottom of the rectangle; false when the host asked to stop.
bool InvertRows(bool viaService, int32_t stopAfter) {
  EffectRecord& r = *record;
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    for (int32_t x = r.left; x <= r.right; ++x) {
      const int64_t at = int64_t(y) * r.width + x;
      const uint32_t pixel = r.src[at];
      if (Invertible(pixel)) r.dst[at] = (pixel & 0xFF000000u) | (~pixel & 0x00FFFFFFu);
    }
    TESTFX_SEEN.rowsDone = y - r.top + 1;
    if (stopAfter > 0 && TESTFX_SEEN.rowsDone == stopAfter) Send(ZDLM_PREVIEW, 0, 0);
    if (r.progress == 0) continue;
    if (viaService) {
      if (r.services.ReportProgress(y - r.top + 1) == 0) return false;
    } else if (Send(ZDLM_PROGRESS, ZDL_WPARAM(y - r.top + 1, 0), 0) != 0) {
      return false;
    }
  }
  return true;
}

void GrowCanvas() {
  EffectRecord& r = *record;
  const int32_t w = r.width + TESTFX_GROW, h = r.height + TESTFX_GROW;
  const intptr_t canvas = Send(ZDLM_NEWCANVAS, ZDL_WPARAM(w, 0), h);
  TESTFX_SEEN.canvasAnswer = canvas;
  if (canvas == 0) return;
  // The old destination stays readable until the run returns.
  volatile uint32_t keep = r.dst[int64_t(r.height) * r.width - 1];
  (void)keep;
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x)
      r.services.PutDstPixel(r.services.GetSrcPixel(y, x), y, x);
}

void Run() {
  EffectRecord& r = *record;
  TESTFX_SEEN.lastRun = r;
  for (int i = 0; i < TESTFX_MAX_IMAGES && i < r.image_number + 3; ++i)
    TESTFX_SEEN.images[i] = r.images[i];
  TESTFX_SEEN.rowsDone = 0;
  switch (TESTFX_MODE) {
    case 1:
      InvertRows(false, 0);
      break;
    case 2:
      InvertRows(true, TESTFX_ROWS);
      break;
    case 3:
      GrowCanvas();
      break;
    case 4: {
      static const char label[] = "changed";
      Send(ZDLM_PROGRESSMAX, ZDL_WPARAM(r.bottom - r.top + 1, 0), 0);
      Send(ZDLM_LIVEOFF, 0, 0);
      Send(ZDLM_SETCONTROL, ZDL_WPARAM(1, ZDLS_TEXT), reinterpret_cast<intptr_t>(label));
      r.window->post(r.window, ZDLM_LIVEON, 0, 0);
      InvertRows(false, 0);
      break;
    }
    default:
      r.dst[0] ^= 0x00FFFFFFu;
      break;
  }
}

}  // namespace

int32_t ZDLPROCESS(void* data, int32_t command) {
  switch (command) {
    case ZDL_BEGIN:
      ++TESTFX_SEEN.begins;
      record = static_cast<EffectRecord*>(data);
      break;
    case ZDL_PARAMS:
      ++TESTFX_SEEN.params;
      __builtin_memcpy(TESTFX_SEEN.lastParams, data, ZDL_PARAMETER_COPY_SIZE);
      break;
    case ZDL_RUN:
      ++TESTFX_SEEN.runs;
      record = static_cast<EffectRecord*>(data);
      Run();
      if (TESTFX_MODE == 5) throw std::runtime_error("test effect failed");
      if (TESTFX_MODE == 6) return 1;
      break;
    case ZDL_END:
      ++TESTFX_SEEN.ends;
      break;
    case ZDL_CLICK:
      ++TESTFX_SEEN.clicks;
      TESTFX_SEEN.lastClick = *static_cast<EffectClick*>(data);
      break;
    case ZDL_BUTTON:
      ++TESTFX_SEEN.buttons;
      break;
    case ZDL_RESET:
      ++TESTFX_SEEN.resets;
      break;
    default:
      break;
  }
  return 0;
}
