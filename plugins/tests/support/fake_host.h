// A host in memory for effect tests: images, the process record, the ten services and a
// window that records every message and can ask for a stop.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/descriptor.h"
#include "zdl.h"

namespace zdltest {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool operator==(const Image&) const = default;
};

// Random colours. With `selection`, top bytes are a random mix of 0 (unselected) and
// flag combinations; without, every pixel carries a non-zero flag byte.
Image RandomImage(int width, int height, std::mt19937& rng, bool selection);
Image UniformImage(int width, int height, uint32_t pixel);

struct Rect {
  int32_t left, top, right, bottom;
};
Rect WholeImage(const Image& image);
Rect RandomRect(const Image& image, std::mt19937& rng);

struct RunSetup {
  Rect rect{0, 0, -1, -1};  // right < left: the whole image
  bool masked = false;
  bool progress = true;     // full-size run; false: thumbnail run
  int32_t stop_at_row = 0;  // answer "stop" to the progress report of this row (0: never)
  uint32_t fore_color = 0x000000;
  uint32_t back_color = 0xFFFFFF;
  int32_t earlier_runs = 0;           // runs of the same activation before the recorded one
  std::vector<EffectClick> clicks{};  // sent with ZDL_CLICK, in order, after the run
  bool grant_canvas = false;  // answer ZDLM_NEWCANVAS with a new canvas; false: refuse (null)
};

struct Message {
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
  bool posted;
  // What a ZDLM_SETCONTROL pointer pointed at (the double of a ParFloat value, minimum,
  // maximum or step; the text of ZDLS_TEXT), copied when the message arrived, since the
  // library is gone by the time a test looks.
  double real = 0.0;
  std::string text{};
};

// What one run left behind.
struct RunResult {
  Image dst;
  std::vector<Message> messages;
  Image canvas{};  // the new canvas, when ZDLM_NEWCANVAS was granted
};

// Loads the library, sends ZDL_BEGIN, ZDL_PARAMS with `values`, one ZDL_RUN over a copy
// of `src`, ZDL_END, and unloads it.
RunResult RunEffect(const std::string& library, const Image& src, const ParamValues& values,
                    const RunSetup& setup);
RunResult RunEffect(const std::string& library, const Image& src,
                    const std::vector<unsigned char>& block, const RunSetup& setup);

// Parameter entries of a built library's descriptor.
std::vector<ParamSpec> LibraryParams(const std::string& library);

}  // namespace zdltest
