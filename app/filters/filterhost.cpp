// One filter run: module, record, suites, selector sequence and clean-up.
#include "filters/filterhost.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "filters/colorservices.h"
#include "filters/displaypixels.h"
#include "filters/dynlib.h"
#include "filters/filterkey.h"
#include "filters/fpucw.h"
#include "filters/handletable.h"
#include "filters/imageservices.h"
#include "filters/pifilter.h"
#include "filters/tilesupplier.h"

namespace {

// Everything one run owns. The interface's callbacks carry no context, so the run in
// progress is reached through ActiveRun, which exists only while RunPlugInFilter runs.
struct Run {
  Run(const HostCallbacks& c, const ColorContext& colorContext, const TileSupplier& supplier)
      : callbacks(c), colors(colorContext), tiles(supplier) {}

  // Held by reference, so the caller's callbacks must outlive the run; RunPlugInFilter's own
  // parameter does.
  const HostCallbacks& callbacks;
  ColorContext colors;
  TileSupplier tiles;
  HandleTable handles;
  BufferPool buffers;
  BlockPool blocks;
  bool cancelled = false;
  // The record is followed by zeroed room, so that modules built for a later record find
  // zeros rather than foreign memory.
  struct {
    FilterRecord record;
    uint8_t room[512];
  } block{};
  PIPlatformData platform{};
  PIBufferProcs bufferProcs{};
  PIHandleProcs handleProcs{};
  PIImageServicesProcs imageProcs{};
  PIPropertyProcs propertyProcs{};
  SPBasicSuite basicSuite{};
};

// Null between runs. Most of the functions below dereference it unchecked, so a filter may call
// them only while its run is under way.
Run* ActiveRun = nullptr;

// Clears ActiveRun on every way out of RunPlugInFilter, the rethrown exception included; otherwise
// each later run would be refused as a second one.
class ActiveRunScope {
 public:
  explicit ActiveRunScope(Run& run) { ActiveRun = &run; }
  ~ActiveRunScope() { ActiveRun = nullptr; }
};

extern "C" {

PIBoolean AbortTrampoline() {
  // A Cancel once seen stays seen, whatever the next poll says.
  if (!ActiveRun->cancelled && ActiveRun->callbacks.abort)
    ActiveRun->cancelled = ActiveRun->callbacks.abort();
  return ActiveRun->cancelled;
}
void ProgressTrampoline(int32_t done, int32_t total) {
  if (ActiveRun->callbacks.progress) ActiveRun->callbacks.progress(done, total);
}
// Lets the filter fetch its next tiles inside a selector; it works on the same record and supplier
// as the Continue loop in CallSelectors.
PIOSErr AdvanceTrampoline() { return ActiveRun->tiles.Advance(ActiveRun->block.record); }
PIOSErr ColorTrampoline(PIColorServicesInfo* info) {
  return info ? ServeColorServices(*info, ActiveRun->colors) : PIOSErr(piParamErr);
}
PIOSErr DisplayTrampoline(const PSPixelMap* source, const PIVRect* rect, int32_t row, int32_t col,
                          void* context) {
  return DisplayPixels(source, rect, row, col, context, ActiveRun->callbacks.display);
}
PIOSErr BufferAllocate(int32_t size, PIBufferID* id) {
  return ActiveRun->buffers.Allocate(size, id);
}
// The second argument is ignored: a buffer keeps its address from allocation to release, so
// locking only looks it up and unlocking has nothing to do.
char* BufferLock(PIBufferID id, PIBoolean) { return ActiveRun->buffers.Lock(id); }
void BufferUnlock(PIBufferID) {}
void BufferFree(PIBufferID id) { ActiveRun->buffers.Free(id); }
// A fixed figure that does not shrink as buffers are allocated.
int32_t BufferSpace() { return BufferPool::kSpace; }
PIHandle HandleNew(int32_t size) { return ActiveRun->handles.New(size); }
void HandleDispose(PIHandle h) { ActiveRun->handles.Dispose(h); }
int32_t HandleSize(PIHandle h) { return ActiveRun->handles.Size(h); }
PIOSErr HandleSetSize(PIHandle h, int32_t size) { return ActiveRun->handles.SetSize(h, size); }
char* HandleLock(PIHandle h, PIBoolean) { return ActiveRun->handles.Lock(h); }
void HandleUnlock(PIHandle) {}
void HandleRecover(int32_t) {}
PIOSErr PropertyGet(PIType signature, PIType key, int32_t index, intptr_t* simple,
                    PIHandle* complex) {
  // Handles made for a property come from this run's table, so they are freed with the run even if
  // the filter keeps them.
  return ServeGetProperty(signature, key, index, simple, complex,
                          [](int32_t size) { return ActiveRun->handles.New(size); });
}
PIOSErr PropertySet(PIType, PIType, int32_t, intptr_t, PIHandle) { return 0; }
// No suite is offered. The out pointer is cleared so that a filter that ignores the error finds
// null and not a stale address.
SPErr AcquireSuite(const char*, int32_t, const void** suite) {
  if (suite) *suite = nullptr;
  return kSPSuiteNotFoundError;
}
SPErr ReleaseSuite(const char*, int32_t) { return kSPSuiteNotFoundError; }
// A null token equals nothing, not even another null.
int32_t TokensEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
SPErr BlockAllocate(size_t size, void** block) { return ActiveRun->blocks.Allocate(size, block); }
SPErr BlockFree(void* block) { return ActiveRun->blocks.Free(block); }
SPErr BlockReallocate(void* block, size_t size, void** moved) {
  return ActiveRun->blocks.Reallocate(block, size, moved);
}
SPErr Unimplemented() { return kSPUnimplementedError; }

}  // extern "C"

// Multiplying by 257 repeats the byte in both halves, so the full range is reached: 0xFF becomes
// 0xFFFF and 0x80 becomes 0x8080.
PIRGBColor Color16(uint32_t rgb) {
  return {uint16_t((rgb >> 16 & 0xFF) * 257), uint16_t((rgb >> 8 & 0xFF) * 257),
          uint16_t((rgb & 0xFF) * 257)};
}

void ColorBytes(uint32_t rgb, uint8_t out[4]) {
  out[0] = uint8_t(rgb >> 16);
  out[1] = uint8_t(rgb >> 8);
  out[2] = uint8_t(rgb);
  out[3] = 0;
}

// The record receives pointers to members of run, so the Run must stay at its address until the
// last selector has returned. Fields not set here keep the zeros from the initialiser of block.
void FillRecord(Run& run, const FilterRunRequest& q, const PIRect16& filterRect) {
  FilterRecord& r = run.block.record;
  run.platform.hwnd = q.window;
  // The 5 matches the five functions after it; keep the two in step.
  run.bufferProcs = {2, 5, BufferAllocate, BufferLock, BufferUnlock, BufferFree, BufferSpace};
  run.handleProcs = {1,
                     7,
                     HandleNew,
                     HandleDispose,
                     HandleSize,
                     HandleSetSize,
                     HandleLock,
                     HandleUnlock,
                     HandleRecover};
  run.imageProcs = {1, 1, Interpolate1D, Interpolate2D};
  run.propertyProcs = {1, 2, PropertyGet, PropertySet};
  run.basicSuite = {AcquireSuite,  ReleaseSuite,    TokensEqual, BlockAllocate,
                    BlockFree,     BlockReallocate, Unimplemented};
  r.abortProc = AbortTrampoline;
  r.progressProc = ProgressTrampoline;
  // The casts lose nothing, because RunPlugInFilter has already refused sizes above
  // kFilterMaxDimension.
  r.imageSize = {int16_t(q.image.height), int16_t(q.image.width)};
  r.planes = 3;
  r.filterRect = filterRect;
  r.background = Color16(q.background);
  r.foreground = Color16(q.foreground);
  r.maxSpace = FilterMaxSpace(q.image.width, q.image.height);
  r.haveMask = q.maskBit != 0;
  r.autoMask = 1;
  ColorBytes(q.background, r.backColor);
  ColorBytes(q.foreground, r.foreColor);
  r.hostSig = PIFourCC("WQ20");
  r.imageMode = plugInModeRGBColor;
  // 16.16 fixed point: 300.0 pixels per inch.
  r.imageHRes = r.imageVRes = 300 << 16;
  r.wholeSize = r.imageSize;
  r.platformData = &run.platform;
  r.bufferProcs = &run.bufferProcs;
  r.handleProcs = &run.handleProcs;
  r.imageServicesProcs = &run.imageProcs;
  r.propertyProcs = &run.propertyProcs;
  r.sSPBasic = &run.basicSuite;
  r.displayPixels = DisplayTrampoline;
  r.advanceState = AdvanceTrampoline;
  r.colorServices = ColorTrampoline;
  r.getPropertyObsolete = PropertyGet;
  r.supportsDummyChannels = r.supportsAbsolute = r.supportsPadding = r.samplingSupport = 1;
  // filterRect is half-open here, so it covers the whole image when bottom and right equal the
  // height and width.
  const bool whole = filterRect.top == 0 && filterRect.left == 0 &&
                     filterRect.bottom == q.image.height && filterRect.right == q.image.width;
  // A rectangle smaller than the image counts as a selection even without a mask.
  r.filterCase =
      q.maskBit != 0 || !whole ? filterCaseFlatImageWithSelection : filterCaseFlatImageNoSelection;
  r.absNonLayerPlanes = 3;
  r.inPlaneBytes = r.outPlaneBytes = 1;
}

// A filter ends the Continue loop by emptying all three rectangles; one that is still non-empty
// keeps it going. An inverted rectangle counts as empty.
bool RectsRequested(const FilterRecord& r) {
  auto nonEmpty = [](const PIRect16& x) { return x.top < x.bottom && x.left < x.right; };
  return nonEmpty(r.inRect) || nonEmpty(r.outRect) || nonEmpty(r.maskRect);
}

int MapResult(int16_t result) {
  if (result == 0) return kFilterDone;
  return result == piUserCanceledErr ? kFilterCancelled : kFilterFailed;
}

// The selector sequence; returns the interface's last result.
int16_t CallSelectors(Run& run, PIFilterEntry entry) {
  FilterRecord& r = run.block.record;
  // The filter's own storage between selectors: each call gets the same address, so what
  // Parameters stores is still there at Finish.
  intptr_t data = 0;
  int16_t result = 0;
  entry(filterSelectorParameters, &r, &data, &result);
  if (result != 0) return result;
  entry(filterSelectorPrepare, &r, &data, &result);
  if (result != 0) return result;
  // Finish is owed only once Start has succeeded; an error up to and including Start returns
  // without it.
  entry(filterSelectorStart, &r, &data, &result);
  if (result != 0) return result;
  while (result == 0 && RectsRequested(r)) {
    // The requested tiles must be in the record before Continue runs. If they cannot be supplied,
    // Continue is skipped but Finish still follows.
    const PIOSErr err = run.tiles.Advance(r);
    if (err != piNoErr) {
      result = err;
      break;
    }
    entry(filterSelectorContinue, &r, &data, &result);
  }
  // Finish gets a result of its own so that it cannot hide how the loop ended: a cancel during
  // Continue is still returned when Finish reports 0.
  int16_t finish = 0;
  entry(filterSelectorFinish, &r, &data, &finish);
  return result;
}

}  // namespace

// 1000 × 1000 gives 8000000 + 2097152 = 10097152. 32767 × 32767 would need about 8.6 billion and
// is capped at INT32_MAX; negative sizes count as 0.
int32_t FilterMaxSpace(int32_t width, int32_t height) {
  const int64_t space = int64_t(std::max(width, 0)) * std::max(height, 0) * 8 + 2097152;
  return int32_t(std::min<int64_t>(space, INT32_MAX));
}

int RunPlugInFilter(const FilterRunRequest& q, const HostCallbacks& callbacks,
                    FilterUnrunnable* unrunnable) {
  if (unrunnable) *unrunnable = FilterUnrunnable::None;
  // The callbacks find their run through ActiveRun: a second run would take it away from
  // the first one's filter.
  if (ActiveRun) return kFilterFailed;
  auto refuse = [unrunnable](FilterUnrunnable why) {
    if (unrunnable) *unrunnable = why;
    return kFilterFailed;
  };
  // These checks come first because the int16_t casts below and in FillRecord rely on them. A copy
  // whose size differs from the image is refused with the same reason.
  if (q.image.width <= 0 || q.image.height <= 0 || q.image.width > kFilterMaxDimension ||
      q.image.height > kFilterMaxDimension || q.copy.width != q.image.width ||
      q.copy.height != q.image.height)
    return refuse(FilterUnrunnable::TooLarge);
  const FilterKey key = SplitFilterKey(q.key);
  // Declared before the run, so that it is destroyed after it.
  DynamicLibrary module(key.module);
  if (!module.Loaded()) return refuse(FilterUnrunnable::NoModule);
  const auto entry = reinterpret_cast<PIFilterEntry>(module.Symbol(key.entryPoint));
  if (!entry) return refuse(FilterUnrunnable::NoEntry);
  // Turns the inclusive rectangle into a half-open one, cut to the image: rows 20 to 29 become top
  // 20, bottom 30, and the empty (0, 0, -1, -1) becomes all zeros.
  const PIRect16 filterRect{int16_t(std::clamp(q.rect.top, 0, q.image.height)),
                            int16_t(std::clamp(q.rect.left, 0, q.image.width)),
                            int16_t(std::clamp(q.rect.bottom + 1, 0, q.image.height)),
                            int16_t(std::clamp(q.rect.right + 1, 0, q.image.width))};
  auto run = std::make_unique<Run>(
      callbacks, ColorContext{q.foreground, q.background, q.image, callbacks.pickColor},
      TileSupplier(q.image, q.copy, q.maskBit, filterRect));
  FillRecord(*run, q, filterRect);
  const ActiveRunScope scope(*run);
  const uint16_t savedWord = GetFPUCW();
  // The low six bits mask the six x87 exceptions; precision and rounding stay as they were.
  SetFPUCW(savedWord | 0x3F);
  int16_t result = 0;
  std::exception_ptr raised;
  // An exception is held back until the control word is restored and the run is gone, then raised
  // again below.
  try {
    result = CallSelectors(*run, entry);
  } catch (...) {
    raised = std::current_exception();
  }
  // SetFPUCW clears pending exceptions before loading, so flags the filter left behind cannot fire
  // once the saved word unmasks them.
  SetFPUCW(savedWord);
  if (raised || result != 0) {
    run->tiles.Discard();
  } else {
    FilterRecord& r = run->block.record;
    // With the rectangles emptied, this last Advance requests no further tile. It is made only
    // after a run without error; otherwise the supplier is told to discard.
    r.inRect = r.outRect = r.maskRect = PIRect16{};
    run->tiles.Advance(r);
  }
  // Frees the filter's handles, buffers and blocks before the caller sees the result or the
  // exception.
  run.reset();
  if (raised) std::rethrow_exception(raised);
  return MapResult(result);
}
