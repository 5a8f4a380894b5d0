// The record's services: pixel reads and writes (row before column) and the two progress
// reports, on the live host's record.
#include "effects/effectrecord.h"

#include <algorithm>

#include "effects/progress.h"
#include "tables/trig_tables.h"

namespace {
// Gives effect libraries plain functions that read src and write canvas in the record of one live
// host, found through this pointer. A pixel holds its colour in the low 24 bits and its flags in
// the top 8, and a write to one part keeps the other. Source and canvas may differ in size, so
// each has its own offset and clamps.
EffectRecordHost* LiveHost = nullptr;  // the C services carry no context of their own
}  // namespace

struct EffectServiceCalls {
  static EffectRecord& R() { return LiveHost->record; }
  // Widened before multiplying: row 50000 of a 50000 wide image starts at 2500000000, beyond
  // int32_t. With width 100, row 2 and column 3 give 203.
  static int64_t Src(int32_t y, int32_t x) { return int64_t{y} * R().width + x; }
  static int64_t Dst(int32_t y, int32_t x) { return int64_t{y} * R().canvas_width + x; }
  // With width 100, -5 becomes 0 and 120 becomes 99. The inner max keeps the upper bound from
  // falling below the lower one at width 0, which std::clamp does not allow.
  static int32_t ClampX(int32_t x) { return std::clamp(x, 0, std::max(R().width - 1, 0)); }
  static int32_t ClampY(int32_t y) { return std::clamp(y, 0, std::max(R().height - 1, 0)); }
  static int32_t CanvasX(int32_t x) { return std::clamp(x, 0, std::max(R().canvas_width - 1, 0)); }
  static int32_t CanvasY(int32_t y) { return std::clamp(y, 0, std::max(R().canvas_height - 1, 0)); }
  static void PutColour(uint32_t rgb, int64_t at) {
    uint32_t& pixel = R().canvas[at];
    // Writing 0x00AABBCC over 0xFF102030 gives 0xFFAABBCC.
    pixel = (pixel & 0xFF000000u) | (rgb & 0x00FFFFFFu);
  }
  static void PutFlags(uint32_t mask, int64_t at) {
    uint32_t& pixel = R().canvas[at];
    pixel = (pixel & 0x00FFFFFFu) | (mask & 0xFF000000u);
  }

  // The unclamped calls test no range: y and x must lie inside the image.
  static uint32_t GetSrcPixel(int32_t y, int32_t x) { return R().src[Src(y, x)] & 0x00FFFFFFu; }
  static uint32_t GetSrcMask(int32_t y, int32_t x) { return R().src[Src(y, x)] & 0xFF000000u; }
  static void PutDstPixel(uint32_t rgb, int32_t y, int32_t x) { PutColour(rgb, Dst(y, x)); }
  static void PutDstMask(uint32_t mask, int32_t y, int32_t x) { PutFlags(mask, Dst(y, x)); }
  static uint32_t GetSrcPixelClamped(int32_t y, int32_t x) {
    return GetSrcPixel(ClampY(y), ClampX(x));
  }
  static uint32_t GetSrcMaskClamped(int32_t y, int32_t x) {
    return GetSrcMask(ClampY(y), ClampX(x));
  }
  static void PutDstPixelClamped(uint32_t rgb, int32_t y, int32_t x) {
    PutColour(rgb, Dst(CanvasY(y), CanvasX(x)));
  }
  static void PutDstMaskClamped(uint32_t mask, int32_t y, int32_t x) {
    PutFlags(mask, Dst(CanvasY(y), CanvasX(x)));
  }
  static int32_t ReportProgress(int32_t rows) { return LiveHost->progress_.ReportProgress(rows); }
  static void SetProgressMax(int32_t n) { LiveHost->progress_.SetProgressMax(n); }
};

EffectRecordHost::EffectRecordHost(ZdlWindow* window, ProgressProtocol& progress)
    : window_(window), progress_(progress) {
  LiveHost = this;
  record.images = images.data();
}

EffectRecordHost::~EffectRecordHost() {
  // A host that took over later stays live.
  if (LiveHost == this) LiveHost = nullptr;
}

void EffectRecordHost::PrepareEffectRecord() {
  LiveHost = this;
  record.window = window_;
  record.sin_table = zdl::SineTable();
  record.cos_table = zdl::CosineTable();
  record.tan_table = zdl::TangentTable();
  // Filled by position, so the order here must match the field order of the services struct.
  record.services = {
      &EffectServiceCalls::GetSrcPixel,        &EffectServiceCalls::GetSrcMask,
      &EffectServiceCalls::PutDstPixel,        &EffectServiceCalls::PutDstMask,
      &EffectServiceCalls::GetSrcPixelClamped, &EffectServiceCalls::GetSrcMaskClamped,
      &EffectServiceCalls::PutDstPixelClamped, &EffectServiceCalls::PutDstMaskClamped,
      &EffectServiceCalls::ReportProgress,     &EffectServiceCalls::SetProgressMax};
  record.images = images.data();
}
