// What one effect library gives the frame: its descriptor and its hooks. The frame
// owns the exports, the dispatch of commands and the copy of the host's record.
#pragma once

#include <cstdint>

#include "frame/params.h"
#include "zdl.h"

namespace zdl {

// How much of the host's record a library copies: window through palette, through
// thumbnail, or through the eighth service (the put services with clamping).
enum class RecordExtent { ThroughPalette, ThroughThumbnail, ThroughServices };

struct Effect {
  const char* descriptor;                   // "Ver=...\rName=...\rPar1=..." text
  void (*params)(const Params&) = nullptr;  // ZDL_PARAMS: keep and derive values
  void (*run)() = nullptr;                  // ZDL_RUN, after the record copy
  // Any other command (ZDL_BEGIN, ZDL_BUTTON, ZDL_CLICK, ZDL_RESET, ZDL_END, unknown
  // codes), after the record copy at ZDL_BEGIN when copy_at_begin is set.
  void (*command)(int32_t command, void* data) = nullptr;
  RecordExtent extent = RecordExtent::ThroughPalette;
  bool copy_at_begin = false;  // so that `window` is known before the first run
  bool copy_at_run = true;
};

// Defined by each effect library:
//   const zdl::Effect zdl::kEffect{.descriptor = ..., .params = ..., .run = ...};
extern const Effect kEffect;

namespace detail {
// Defined by the frame's dispatch. Hidden, so that effects reach it without the
// global offset table; read it through Record().
extern EffectRecord record __attribute__((visibility("hidden")));
}  // namespace detail

// The library's copy of the host's record (all zero until the first copy). Inline, as
// the pixel loops read it for every sample.
inline const EffectRecord& Record() { return detail::record; }

}  // namespace zdl
